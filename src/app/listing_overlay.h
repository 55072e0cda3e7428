#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace cineshelf {

// The veil over the poster wall while a listing refills it: shown opaque when
// the listing starts and faded out in 200 ms when it ends. It never takes the mouse.
class ListingOverlay : public QWidget {
    Q_OBJECT
  public:
    explicit ListingOverlay(QWidget* covered);

    void ShowOpaque();
    void FadeOut();
    qreal Opacity() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QGraphicsOpacityEffect* effect_;
    QPropertyAnimation* fade_;
};

}  // namespace cineshelf
