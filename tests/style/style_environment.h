#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

namespace cineshelf::test {

// The style tests run as the program does: the Qt test main registers the built archive and
// applies the dark theme before them.

// The widget alone painted onto transparency (no parent background), at device ratio 1.
QImage RenderAlone(QWidget& widget);

// The largest alpha of any pixel in `rect` (the whole image when `rect` is null).
int MaxAlpha(const QImage& image, QRect rect = {});

// The box around the pixels for which `keep` holds; null when none does.
QRect BoundingBox(const QImage& image, const std::function<bool(QRgb)>& keep, QRect within = {});

}  // namespace cineshelf::test
