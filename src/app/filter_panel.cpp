#include "app/filter_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/main_window.h"
#include "style/scroll_bar.h"
#include "style/theme.h"

namespace cineshelf {
namespace {

constexpr int kColumns = 3;
// The widest text a choice shows; a longer one ends in an ellipsis (its tip shows it whole).
constexpr int kChoiceTextWidth = 100;
constexpr int kFirstYear = 1888;  // the year spin boxes' lowest value; below it reads 不限

// A choice: its whole text when the button is wide enough, else the text cut at its end with
// an ellipsis, at whatever width the panel's columns give the button. An "&" from the films'
// own texts is shown as itself, not taken for a shortcut marker.
class ChoiceButton : public QPushButton {
  public:
    ChoiceButton(const QString& text, const QFont& font, QWidget* parent)
        : QPushButton(parent), full_(text) {
        setFont(font);
        // The columns share the panel's width; the text follows the width it gets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        ShowWithin(kChoiceTextWidth);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        ShowWithin(TextRoom());
    }

  private:
    // The width the style leaves for the text inside the border and the padding.
    int TextRoom() const {
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    }

    void ShowWithin(int room) {
        QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(room, 0));
        setText(shown.replace(u'&', QStringLiteral("&&")));
    }

    QString full_;
};

// A year box of the panel: the mouse wheel turns it only while it has the keyboard focus
// (a click or a tab puts it there). Otherwise the wheel goes on to the panel and scrolls it,
// so that scrolling past the box does not change the year.
class YearBox : public QSpinBox {
  public:
    explicit YearBox(QWidget* parent) : QSpinBox(parent) { setFocusPolicy(Qt::StrongFocus); }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus()) {
            QSpinBox::wheelEvent(event);
        } else {
            event->ignore();
        }
    }
};

QString ValueName(Facet facet, const std::string& value) {
    const QString name = QString::fromStdString(value);
    return facet == Facet::kDecade && value != kUnknownValue ? name + QStringLiteral("年代") : name;
}

}  // namespace

QString FacetValueText(Facet facet, const FacetCount& value) {
    return QStringLiteral("%1 (%2)").arg(ValueName(facet, value.value)).arg(value.count);
}

FilterPanel::FilterPanel(MainWindow& window, QWidget* button)
    : QWidget(&window, Qt::Popup | Qt::FramelessWindowHint),
      window_(window),
      filter_(window.Library().Listing().ActiveFilter()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("filter-panel"));
    setStyleSheet(QStringLiteral(
        "QLabel { color: rgba(255,255,255,160); }"
        "QLabel#filter-title { color: rgba(255,255,255,230); }"
        "QPushButton { color: rgba(255,255,255,210); background: rgba(255,255,255,18);"
        " border: 1px solid transparent; border-radius: 3px; padding: 3px 6px; text-align: left; }"
        "QPushButton:hover { background: rgba(255,255,255,40); }"
        "QPushButton:checked { background: rgba(64,158,255,90); border-color: rgba(64,158,255,200);"
        " color: white; }"
        "QSpinBox { color: rgba(255,255,255,220); background: rgba(255,255,255,18);"
        " border: 1px solid rgba(255,255,255,40); border-radius: 3px; padding: 2px 4px; }"
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"));
    Build(window.Library().Listing().Facets());

    // Beside the button, inside the window where it can.
    const QPoint below = button != nullptr
                             ? button->mapToGlobal(QPoint(button->width(), button->height() + 4))
                             : window.mapToGlobal(QPoint(window.width() - 10, 40));
    const QRect frame = window.frameGeometry();
    const int height = std::min(kFilterPanelMaxHeight, std::max(200, frame.bottom() - below.y()));
    const int x = std::max(frame.left(), below.x() - kFilterPanelWidth);
    setGeometry(x, below.y(), kFilterPanelWidth, std::min(height, sizeHint().height() + 4));
}

void FilterPanel::Build(const std::array<std::vector<FacetCount>, kFacetCount>& facets) {
    QWidget* body = AddScrolledBody();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(6);
    AddHeader(body, column);
    bool any = false;
    for (int index = 0; index < kFacetCount; ++index) {
        if (facets[index].empty()) continue;
        any = true;
        const auto facet = static_cast<Facet>(index);
        AddFacetChoices(body, column, facet, facets[index]);
        if (facet == Facet::kDecade) AddYearRange(body, column);
    }
    if (!any) {
        auto* empty = new QLabel(QStringLiteral("媒体库中还没有影片"), body);
        column->addWidget(empty);
    }
    column->addStretch();
}

QWidget* FilterPanel::AddScrolledBody() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(scroll);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    return body;
}

