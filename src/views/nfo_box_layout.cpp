#include "views/nfo_box_layout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/element_id.h"
#include "style/theme.h"
#include "views/actor_labels.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box.h"
#include "views/panel_fitter.h"
#include "views/plot_view.h"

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
    // Rows break between words (and between CJK characters, which the line breaking rules
    // allow anyway); a row breaks inside a word only when that word alone is wider than the
    // row. Qt's "word boundary or anywhere" mode cuts a word that would fit on the next row.
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    const qreal rowWidth = std::max<qreal>(width, 1);
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rowWidth);
        if (line.naturalTextWidth() > rowWidth) FitWideWord(layout, line, rowWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // An empty line keeps the height of one row, so the lines below do not jump.
    return std::max<qreal>(y, QFontMetricsF(font()).height());
}

void TextShape::FitWideWord(QTextLayout& layout, QTextLine& line, qreal width) {
    // The row is laid out again breaking anywhere: it holds that one word only, so it is cut
    // where the row is full. The rows after it go back to breaking between words.
    const QTextOption byWords = layout.textOption();
    QTextOption anywhere = byWords;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(anywhere);
    line.setLineWidth(width);
    layout.setTextOption(byWords);
}

QStringList TextShape::RowTexts(int width) const {
    const QMargins margins = contentsMargins();
    QTextLayout layout(text_);
    LayOut(layout, width - margins.left() - margins.right());
    QStringList rows;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        rows << text_.mid(line.textStart(), line.textLength());
    }
    return rows;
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
    // The lines lie over the poster: a dark outline keeps them readable on a bright one.
    painter.setPen(kTextOutline);
    for (const QPoint step :
         {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1), QPoint(1, 1)}) {
        layout.draw(&painter, area.topLeft() + step);
    }
    painter.setPen(color_);
    layout.draw(&painter, area.topLeft());
}

DetailPanelParts BuildDetailPanel(QWidget* container) {
    DetailPanelParts parts;
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);

    QWidget* posterBox = parts.posterBox = new QWidget(container);
    SetElementId(posterBox, panel_id::kPosterBox);
    containerLayout->addWidget(posterBox);
    auto* layout = new QVBoxLayout(posterBox);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(6);

    parts.title = MakeLine(posterBox, panel_id::kTitle, theme::UiFont(16, QFont::Bold),
                           QColor(255, 255, 255, 235));
    parts.title->setContentsMargins(kSideMargin, kTitleTopWithPoster, kSideMargin, 0);
    const QFont lineFont = theme::UiFont(9);
    parts.dateLine = MakeLine(posterBox, panel_id::kDateLine, lineFont, QColor(255, 255, 255, 170));
    parts.techLine = MakeLine(posterBox, panel_id::kTechLine, lineFont, QColor(255, 255, 255, 140));
    parts.genreLine =
        MakeLine(posterBox, panel_id::kGenreLine, lineFont, QColor(255, 255, 255, 140));

    parts.actors = new ActorLabels(posterBox);
    SetElementId(parts.actors, panel_id::kActors);
    parts.actors->setFont(lineFont);
    parts.actors->setContentsMargins(kSideMargin, 4, kSideMargin, 0);

    parts.plot = new PlotView(posterBox);
    SetElementId(parts.plot, panel_id::kPlot);
    parts.plot->setFont(lineFont);
    parts.plot->setMinimumHeight(NfoBox::kPlotRowHeight);

    // The fan-art shows or hides itself (a film without one, the view options).
    parts.fanArt = new FanArtPicture(posterBox);
    SetElementId(parts.fanArt, panel_id::kFanArt);

    for (QWidget* block : std::initializer_list<QWidget*>{
             parts.title, parts.dateLine, parts.techLine, parts.genreLine, parts.actors}) {
        layout->addWidget(block);
    }
    layout->addWidget(parts.plot, 1);
    // The fitter hides the fan-art's holder while the panel is too short for it.
    auto* fanArtHolder = new QWidget(posterBox);
    auto* holderLayout = new QVBoxLayout(fanArtHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    parts.fanArt->setParent(fanArtHolder);
    holderLayout->addWidget(parts.fanArt, 0, Qt::AlignHCenter);
    layout->addWidget(fanArtHolder);
    parts.fitter = new PanelFitter(
        posterBox,
        {parts.title, parts.dateLine, parts.techLine, parts.genreLine, parts.actors, parts.plot},
        parts.plot, fanArtHolder, parts.fanArt);
    return parts;
}

}  // namespace cineshelf
