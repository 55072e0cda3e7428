#include "app/view_options_popup.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window.h"
#include "platform/element_id.h"
#include "platform/messages.h"
#include "style/theme.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {

ViewOptions& CurrentViewOptions() {
    static ViewOptions options;
    return options;
}

QRect ViewOptionsGeometry(const QRect& windowRect, const QRect& buttonRect) {
    const int x = std::max(0, windowRect.left() + buttonRect.left() - 48);
    const int y = windowRect.top() + buttonRect.top() + 25;
    return {x, y, kViewOptionsWidth, kViewOptionsHeight};
}

void ApplyViewOption(MainWindow& window, int id, bool on) {
    ViewOptions& options = CurrentViewOptions();
    switch (id) {
        case view_option_id::kDetailPanel:
            options.detailPanel = on;
            window.ShowDetailPanel(on ? 1 : 0);  // lays the window out itself
            return;
        case view_option_id::kActorLabels:
            options.actorLabels = on;
            if (QWidget* actors = FindElement(&window, panel_id::kActors)) actors->setVisible(on);
            break;
        case view_option_id::kFanArt:
            options.fanArt = on;
            SendFanArtVisibility(FindElement(&window, panel_id::kFanArt), on);
            break;
        case view_option_id::kPlot:
            options.plot = on;
            if (QWidget* plot = FindElement(&window, panel_id::kPlot)) plot->setVisible(on);
            break;
        case view_option_id::kPosterPainting:
            options.posterPainting = on;
            window.SetPosterPainting(on ? 1 : 0);
            if (QWidget* title = FindElement(&window, panel_id::kTitle)) {
                title->setContentsMargins(6, on ? kTitleTopWithPoster : kTitleTopWithoutPoster, 0,
                                          0);
            }
            break;
        default:
            return;
    }
    if (window.layout() != nullptr) window.layout()->activate();
    if (QWidget* panel = FindElement(&window, panel_id::kContainer)) panel->update();
}

SetLeftForm::SetLeftForm(MainWindow& window, QWidget* button, std::function<void()> openSettings)
    : QWidget(&window, Qt::Popup | Qt::FramelessWindowHint), window_(window) {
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
    const struct {
        int id;
        const char* text;
        bool on;
    } boxes[] = {
        {view_option_id::kDetailPanel, "左侧预览区", options.detailPanel},
        {view_option_id::kActorLabels, "预览区演员表", options.actorLabels},
        {view_option_id::kFanArt, "左上角背景图", options.fanArt},
        {view_option_id::kPlot, "预览区简介", options.plot},
        {view_option_id::kPosterPainting, "预览区海报", options.posterPainting},
    };
    for (const auto& box : boxes) {
        auto* check = new QCheckBox(QString::fromUtf8(box.text), this);
        check->setFont(theme::UiFont(9));
        check->setChecked(box.on);
        check->setFocusPolicy(Qt::NoFocus);
        SetElementId(check, box.id);
        connect(check, &QCheckBox::toggled, this,
                [this, id = box.id](bool checked) { OptionChanged(id, checked); });
        column->addWidget(check);
    }
    auto* settings = new QPushButton(QStringLiteral("更多设置…"), this);
    settings->setFont(theme::UiFont(9));
    settings->setCursor(Qt::PointingHandCursor);
    SetElementId(settings, view_option_id::kSettingsButton);
    connect(settings, &QPushButton::clicked, this, [this, openSettings = std::move(openSettings)] {
        close();  // the settings window takes the focus; the popup would close anyway
        if (openSettings) openSettings();
    });
    column->addWidget(settings, 0, Qt::AlignLeft);

    QRect buttonRect;
    if (button != nullptr) {
        buttonRect = QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
    }
    setGeometry(ViewOptionsGeometry(window.geometry(), buttonRect));
}

void SetLeftForm::OptionChanged(int id, bool checked) { ApplyViewOption(window_, id, checked); }

void SetLeftForm::paintEvent(QPaintEvent*) {
    // Square and opaque: a translucent popup shows black corners without a compositor.
    QPainter painter(this);
    painter.fillRect(rect(), theme::kMenuBody);
    painter.setPen(QColor(255, 255, 255, 30));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

SetLeftForm* OpenViewOptions(MainWindow& window, QWidget* button,
                             std::function<void()> openSettings) {
    auto* popup = new SetLeftForm(window, button, std::move(openSettings));
    popup->show();
    return popup;
}

}  // namespace cineshelf
