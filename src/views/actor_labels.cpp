#include "views/actor_labels.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace cineshelf {
namespace {

// Lays its items out left to right in rows, wrapping at the width it is given; the height it
// asks for follows from the width (the box fills the panel's width and fits its rows).
class FlowLayout : public QLayout {
  public:
    FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }

  private:
    int Arrange(const QRect& rect, bool place) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const QSize hint = item->sizeHint();
            const int width = std::min(hint.width(), std::max(area.width(), 1));
            if (x > area.x() && x + width > area.x() + area.width()) {
                x = area.x();
                y += rowHeight + spacing_;
                rowHeight = 0;
            }
            if (place) item->setGeometry(QRect(QPoint(x, y), QSize(width, hint.height())));
            x += width + spacing_;
            rowHeight = std::max(rowHeight, hint.height());
        }
        const QMargins margins = contentsMargins();
        return items_.isEmpty() ? 0 : y + rowHeight - rect.y() + margins.bottom();
    }

    QList<QLayoutItem*> items_;
    int spacing_;
};

}  // namespace

ActorLabel::ActorLabel(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setText(name);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // As wide as the name; a name wider than the panel is cut with an ellipsis.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(QString());
}

QSize ActorLabel::sizeHint() const {
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(textWidth)) + 2 * kPadding, kHeight};
}

QSize ActorLabel::minimumSizeHint() const { return {2 * kPadding, kHeight}; }

void ActorLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFillColor);
    painter.setPen(kTextColor);
    // The whole name when it fits (as it does at the width the label asks for), else cut.
    const int room = std::max(0, width() - 2 * kPadding);
    const QFontMetricsF metrics(font());
    const QString shown = metrics.horizontalAdvance(text()) <= room
                              ? text()
                              : metrics.elidedText(text(), Qt::ElideRight, room);
    painter.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignCenter, shown);
}

ActorLabels::ActorLabels(QWidget* parent) : QWidget(parent) {
    // Fills the panel's width; as high as its rows of labels.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    new FlowLayout(this, 6);
}

void ActorLabels::AddLabel(const QString& name) {
    auto* label = new ActorLabel(name, this);
    connect(label, &QAbstractButton::clicked, this,
            [this, label] { emit actorClicked(label->text()); });
    layout()->addWidget(label);
    label->show();
    labels_.append(label);
}

void ActorLabels::DeleteAllLabels() {
    for (const QPointer<QAbstractButton>& label : std::as_const(labels_)) {
        if (label == nullptr) continue;
        label->hide();
        layout()->removeWidget(label);
        label->disconnect(this);
        // A label may be the sender of the click that got us here: delete it only after that
        // click has been handled.
        label->deleteLater();
    }
    labels_.clear();
    layout()->invalidate();
}

QList<QAbstractButton*> ActorLabels::Labels() const {
    QList<QAbstractButton*> items;
    for (const QPointer<QAbstractButton>& label : labels_) {
        if (label != nullptr) items.append(label.data());
    }
    return items;
}

}  // namespace cineshelf
