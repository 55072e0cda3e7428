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
#include "views/actor_labels.h"
#include "views/fan_art_picture.h"

namespace cineshelf {
namespace {

constexpr int kSideMargin = 6;
// The plot keeps at least two rows; below that the panel is too short for it anyway.
constexpr int kPlotMinimumHeight = 32;

// Keeps the panel's texts whole when the window is short (its minimum size, a large scale
// factor): the fan-art, a fixed-size picture at the bottom, is shown whole or not at all, and
// the plot shrinks to what is left. Without this the layout squeezes every element, which
// cuts the title (its top margin leaves no room for its text) and the fan-art.
class PanelFitter : public QObject {
  public:
    PanelFitter(QWidget* box, QWidget* fanArtHolder, QWidget* fanArt, QWidget* plot)
        : QObject(box), box_(box), holder_(fanArtHolder), fanArt_(fanArt), plot_(plot) {
        box->installEventFilter(this);
        fanArt->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::LayoutRequest:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                if (watched == box_ || watched == fanArt_) Fit();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Fit() {
        auto* layout = box_->layout();
        if (layout == nullptr || fitting_) return;
        fitting_ = true;
        const int width = box_->width();
        const QMargins margins = layout->contentsMargins();
        int needed = margins.top() + margins.bottom();
        int items = 0;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* widget = layout->itemAt(i)->widget();
            if (widget == nullptr || widget == holder_ || widget->isHidden()) continue;
            if (widget == plot_) {
                needed += kPlotMinimumHeight;
            } else {
                needed += widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                                      : widget->sizeHint().height();
            }
            ++items;
        }
        needed += layout->spacing() * items;  // the gaps, the one above the fan-art included
        const bool fits =
            fanArt_->isHidden() || box_->height() >= needed + fanArt_->minimumHeight();
        if (holder_->isHidden() == fits) holder_->setVisible(fits);
        fitting_ = false;
    }

    QWidget* box_;
    QWidget* holder_;
    QWidget* fanArt_;
    QWidget* plot_;
    bool fitting_ = false;
};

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
    layout->addWidget(parts.title);
    const QFont lineFont = theme::UiFont(9);
    parts.dateLine = MakeLine(posterBox, panel_id::kDateLine, lineFont, QColor(255, 255, 255, 170));
    parts.techLine = MakeLine(posterBox, panel_id::kTechLine, lineFont, QColor(255, 255, 255, 140));
    parts.genreLine =
        MakeLine(posterBox, panel_id::kGenreLine, lineFont, QColor(255, 255, 255, 140));
    layout->addWidget(parts.dateLine);
    layout->addWidget(parts.techLine);
    layout->addWidget(parts.genreLine);

    parts.actors = new ActorLabels(posterBox);
    SetElementId(parts.actors, panel_id::kActors);
    parts.actors->setFont(lineFont);
    parts.actors->setContentsMargins(kSideMargin, 4, kSideMargin, 0);
    layout->addWidget(parts.actors);

    parts.plot = new QTextEdit(posterBox);
    SetElementId(parts.plot, panel_id::kPlot);
    parts.plot->setFont(lineFont);
    parts.plot->setMinimumHeight(kPlotMinimumHeight);
    layout->addWidget(parts.plot, 1);

    // The fan-art shows or hides itself (a film without one, the view options); its holder
    // hides it while the panel is too short for it.
    auto* fanArtHolder = new QWidget(posterBox);
    auto* holderLayout = new QVBoxLayout(fanArtHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    parts.fanArt = new FanArtPicture(fanArtHolder);
    SetElementId(parts.fanArt, panel_id::kFanArt);
    holderLayout->addWidget(parts.fanArt, 0, Qt::AlignHCenter);
    layout->addWidget(fanArtHolder);
    new PanelFitter(posterBox, fanArtHolder, parts.fanArt, parts.plot);
    return parts;
}

}  // namespace cineshelf
