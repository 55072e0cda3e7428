#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QPushButton;

namespace cineshelf {

// The small bar at the foot of the poster wall after a delete: what was deleted and 撤销.
// It stays for kShownMilliseconds, and as long as the mouse rests on it; a new delete
// replaces its text and starts the time again.
class UndoBar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kShownMilliseconds = 10000;

    // Sits over `covered` (the wall), centred near its foot.
    explicit UndoBar(QWidget* covered);

    void Show(const QString& text);
    QString Text() const;
    QPushButton* UndoButton() const { return undo_; }
    // Whether the time to hide has started (it waits while the mouse rests on the bar).
    bool TimerRunning() const { return timer_.isActive(); }

  signals:
    void undoRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void Place();

    QWidget* covered_;
    QLabel* text_;
    QPushButton* undo_;
    QPushButton* close_;
    QTimer timer_;
};

}  // namespace cineshelf
