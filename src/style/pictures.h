#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QRect;

// Pictures of the resource archive, loaded by their package names ("SysBtn\NO.png").
namespace cineshelf {

// A picture of the archive; a null pixmap when it is missing or unreadable.
QPixmap LoadPicture(const QString& name);

// The icon `name` of the archive ("SysBtn\ADD.png"): drawn from the SVG of the same name
// ("SysBtn\ADD.svg") by Qt's SVG icon engine, sharp at any size and device pixel ratio it is
// asked for; from the picture itself when there is no such SVG. A null icon when neither is.
QIcon LoadIcon(const QString& name);

// An SVG of the archive rendered at `size` (its own size when `size` is invalid), every
// painted pixel recoloured to `fill` (its alpha scales the SVG's own coverage). A null image
// when the SVG is missing or broken. Rendered for the device pixel ratio `dpr`.
QImage LoadSvgImage(const QString& name, QSize size, const QColor& fill, qreal dpr = 1.0);
// The SVG's own size, or an invalid size when it is missing.
QSize SvgSize(const QString& name);

// Draws `picture` into `target` as a nine-part picture: the corners keep their size, the
// edges and the middle stretch. `borders` are in picture pixels.
void DrawNinePart(QPainter& painter, const QRect& target, const QPixmap& picture,
                  const QMargins& borders);

}  // namespace cineshelf
