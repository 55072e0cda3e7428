#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace cineshelf {

// The bar text above the wall. Long work (a matching run) holds it from its start to its end,
// and its summary stays until the user next presses a key or a mouse button: what happens
// meanwhile (the watcher's news, a listing's count) shows beside it for a moment instead of
// replacing it.
class StatusLine : public QObject {
    Q_OBJECT
  public:
    // How long a text shown beside long work's stays.
    static constexpr int kAsideMilliseconds = 5000;

    explicit StatusLine(QLabel* label, int asideMilliseconds = kAsideMilliseconds);

    // An ordinary text: the whole line, unless long work holds it.
    void Show(const QString& text);
    // Long work's progress; it holds the line until Release.
    void Hold(const QString& text);
    // Long work ended with `summary`, which stays until the user's next key or click.
    void Release(const QString& summary);
    bool IsHeld() const { return state_ != State::kFree; }
    // The text beside the held one, empty when none is shown.
    QString Aside() const { return aside_; }

  signals:
    void textChanged(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class State { kFree, kHeld, kPinned };

    void Put(const QString& text);
    void ShowHeld();

    QPointer<QLabel> label_;
    State state_ = State::kFree;
    QString held_;
    QString aside_;
    QTimer asideTimer_;
};

}  // namespace cineshelf
