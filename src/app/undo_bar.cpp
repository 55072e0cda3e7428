/*
 * A transient notice bar shown over the poster wall after a delete. It is a child of the wall's
 * parent, so it sits beside the wall in the same coordinates; an event filter on the wall places
 * it again when the wall moves or resizes. Show elides the text, keeps the full text as the
 * tooltip, places and shows the bar and starts a single-shot timer; hovering stops that timer and
 * leaving starts it again. The undo button hides the bar and then emits undoRequested, while close
 * and the timeout only hide it.
 */
#include "app/undo_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "style/theme.h"

namespace cineshelf {

UndoBar::UndoBar(QWidget* covered)
    : QFrame(covered->parentWidget()),
      covered_(covered),
      text_(new QLabel(this)),
      undo_(new QPushButton(QStringLiteral("撤销"), this)),
      close_(new QPushButton(QStringLiteral("✕"), this)) {
    setObjectName(QStringLiteral("undoBar"));
    setStyleSheet(
        QStringLiteral(
            "#undoBar { background: rgb(58, 58, 58); border: 1px solid rgba(255, 255, "
            "255, 30); border-radius: 6px; }"
            "#undoBar QLabel { color: rgba(255, 255, 255, 220); background: transparent; }"
            "#undoBar QPushButton { color: %1; background: transparent; border: none;"
            " padding: 2px 6px; font-weight: bold; }")
            .arg(theme::kAccent.name()) +
        QStringLiteral("#undoBar QPushButton:hover { color: rgb(120, 190, 255); }"
                       "#undoBar QPushButton#undoBarClose { color: rgba(255, 255, 255, 120);"
                       " font-weight: normal; }"));
    close_->setObjectName(QStringLiteral("undoBarClose"));
    close_->setToolTip(QStringLiteral("关闭"));
    undo_->setToolTip(QStringLiteral("撤销删除 (Ctrl+Z)"));
    for (QPushButton* button : {undo_, close_}) {
        button->setCursor(Qt::PointingHandCursor);
        // The buttons take no keyboard focus, so a click leaves the focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    text_->setFont(theme::UiFont(10));
    undo_->setFont(theme::UiFont(10, QFont::Bold));
    // Plain text, so a title that looks like markup is shown as written.
    text_->setTextFormat(Qt::PlainText);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(text_, 1);
    layout->addWidget(undo_);
    layout->addWidget(close_);

    timer_.setSingleShot(true);
    timer_.setInterval(kShownMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    // Hidden before the signal, so a receiver that calls Show again leaves the bar shown.
    connect(undo_, &QPushButton::clicked, this, [this] {
        hide();
        emit undoRequested();
    });
    covered_->installEventFilter(this);
    // Hidden until the first Show.
    hide();
}

void UndoBar::Show(const QString& text) {
    // A long title is cut in the middle of the bar rather than widening it past the wall.
    const int widest = std::max(160, covered_->width() - 160);
    text_->setText(text_->fontMetrics().elidedText(text, Qt::ElideMiddle, widest));
    // The unelided text lives in the tooltip, which Text reads back.
    text_->setToolTip(text);
    adjustSize();
    Place();
    raise();
    show();
    // A bar that appears under the mouse waits for leaveEvent to start its time; starting an
    // active single-shot timer restarts it from the full interval.
    if (!underMouse()) timer_.start();
}

QString UndoBar::Text() const { return text_->toolTip(); }

void UndoBar::Place() {
    const QRect wall = covered_->geometry();
    // Example: a wall at (0, 0) sized 800×600 and a hint of 300×40 give x = 250 and y = 599 − 40 −
    // 20 = 539, since QRect::bottom is the last row; the width is capped to leave at least 12
    // pixels each side.
    const int width = std::min(sizeHint().width(), wall.width() - 24);
    const int height = sizeHint().height();
    setGeometry(wall.x() + (wall.width() - width) / 2, wall.bottom() - height - 20, width, height);
}

bool UndoBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == covered_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        if (isVisible()) Place();
    }
    // Returns false so the wall still gets every event it is sent.
    return false;
}

void UndoBar::enterEvent(QEnterEvent* event) {
    timer_.stop();
    QFrame::enterEvent(event);
}

void UndoBar::leaveEvent(QEvent* event) {
    // Only a visible bar starts its time again; one already hidden by undo or close stays without
    // a running timer.
    if (isVisible()) timer_.start();
    QFrame::leaveEvent(event);
}

}  // namespace cineshelf
