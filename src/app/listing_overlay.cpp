/*
 * Covers a widget with a plain panel in the window background colour. It is made as a child of the
 * covered widget's parent, and the event filter copies the covered widget's geometry on every move
 * and resize. Its opacity comes from an opacity effect: ShowOpaque sets it to full and raises the
 * panel, and FadeOut animates it to zero and hides the panel when the animation finishes. Mouse
 * events pass through to what lies beneath.
 */
#include "app/listing_overlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

#include "style/theme.h"

namespace cineshelf {

ListingOverlay::ListingOverlay(QWidget* covered)
    : QWidget(covered->parentWidget()),
      effect_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(effect_, "opacity", this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(effect_);
    effect_->setOpacity(0.0);
    fade_->setDuration(200);
    // Every fade starts from full opacity, even when FadeOut interrupts a fade already under way.
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    fade_->setEasingCurve(QEasingCurve::OutQuad);
    connect(fade_, &QPropertyAnimation::finished, this, &QWidget::hide);
    covered->installEventFilter(this);
    setGeometry(covered->geometry());
    hide();
}

void ListingOverlay::ShowOpaque() {
    fade_->stop();
    effect_->setOpacity(1.0);
    if (parentWidget() != nullptr) raise();
    show();
}

void ListingOverlay::FadeOut() {
    fade_->stop();
    fade_->start();
}

// A hidden overlay reports 0 whatever value the effect still holds.
qreal ListingOverlay::Opacity() const { return isVisible() ? effect_->opacity() : 0.0; }

bool ListingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        setGeometry(static_cast<QWidget*>(watched)->geometry());
    }
    // Returning false lets the covered widget handle its own move and resize as usual.
    return false;
}

void ListingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::kWindowBackground);
}

}  // namespace cineshelf
