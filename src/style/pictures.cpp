/*
 * Loads pictures and icons from the resource archive through HasResource and ResourcePath, and
 * renders its SVGs. LoadIcon tries an SVG sibling of the requested name before falling back to
 * LoadPicture. LoadSvgImage rasterizes at device pixels and recolours by composition. DrawNinePart
 * hands a nine-part picture to Qt's border-pixmap drawing.
 */
#include "style/pictures.h"

#include <QtWidgets/qdrawutil.h>
#include <QPainter>
#include <QRect>
#include <QSvgRenderer>
#include <cmath>

#include "platform/resource_archive.h"

namespace cineshelf {

QPixmap LoadPicture(const QString& name) {
    if (name.isEmpty()) return {};
    return QPixmap(ResourcePath(name));
}

QIcon LoadIcon(const QString& name) {
    if (name.isEmpty()) return {};
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension is replaced, not appended: "SysBtn\ADD.png" becomes "SysBtn\ADD.svg", and a
    // name with no dot, "Logo", becomes "Logo.svg".
    const QString svg = (dot < 0 ? name : name.left(dot)) + QStringLiteral(".svg");
    if (HasResource(svg)) return QIcon(ResourcePath(svg));
    const QPixmap picture = LoadPicture(name);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

QSize SvgSize(const QString& name) {
    if (!HasResource(name)) return {};
    const QSvgRenderer renderer(ResourcePath(name));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QImage LoadSvgImage(const QString& name, QSize size, const QColor& fill, qreal dpr) {
    if (!HasResource(name)) return {};  // a missing picture is normal: no warning
    QSvgRenderer renderer(ResourcePath(name));
    if (!renderer.isValid()) return {};
    // An invalid or empty requested size falls back to the SVG's default size. If that is empty
    // too, no image is made.
    if (!size.isValid() || size.isEmpty()) size = renderer.defaultSize();
    if (size.isEmpty()) return {};
    if (dpr <= 0) dpr = 1.0;

    // Rounding up keeps partial pixels: 15x15 at dpr 1.5 gives 22.5, so the image is 23x23.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                       static_cast<int>(std::ceil(size.height() * dpr)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Keep the drawing's coverage, take the colour (and its alpha) from `fill`.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), fill);
    }
    // With the ratio set, painters draw the image at its logical size, about 15x15, not 23x23.
    image.setDevicePixelRatio(dpr);
    return image;
}

void DrawNinePart(QPainter& painter, const QRect& target, const QPixmap& picture,
                  const QMargins& borders) {
    if (picture.isNull() || target.isEmpty()) return;
    qDrawBorderPixmap(&painter, target, borders, picture);
}

}  // namespace cineshelf
