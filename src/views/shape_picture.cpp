/*
 * Shows one fan-art image inside an existing widget found by id, painting it through an event
 * filter on that widget instead of a subclass. Create comes first: it binds the widget, moving the
 * filter off any earlier one, and resets the shown flag. SetImg then reads the file scaled for the
 * widget's pixel ratio, fixes the widget's height to the fitted rectangle and repaints. A
 * registered event type lets other code switch the art on or off by sending an event to the
 * widget.
 */
#include "views/shape_picture.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include "platform/element_id.h"
#include "platform/messages.h"
#include "views/fan_art.h"

namespace cineshelf {

// Registered once on first call and kept in a function-local static, so senders and the filter
// compare against the same value.
QEvent::Type FanArtVisibilityEvent::EventType() {
    static const auto type =
        static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + msg::kFanArtVisibility));
    return type;
}

bool SendFanArtVisibility(QWidget* element, bool show) {
    if (element == nullptr) return false;
    FanArtVisibilityEvent event(show);
    // Ignored first so isAccepted is true only when a filter calls accept; a widget without
    // XshapePicture's filter yields false.
    event.ignore();
    QCoreApplication::sendEvent(element, &event);
    return event.isAccepted();
}

XshapePicture::XshapePicture(QObject* parent) : QObject(parent) {}

void XshapePicture::Create(QWidget* hwnd, int pID) {
    shown_ = true;
    // Rebinding takes the filter off the old widget, so its paint and visibility events are no
    // longer intercepted.
    if (shapePicture != nullptr) shapePicture->removeEventFilter(this);
    shapePicture = FindElement(hwnd, pID);
    if (shapePicture == nullptr) return;
    shapePicture->setAutoFillBackground(false);
    shapePicture->installEventFilter(this);
}

void XshapePicture::Hide() {
    if (shapePicture != nullptr) shapePicture->hide();
}

void XshapePicture::SetImg(const std::filesystem::path& FIleName) {
    // Cleared up front so every early return leaves no old picture for the paint handler to draw.
    picture_ = QPixmap();
    fullRect_ = QRect();
    fittedRect_ = QRect();
    if (FIleName.empty()) {
        Hide();
        return;
    }
    const std::filesystem::path file = FindFanArt(FIleName);
    if (file.empty()) {
        Hide();
        return;
    }
    // Visibility follows shown_, so an earlier SetFanArtShown(false) keeps the widget hidden even
    // when a picture loads.
    if (shapePicture != nullptr) shapePicture->setVisible(shown_);

    const qreal ratio = shapePicture != nullptr ? shapePicture->devicePixelRatioF() : 1.0;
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
    // The pixmap carries the ratio it was read at, so it paints at logical size on high-density
    // screens.
    picture_.setDevicePixelRatio(ratio);
    if (shapePicture != nullptr) {
        shapePicture->setFixedHeight(fittedRect_.height());
        shapePicture->update();
    }
}

void XshapePicture::SetFanArtShown(bool show) {
    shown_ = show;
    if (shapePicture != nullptr) shapePicture->setVisible(show);
}

bool XshapePicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched != shapePicture) return QObject::eventFilter(watched, event);
    if (event->type() == FanArtVisibilityEvent::EventType()) {
        SetFanArtShown(static_cast<FanArtVisibilityEvent*>(event)->show());
        event->accept();
        return true;
    }
    // With no picture the paint event falls through to the widget's own painting.
    if (event->type() == QEvent::Paint && !picture_.isNull()) {
        QPainter painter(shapePicture);
        painter.drawPixmap(fittedRect_.topLeft(), picture_);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace cineshelf