void FilterPanel::AddHeader(QWidget* body, QVBoxLayout* column) {
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("分类查找"), body);
    title->setObjectName(QStringLiteral("filter-title"));
    title->setFont(theme::UiFont(10, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    auto* clear = new QPushButton(QStringLiteral("清除"), body);
    clear->setObjectName(QStringLiteral("filter-clear"));
    clear->setFont(theme::UiFont(9));
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, &FilterPanel::Clear);
    header->addWidget(clear);
    column->addLayout(header);
}

void FilterPanel::AddFacetChoices(QWidget* body, QVBoxLayout* column, Facet facet,
                                  const std::vector<FacetCount>& values) {
    const auto index = static_cast<int>(facet);
    auto* name = new QLabel(
        QString::fromUtf8(kFacetNames[index].data(), static_cast<int>(kFacetNames[index].size())),
        body);
    name->setFont(theme::UiFont(9, QFont::DemiBold));
    column->addSpacing(4);
    column->addWidget(name);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString text = FacetValueText(facet, values[i]);
        auto* choice = new ChoiceButton(text, theme::UiFont(9), body);
        choice->setToolTip(text);
        choice->setCheckable(true);
        choice->setChecked(filter_.Of(facet).contains(values[i].value));
        choice->setCursor(Qt::PointingHandCursor);
        choice->setFocusPolicy(Qt::NoFocus);
        choice->setObjectName(QStringLiteral("filter-value"));
        choice->setProperty("facet", index);
        choice->setProperty("value", QString::fromStdString(values[i].value));
        connect(choice, &QPushButton::toggled, this,
                [this, facet, value = values[i].value](bool checked) {
                    Choose(facet, value, checked);
                });
        grid->addWidget(choice, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    }
    for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

void FilterPanel::AddYearRange(QWidget* body, QVBoxLayout* column) {
    auto* years = new QHBoxLayout;
    years->setSpacing(6);
    auto* from = new YearBox(body);
    auto* to = new YearBox(body);
    for (QSpinBox* box : {from, to}) {
        box->setRange(kFirstYear - 1, 2100);
        box->setSpecialValueText(QStringLiteral("不限"));
        box->setFont(theme::UiFont(9));
        box->setFixedWidth(80);
    }
    from->setObjectName(QStringLiteral("filter-year-from"));
    to->setObjectName(QStringLiteral("filter-year-to"));
    from->setValue(filter_.yearFrom != 0 ? filter_.yearFrom : kFirstYear - 1);
    to->setValue(filter_.yearTo != 0 ? filter_.yearTo : kFirstYear - 1);
    const auto changed = [this, from, to] {
        const int first = from->value() < kFirstYear ? 0 : from->value();
        const int last = to->value() < kFirstYear ? 0 : to->value();
        SetYearRange(first, last);
    };
    // Taken when the user is done with a box, not at every digit typed.
    connect(from, &QSpinBox::editingFinished, this, changed);
    connect(to, &QSpinBox::editingFinished, this, changed);
    years->addWidget(new QLabel(QStringLiteral("年份"), body));
    years->addWidget(from);
    years->addWidget(new QLabel(QStringLiteral("至"), body));
    years->addWidget(to);
    years->addStretch();
    column->addLayout(years);
}

void FilterPanel::Choose(Facet facet, const std::string& value, bool chosen) {
    auto& values = filter_.Of(facet);
    if (chosen ? !values.insert(value).second : values.erase(value) == 0) return;
    Apply();
}

void FilterPanel::SetYearRange(int from, int to) {
    if (from != 0 && to != 0 && from > to) std::swap(from, to);
    if (filter_.yearFrom == from && filter_.yearTo == to) return;
    filter_.yearFrom = from;
    filter_.yearTo = to;
    Apply();
}

void FilterPanel::Clear() {
    filter_ = {};
    for (auto* choice : findChildren<QPushButton*>(QStringLiteral("filter-value"))) {
        const QSignalBlocker quiet(choice);
        choice->setChecked(false);
    }
    for (auto* box : findChildren<QSpinBox*>()) {
        const QSignalBlocker quiet(box);
        box->setValue(box->minimum());
    }
    Apply();
}

void FilterPanel::Apply() { window_.FilterLibrary(filter_); }

void FilterPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::kMenuBody);
    painter.setPen(QColor(255, 255, 255, 30));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

FilterPanel* OpenFilterPanel(MainWindow& window, QWidget* button) {
    auto* panel = new FilterPanel(window, button);
    panel->show();
    return panel;
}

}  // namespace cineshelf
