#include "style_environment.h"

#include <QPainter>
#include <algorithm>

namespace cineshelf::test {

QImage RenderAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

int MaxAlpha(const QImage& image, QRect rect) {
    if (rect.isNull()) rect = image.rect();
    rect &= image.rect();
    int best = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    }
    return best;
}

QRect BoundingBox(const QImage& image, const std::function<bool(QRgb)>& keep, QRect within) {
    if (within.isNull()) within = image.rect();
    within &= image.rect();
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (keep(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}  // namespace cineshelf::test
