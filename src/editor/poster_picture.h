#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "style/theme.h"

namespace cineshelf {

// A poster scaled into the element keeping its shape: the chosen hit's in the editor, the
// current and the downloaded one in the list of changes, a candidate's in the match review.
class PosterPicture : public QWidget {
  public:
    explicit PosterPicture(QWidget* parent) : QWidget(parent) {}

    void SetPicture(QPixmap picture) {
        picture_ = std::move(picture);
        update();
    }
    const QPixmap& Picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), theme::kPanelBackground);
        if (picture_.isNull()) return;
        QSize size = picture_.deviceIndependentSize().toSize();
        size.scale(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        painter.drawPixmap(target, picture_);
    }

  private:
    QPixmap picture_;
};

}  // namespace cineshelf
