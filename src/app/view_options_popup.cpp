/*
 * Holds the detail panel's five view switches for the process and the popup that changes them. The
 * popup builds one check box per switch from the current ViewOptions; toggling a box calls
 * ApplyViewOption, which records the value and applies it to the main window or its detail panel.
 * The popup is a self-deleting Qt popup placed by ViewOptionsGeometry from the window and button
 * rectangles; its settings button closes it and then runs the callback it was given.
 */
#include "app/view_options_popup.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window.h"
#include "platform/element_id.h"
#include "style/theme.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {

// Function-local static with every switch on at first; the popup reads it and ApplyViewOption
// writes it.
ViewOptions& CurrentViewOptions() {
    static ViewOptions options;
    return options;
}

QRect ViewOptionsGeometry(const QRect& windowRect, const QRect& buttonRect) {
    // Example: a window at (100, 50) and a button at (300, 10) in it give a popup at (352, 85);
    // the max keeps x at 0 or more when the window sits near the screen's left edge.
    const int x = std::max(0, windowRect.left() + buttonRect.left() - 48);
    const int y = windowRect.top() + buttonRect.top() + 25;
    return {x, y, kViewOptionsWidth, kViewOptionsHeight};
}

void ApplyViewOption(MainWindow& window, ViewOption option, bool on) {
    ViewOptions& options = CurrentViewOptions();
    NfoBox& panel = window.DetailPanel();
    // The detail-panel case returns early; every other case falls through to the layout pass and
    // repaint below.
    switch (option) {
        case ViewOption::kDetailPanel:
            options.detailPanel = on;
            window.ShowDetailPanel(on);  // lays the window out itself
            return;
        case ViewOption::kActorLabels:
            options.actorLabels = on;
            panel.SetActorsShown(on);
            break;
        case ViewOption::kFanArt:
            options.fanArt = on;
            panel.FanArt().SetFanArtShown(on);
            break;
        case ViewOption::kPlot:
            options.plot = on;
            panel.SetPlotShown(on);
            break;
        case ViewOption::kPosterPainting:
            options.posterPainting = on;
            window.SetPosterPainting(on);
            // The title's top margin follows the poster switch.
            panel.TitleLine()->setContentsMargins(
                6, on ? kTitleTopWithPoster : kTitleTopWithoutPoster, 0, 0);
            break;
    }
    // Runs the pending layout now, so the panel's parts have their new places before the repaint.
    if (window.layout() != nullptr) window.layout()->activate();
    panel.update();
}

ViewOptionsPopup::ViewOptionsPopup(MainWindow& window, QWidget* button,
                                   std::function<void()> openSettings)
    : QWidget(&window, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("view-options"));
    setStyleSheet(
        QStringLiteral("QCheckBox { color: rgba(255,255,255,220); spacing: 6px; }"
                       "QPushButton { color: rgba(255,255,255,220);"
                       " background: rgba(255,255,255,25); border: none;"
                       " border-radius: 3px; padding: 3px 8px; }"
                       "QPushButton:hover { background: rgba(255,255,255,50); }"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 10, 10);
    column->setSpacing(6);
    const ViewOptions& options = CurrentViewOptions();
    // One row per switch in the order the boxes appear, tying each option to its element id, its
    // label and the state the box opens with.
    const struct {
        ViewOption option;
        int id;
        const char* text;
        bool on;
    } boxes[] = {
        {ViewOption::kDetailPanel, view_option_id::kDetailPanel, "左侧预览区", options.detailPanel},
        {ViewOption::kActorLabels, view_option_id::kActorLabels, "预览区演员表",
         options.actorLabels},
        {ViewOption::kFanArt, view_option_id::kFanArt, "左上角背景图", options.fanArt},
        {ViewOption::kPlot, view_option_id::kPlot, "预览区简介", options.plot},
        {ViewOption::kPosterPainting, view_option_id::kPosterPainting, "预览区海报",
         options.posterPainting},
    };
    for (const auto& box : boxes) {
        auto* check = new QCheckBox(QString::fromUtf8(box.text), this);
        check->setFont(theme::UiFont(9));
        // Checked before toggled is connected, so the opening state is not applied a second time.
        check->setChecked(box.on);
        check->setFocusPolicy(Qt::NoFocus);
        SetElementId(check, box.id);
        // Capturing the window by reference holds because the popup is the window's child and is
        // deleted with it.
        connect(check, &QCheckBox::toggled, this, [&window, option = box.option](bool checked) {
            ApplyViewOption(window, option, checked);
        });
        column->addWidget(check);
    }
    auto* settings = new QPushButton(QStringLiteral("更多设置…"), this);
    settings->setFont(theme::UiFont(9));
    settings->setCursor(Qt::PointingHandCursor);
    SetElementId(settings, view_option_id::kSettingsButton);
    // With WA_DeleteOnClose, close only schedules the deletion, so the moved-in callback is still
    // alive for the call after it.
    connect(settings, &QPushButton::clicked, this, [this, openSettings = std::move(openSettings)] {
        close();  // the settings window takes the focus; the popup would close anyway
        if (openSettings) openSettings();
    });
    column->addWidget(settings, 0, Qt::AlignLeft);

    // Without a button the rectangle is empty at (0, 0), so the popup opens 48 pixels left of the
    // window's left edge (clamped at 0) and 25 pixels below its top.
    QRect buttonRect;
    if (button != nullptr) {
        buttonRect = QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
    }
    setGeometry(ViewOptionsGeometry(window.geometry(), buttonRect));
}

void ViewOptionsPopup::paintEvent(QPaintEvent*) {
    // Square and opaque: a translucent popup shows black corners without a compositor.
    QPainter painter(this);
    painter.fillRect(rect(), theme::kMenuBody);
    painter.setPen(QColor(255, 255, 255, 30));
    // Shrunk by one pixel so the one-pixel border falls inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

ViewOptionsPopup* OpenViewOptions(MainWindow& window, QWidget* button,
                                  std::function<void()> openSettings) {
    // The returned pointer is good only until the popup closes, since it deletes itself then.
    auto* popup = new ViewOptionsPopup(window, button, std::move(openSettings));
    popup->show();
    return popup;
}

}  // namespace cineshelf
