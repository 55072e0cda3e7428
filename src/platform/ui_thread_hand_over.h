#pragma once

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace cineshelf {

// Hands calls from worker threads to the UI thread, in the order they were made.
//
// The UI thread is the thread that constructs the hand-over. A call made on the UI thread
// itself runs at once (it is never queued to itself, which would deadlock a waiting call).
//
// Shutdown: a worker waiting in Send() while the UI thread joins it would deadlock, so the UI
// thread calls Close() before it stops and joins the workers. From then on nothing more is
// delivered: queued calls that have not started are dropped and every waiting or later Send()
// returns false at once without running its call. Destroy the hand-over on the UI thread
// after the workers are joined.
class UiThreadHandOver {
  public:
    UiThreadHandOver();
    ~UiThreadHandOver();
    UiThreadHandOver(const UiThreadHandOver&) = delete;
    UiThreadHandOver& operator=(const UiThreadHandOver&) = delete;

    bool IsUiThread() const;

    // Runs `call` on the UI thread after every call handed over before it; does not wait.
    void Post(std::function<void()> call);
    // Runs `call` on the UI thread and waits until it has returned. False when the hand-over
    // was closed before the call started (the call then never runs). `call` must not run a
    // nested event loop that could close the hand-over and join the calling worker.
    bool Send(const std::function<void()>& call);
    // Send() for a value: the call's result, or `fallback` when the hand-over is closed.
    template <typename T>
    T SendFor(const std::function<T()>& call, T fallback) {
        T result = fallback;
        Send([&] { result = call(); });
        return result;
    }

    // Ends the hand-over (any thread; idempotent) and releases every waiting Send().
    void Close();
    bool IsClosed() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<QObject> receiver_;
};

}  // namespace cineshelf
