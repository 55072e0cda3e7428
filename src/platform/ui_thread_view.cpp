/*
 * Lets worker threads drive UI objects. UiThreadHandOver queues calls to the thread that created
 * it, through a QObject living on that thread. UiThreadLibraryView uses it to forward each
 * LibraryView call to a target view. Post queues the call and returns; Send queues it and blocks
 * the worker until the UI thread has run it, agreeing on each call's stage through the shared
 * State. Close sets a shared flag that makes queued calls skip their work and releases blocked
 * senders, so the UI thread can then join its workers.
 */
#include "platform/ui_thread_view.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace cineshelf {

// Shared with the queued calls, which may outlive a Send() that gave up.
struct UiThreadHandOver::State {
    // Read without the lock by the quick checks, and written under mutex, so a sender waiting on
    // changed cannot miss it.
    std::atomic<bool> closed{false};
    std::mutex mutex;
    std::condition_variable changed;
};

namespace {

// One waiting Send(): the worker and the UI thread agree under State::mutex whether the call
// runs (Running) or is given up (Abandoned), so a given-up call never touches the worker's
// stack afterwards.
enum class SendStage { Waiting, Running, Done, Abandoned };

}  // namespace

UiThreadHandOver::UiThreadHandOver()
    : state_(std::make_shared<State>()), receiver_(std::make_unique<QObject>()) {}

UiThreadHandOver::~UiThreadHandOver() { Close(); }

bool UiThreadHandOver::IsUiThread() const {
    // The receiver belongs to the thread that constructed the hand-over, so that thread counts as
    // the UI thread.
    return QThread::currentThread() == receiver_->thread();
}

void UiThreadHandOver::Post(std::function<void()> call) {
    if (state_->closed) return;
    if (IsUiThread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(
        receiver_.get(),
        [state = state_, call = std::move(call)] {
            // Checked when the call runs, so calls queued before Close are dropped too.
            if (!state->closed) call();
        },
        Qt::QueuedConnection);
}

bool UiThreadHandOver::Send(const std::function<void()>& call) {
    if (state_->closed) return false;
    if (IsUiThread()) {
        call();
        return true;
    }
    auto stage = std::make_shared<SendStage>(SendStage::Waiting);
    QMetaObject::invokeMethod(
        receiver_.get(),
        [state = state_, stage, &call] {
            {
                std::lock_guard lock(state->mutex);
                // The lambda holds call by reference into the worker's stack. Abandoned means Send
                // has already returned, so the lambda must leave without touching it.
                if (*stage == SendStage::Abandoned || state->closed) return;
                *stage = SendStage::Running;
            }
            // Runs outside the lock. While the stage is Running, Send keeps waiting even after
            // Close, since the call still uses its reference.
            call();
            {
                std::lock_guard lock(state->mutex);
                *stage = SendStage::Done;
            }
            state->changed.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] {
        // Done ends the wait. Close ends it only while the call has not started, because a Running
        // call must finish first.
        return *stage == SendStage::Done || (state_->closed && *stage == SendStage::Waiting);
    });
    // Otherwise the stage is marked Abandoned under the same lock, so a queued call that starts
    // later returns without running.
    if (*stage == SendStage::Done) return true;
    *stage = SendStage::Abandoned;
    return false;
}

void UiThreadHandOver::Close() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so that a sender between its predicate check and its wait still sees
        // the flag when woken.
        state_->closed = true;
    }
    state_->changed.notify_all();
}

bool UiThreadHandOver::IsClosed() const { return state_->closed; }

UiThreadLibraryView::UiThreadLibraryView(LibraryView& target, UiThreadHandOver& handOver)
    : target_(target), handOver_(handOver) {}

void UiThreadLibraryView::AppendItem(int group, const WallItem& data) {
    // The item is copied into the call, so the worker's WallItem may be reused or dropped at once.
    handOver_.Post([this, group, data] { target_.AppendItem(group, data); });
}

int UiThreadLibraryView::Count(int group) {
    // The only forward here that blocks the worker. It returns 0 both after Close and when Close
    // releases it before the count has run.
    return handOver_.SendFor<int>([this, group] { return target_.Count(group); }, 0);
}

void UiThreadLibraryView::DeleteAllItems(int group) {
    handOver_.Post([this, group] { target_.DeleteAllItems(group); });
}

void UiThreadLibraryView::ExpandGroup(int group, bool expand) {
    handOver_.Post([this, group, expand] { target_.ExpandGroup(group, expand); });
}

void UiThreadLibraryView::SelectItem(int group, int index) {
    handOver_.Post([this, group, index] { target_.SelectItem(group, index); });
}

void UiThreadLibraryView::SetBarText(const std::string& text) {
    handOver_.Post([this, text] { target_.SetBarText(text); });
}

void UiThreadLibraryView::ScrollToEndAndRedraw() {
    handOver_.Post([this] { target_.ScrollToEndAndRedraw(); });
}

void UiThreadLibraryView::Redraw() {
    handOver_.Post([this] { target_.Redraw(); });
}

void UiThreadLibraryView::ClearDetailPanel() {
    handOver_.Post([this] { target_.ClearDetailPanel(); });
}

void UiThreadLibraryView::ShowNotice(const std::string& text, const std::string& caption) {
    handOver_.Post([this, text, caption] { target_.ShowNotice(text, caption); });
}

void UiThreadLibraryView::UpdateItemTexts(const std::string& path, const std::string& title,
                                          const std::string& date) {
    handOver_.Post([this, path, title, date] { target_.UpdateItemTexts(path, title, date); });
}

void UiThreadLibraryView::AppendItemOnce(int group, const WallItem& data) {
    handOver_.Post([this, group, data] { target_.AppendItemOnce(group, data); });
}

void UiThreadLibraryView::RemoveItemsOf(const std::string& path) {
    handOver_.Post([this, path] { target_.RemoveItemsOf(path); });
}

void UiThreadLibraryView::MoveItemsOf(const std::string& from, const std::string& to,
                                      const std::string& thumbnail) {
    handOver_.Post([this, from, to, thumbnail] { target_.MoveItemsOf(from, to, thumbnail); });
}

void UiThreadLibraryView::RefreshItemsOf(const std::string& path, const std::string& thumbnail) {
    handOver_.Post([this, path, thumbnail] { target_.RefreshItemsOf(path, thumbnail); });
}

}  // namespace cineshelf
