/*
 * Gives scroll bars a slim look through one proxy style over Fusion, shared by every bar that
 * StyleScrollBar touches. The style's metrics set the bar's width and its minimum slider length.
 * subControlRect lays out the slider and the two page areas with no arrow buttons, and
 * hitTestComplexControl reuses those rectangles. drawComplexControl paints only the slider, at an
 * opacity that depends on hover. The slider picture is loaded on the first paint and cached in the
 * style, so all bars share one copy.
 */
#include "style/scroll_bar.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <climits>

#include "style/pictures.h"
#include "style/theme.h"

namespace cineshelf {

namespace {

constexpr int kSliderBorder = 2;

// The slim bar: no arrow buttons, the groove is the whole bar and nothing is drawn for it;
// the slider is the nine-part picture, dimmed unless the mouse is on it or drags it.
class SlimScrollBarStyle : public QProxyStyle {
  public:
    // Fusion supplies every metric, hint and drawing not overridden below. QProxyStyle takes
    // ownership of the base style it is given.
    SlimScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            case PM_ScrollBarExtent:
                return theme::kScrollBarWidth;
            case PM_ScrollBarSliderMin:
                return theme::kScrollSliderMinLength;
            // With zero overlap, the bar sits beside the viewport instead of over its content.
            case PM_ScrollView_ScrollBarOverlap:
                return 0;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 0 makes the bar non-transient, so it stays visible instead of appearing only
        // while scrolling.
        if (hint == SH_ScrollBar_Transient) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        // Returned unchanged, so no margins are added around the size QScrollBar computed from the
        // metrics.
        if (type == CT_ScrollBar) return size;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        const QRect rect = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? rect.height() : rect.width();
        const int extent = vertical ? rect.width() : rect.height();

        // The slider length follows the visible fraction, pageStep * length / (range + pageStep),
        // computed in 64 bits so the product cannot overflow. For example, range 100, page 100 and
        // length 500 give 250. Range 900 gives 50, which is raised to the 100 minimum. When
        // minimum equals maximum, the slider takes the whole length.
        int sliderLength = length;
        if (bar->maximum != bar->minimum) {
            const qint64 range = qint64(bar->maximum) - bar->minimum;
            sliderLength =
                static_cast<int>(qint64(bar->pageStep) * length / (range + bar->pageStep));
            // Ranges above INT_MAX / 2 always get the minimum length, whatever the page step.
            if (sliderLength < theme::kScrollSliderMinLength || range > INT_MAX / 2) {
                sliderLength = theme::kScrollSliderMinLength;
            }
            // A bar shorter than the minimum gets a slider exactly as long as the bar.
            sliderLength = std::min(sliderLength, length);
        }
        // The position is mapped over the free span, length minus sliderLength; upsideDown
        // reverses the direction.
        const int sliderStart =
            sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                    length - sliderLength, bar->upsideDown);

        auto along = [&](int start, int size) {
            return vertical ? QRect(rect.left(), rect.top() + start, extent, size)
                            : QRect(rect.left() + start, rect.top(), size, extent);
        };
        QRect result;
        switch (sub) {
            case SC_ScrollBarGroove:
                result = rect;
                break;
            case SC_ScrollBarSlider:
                result = along(sliderStart, sliderLength);
                break;
            case SC_ScrollBarSubPage:
                result = along(0, sliderStart);
                break;
            case SC_ScrollBarAddPage:
                result = along(sliderStart + sliderLength, length - sliderStart - sliderLength);
                break;
            default:
                break;  // no arrow buttons, no first/last
        }
        // visualRect mirrors the result in right-to-left layouts, so a horizontal slider then
        // counts from the right edge.
        return visualRect(bar->direction, rect, result);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override {
        if (control != CC_ScrollBar) {
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        }
        // The slider is tested first. A point outside all three areas gives SC_None, so clicks
        // there do nothing.
        for (const SubControl sub :
             {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sub, widget).contains(point)) return sub;
        }
        return SC_None;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Nothing is drawn for the groove either, so a bar with nothing to scroll is fully
        // see-through.
        if (bar->maximum == bar->minimum) return;  // nothing to scroll: nothing to show
        if (slider_.isNull()) slider_ = LoadPicture(QStringLiteral("scrollbar_normal.png"));
        // activeSubControls names the part under the mouse, or the part being dragged.
        const bool lit = (bar->activeSubControls & SC_ScrollBarSlider) != 0;
        // Saving and restoring keeps the changed opacity from leaking into later painting with the
        // same painter.
        painter->save();
        // Opacity takes 0 to 1, so the 0–255 alphas are divided: 150 becomes about 0.59.
        painter->setOpacity((lit ? theme::kSliderAlphaHover : theme::kSliderAlphaRest) / 255.0);
        DrawNinePart(*painter, subControlRect(control, option, SC_ScrollBarSlider, widget), slider_,
                     QMargins(kSliderBorder, kSliderBorder, kSliderBorder, kSliderBorder));
        painter->restore();
    }

  private:
    // Mutable so the const drawComplexControl can fill this cache on first use.
    mutable QPixmap slider_;
};

// One style instance serves every bar. It is parented to the application, so it is deleted along
// with it. The QPointer then reads null, and the next call builds a new style.
QStyle* SharedStyle() {
    static QPointer<SlimScrollBarStyle> style;
    if (style.isNull()) {
        style = new SlimScrollBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

void StyleScrollBar(QScrollBar* bar) {
    if (bar == nullptr) return;
    bar->setStyle(SharedStyle());
    bar->setAttribute(Qt::WA_Hover);  // so the bar tracks which part is under the mouse
    bar->setAutoFillBackground(false);
    bar->setCursor(Qt::PointingHandCursor);
    // Makes layouts ask again for the size hint, which now comes from the new style's extent
    // metric.
    bar->updateGeometry();
}

void StyleScrollBar(QAbstractScrollArea* area) {
    if (area == nullptr) return;
    // Only the vertical bar gets the slim style; the area never shows horizontal scrolling.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(area->verticalScrollBar());
    area->updateGeometry();
}

}  // namespace cineshelf
