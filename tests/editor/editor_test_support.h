#pragma once

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "support/wait_until.h"

namespace cineshelf::test {

// A poster as the image host would send it: a JPEG of `size` in one colour with a white band
// across the middle, so a thumbnail shows whether it was cut from the centre.
inline std::string PosterJpeg(QColor colour, QSize size = {500, 750}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, size.height() / 2 - 10, size.width(), 20), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

// The colour of a JPEG file near its top left (inside the frame, away from the band).
inline QColor CornerColour(const std::filesystem::path& file) {
    const QImage image(QString::fromStdString(file.string()));
    return image.isNull() ? QColor() : image.pixelColor(10, 10);
}

inline bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The names in `folder` (none when it does not exist).
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cineshelf::test
