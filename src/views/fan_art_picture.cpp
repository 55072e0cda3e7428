#include "views/fan_art_picture.h"

#include <QPainter>

#include "views/fan_art.h"

namespace cineshelf {

FanArtPicture::FanArtPicture(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setFixedSize(kFanArtBoxWidth, kFanArtBoxHeight);
    hide();
}

void FanArtPicture::SetPicture(const std::filesystem::path& path) {
    picture_ = QPixmap();
    fullRect_ = QRect();
    fittedRect_ = QRect();
    if (path.empty()) {
        hide();
        return;
    }
    const std::filesystem::path file = FindFanArt(path);
    if (file.empty()) {
        hide();
        return;
    }
    setVisible(shown_);

    const qreal ratio = devicePixelRatioF();
    QSize fullSize;
    const QImage image = ReadFittedImage(file, fullSize, ratio);
    if (image.isNull()) {
        // Not a picture, or one so narrow that its fitted side rounds to nothing.
        hide();
        return;
    }
    fullRect_ = QRect(QPoint(0, 0), fullSize);
    fittedRect_ = FitFanArt(fullSize);
    picture_ = QPixmap::fromImage(image);
    picture_.setDevicePixelRatio(ratio);
    setFixedHeight(fittedRect_.height());
    update();
}

void FanArtPicture::SetFanArtShown(bool show) {
    shown_ = show;
    setVisible(show);
}

void FanArtPicture::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(fittedRect_.topLeft(), picture_);
}

}  // namespace cineshelf
