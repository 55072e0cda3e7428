#include "views/fan_art_picture.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include "platform/element_id.h"
#include "platform/messages.h"
#include "views/fan_art.h"

namespace cineshelf {

QEvent::Type FanArtVisibilityEvent::EventType() {
    static const auto type =
        static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + msg::kFanArtVisibility));
    return type;
}

bool SendFanArtVisibility(QWidget* element, bool show) {
    if (element == nullptr) return false;
    FanArtVisibilityEvent event(show);
    event.ignore();
    QCoreApplication::sendEvent(element, &event);
    return event.isAccepted();
}

FanArtPicture::FanArtPicture(QObject* parent) : QObject(parent) {}

void FanArtPicture::Create(QWidget* window, int pID) {
    shown_ = true;
    if (element_ != nullptr) element_->removeEventFilter(this);
    element_ = FindElement(window, pID);
    if (element_ == nullptr) return;
    element_->setAutoFillBackground(false);
    element_->installEventFilter(this);
}

void FanArtPicture::Hide() {
    if (element_ != nullptr) element_->hide();
}

void FanArtPicture::SetPicture(const std::filesystem::path& path) {
    picture_ = QPixmap();
    fullRect_ = QRect();
    fittedRect_ = QRect();
    if (path.empty()) {
        Hide();
        return;
    }
    const std::filesystem::path file = FindFanArt(path);
    if (file.empty()) {
        Hide();
        return;
    }
    if (element_ != nullptr) element_->setVisible(shown_);

    const qreal ratio = element_ != nullptr ? element_->devicePixelRatioF() : 1.0;
    QSize fullSize;
    const QImage image = ReadFittedImage(file, fullSize, ratio);
    if (image.isNull()) {
        // Not a picture, or one so narrow that its fitted side rounds to nothing.
        Hide();
        return;
    }
    fullRect_ = QRect(QPoint(0, 0), fullSize);
    fittedRect_ = FitFanArt(fullSize);
    picture_ = QPixmap::fromImage(image);
    picture_.setDevicePixelRatio(ratio);
    if (element_ != nullptr) {
        element_->setFixedHeight(fittedRect_.height());
        element_->update();
    }
}

void FanArtPicture::SetFanArtShown(bool show) {
    shown_ = show;
    if (element_ != nullptr) element_->setVisible(show);
}

bool FanArtPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched != element_) return QObject::eventFilter(watched, event);
    if (event->type() == FanArtVisibilityEvent::EventType()) {
        SetFanArtShown(static_cast<FanArtVisibilityEvent*>(event)->show());
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Paint && !picture_.isNull()) {
        QPainter painter(element_);
        painter.drawPixmap(fittedRect_.topLeft(), picture_);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cineshelf
