#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <filesystem>

namespace cineshelf {

// The box of the detail panel the fan-art is fitted into.
inline constexpr int kFanArtBoxWidth = 290;
inline constexpr int kFanArtBoxHeight = 195;

// The fan-art picture of `video`: the first that exists of <name>-fanart.jpg,
// <name>-thumb.jpg, fanart.jpg and thumb.jpg in the video's folder (<name> being the video's
// file name without its last extension), or an empty path. Each name is taken exactly when
// that file is there, else in any letter case (the smallest such name in byte order), as a
// case-insensitive file system would find it. Only regular files count.
std::filesystem::path FindFanArt(const std::filesystem::path& video);

// The rectangle (0, 0, w, h) a picture of `size` is drawn into: the full box width when the
// picture is relatively wider than the box, else the full box height, the other side scaled
// to keep the shape and rounded to the nearest whole number, halves to the even one.
QRect FitFanArt(QSize size);

// Round to the nearest whole number, halves to the even one (163.5 gives 164, 162.5 gives 162).
int RoundHalfEven(double value);

// Decodes the image file at `file` (turned upright as its EXIF orientation says). A missing
// file, anything that is not a regular file, and an unreadable or damaged picture give a null
// image. The path's bytes are used as they are, so names that are not UTF-8 load too.
QImage ReadImageFile(const std::filesystem::path& file);

// Decodes the picture at `file` straight to `FitFanArt` of its upright size times `ratio`
// (the JPEG decoder shrinks while it decodes, so a large still costs little). `fullSize` gets
// the picture's own upright size. A null image, and an empty `fullSize`, as ReadImageFile.
QImage ReadFittedImage(const std::filesystem::path& file, QSize& fullSize, qreal ratio = 1.0);

}  // namespace cineshelf
