#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scan/library_view.h"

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

// A LibraryView that forwards every call to `target` on the UI thread through `handOver`, in
// order. Count() waits for the UI's answer (0 once the hand-over is closed); the other calls
// are queued with copies of their arguments and return at once.
class UiThreadLibraryView : public LibraryView {
  public:
    UiThreadLibraryView(LibraryView& target, UiThreadHandOver& handOver);

    void AppendItem(int group, const WallItem& data) override;
    int Count(int group) override;
    void DeleteAllItems(int group) override;
    void ExpandGroup(int group, bool expand) override;
    void SelectItem(int group, int index) override;
    void SetBarText(const std::string& text) override;
    void ScrollToEndAndRedraw() override;
    void Redraw() override;
    void ClearDetailPanel() override;
    void ShowNotice(const std::string& text, const std::string& caption) override;
    void UpdateItemTexts(const std::string& path, const std::string& title,
                         const std::string& date) override;
    void AppendItemOnce(int group, const WallItem& data) override;
    void RemoveItemsOf(const std::string& path) override;
    void MoveItemsOf(const std::string& from, const std::string& to,
                     const std::string& thumbnail) override;
    void RefreshItemsOf(const std::string& path, const std::string& thumbnail) override;

  private:
    LibraryView& target_;
    UiThreadHandOver& handOver_;
};

}  // namespace cineshelf
