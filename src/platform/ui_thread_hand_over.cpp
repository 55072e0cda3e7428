#include "platform/ui_thread_hand_over.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace cineshelf {

// Shared with the queued calls, which may outlive a Send() that gave up.
struct UiThreadHandOver::State {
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
                if (*stage == SendStage::Abandoned || state->closed) return;
                *stage = SendStage::Running;
            }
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
        return *stage == SendStage::Done || (state_->closed && *stage == SendStage::Waiting);
    });
    if (*stage == SendStage::Done) return true;
    *stage = SendStage::Abandoned;
    return false;
}

void UiThreadHandOver::Close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
}

bool UiThreadHandOver::IsClosed() const { return state_->closed; }

}  // namespace cineshelf
