#include "views/nfo_box_layout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/element_id.h"
#include "style/theme.h"
#include "views/fan_art.h"

namespace cineshelf {
namespace {

constexpr int kSideMargin = 6;

TextShape* MakeLine(QWidget* parent, int id, const QFont& font, const QColor& color) {
    auto* line = new TextShape(parent);
    SetElementId(line, id);
    line->setFont(font);
    line->setTextColor(color);
    line->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

}  // namespace

TextShape::TextShape(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextShape::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void TextShape::setTextColor(const QColor& color) {
    color_ = color;
    update();
}

qreal TextShape::LayOut(QTextLayout& layout, qreal width) const {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // An empty line keeps the height of one row, so the lines below do not jump.
    return std::max<qreal>(y, QFontMetricsF(font()).height());
}

int TextShape::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    QTextLayout layout(text_);
    const qreal rows = LayOut(layout, width - margins.left() - margins.right());
    return static_cast<int>(std::ceil(rows)) + margins.top() + margins.bottom();
}

QSize TextShape::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) +
                      margins.left() + margins.right();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TextShape::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), heightForWidth(width() > 0 ? width() : 1)};
}

void TextShape::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void TextShape::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    const QRect area = contentsRect();
    QTextLayout layout(text_);
    LayOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(color_);
    layout.draw(&painter, area.topLeft());
}

QWidget* BuildDetailPanel(QWidget* parent) {
    auto* container = new QWidget(parent);
    SetElementId(container, panel_id::kContainer);
    container->setFixedWidth(kDetailPanelWidth);
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, theme::kPanelBackground);
    container->setPalette(palette);
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);

    auto* posterBox = new QWidget(container);
    SetElementId(posterBox, panel_id::kPosterBox);
    containerLayout->addWidget(posterBox);
    auto* layout = new QVBoxLayout(posterBox);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(6);

    TextShape* title = MakeLine(posterBox, panel_id::kTitle, theme::UiFont(16, QFont::Bold),
                                QColor(255, 255, 255, 235));
    title->setContentsMargins(kSideMargin, kTitleTopWithPoster, kSideMargin, 0);
    layout->addWidget(title);
    const QFont lineFont = theme::UiFont(9);
    layout->addWidget(
        MakeLine(posterBox, panel_id::kDateLine, lineFont, QColor(255, 255, 255, 170)));
    layout->addWidget(
        MakeLine(posterBox, panel_id::kTechLine, lineFont, QColor(255, 255, 255, 140)));
    layout->addWidget(
        MakeLine(posterBox, panel_id::kGenreLine, lineFont, QColor(255, 255, 255, 140)));

    auto* actors = new QWidget(posterBox);
    SetElementId(actors, panel_id::kActors);
    actors->setFont(lineFont);
    actors->setContentsMargins(kSideMargin, 4, kSideMargin, 0);
    layout->addWidget(actors);

    auto* plot = new QTextEdit(posterBox);
    SetElementId(plot, panel_id::kPlot);
    plot->setFont(lineFont);
    layout->addWidget(plot, 1);

    auto* fanArt = new QWidget(posterBox);
    SetElementId(fanArt, panel_id::kFanArt);
    fanArt->setFixedSize(kFanArtBoxWidth, kFanArtBoxHeight);
    fanArt->hide();
    layout->addWidget(fanArt, 0, Qt::AlignHCenter);
    return container;
}

}  // namespace cineshelf
