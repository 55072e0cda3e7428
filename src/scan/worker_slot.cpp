/*
 * Tracks the threads of one kind of worker: running_ says whether one counts as running, and
 * workers_ holds the Job of every thread started and not yet let go. Start and Release bracket the
 * running period, while StopAndJoin empties the list and waits.
 */
#include "scan/worker_slot.h"

#include <algorithm>

namespace cineshelf {

bool WorkerSlot::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool WorkerSlot::HasLiveThreads() const {
    std::lock_guard lock(mutex_);
    return std::any_of(workers_.begin(), workers_.end(), [](const Job& w) { return !w.Done(); });
}

bool WorkerSlot::Start(std::function<void(std::stop_token)> work) {
    std::vector<Job> finished;
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            return false;
        }
        running_ = true;
        // Workers that have returned are let go (outside the lock) so the list stays short.
        auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                           [](const Job& w) { return !w.Done(); });
        // Finished Jobs move to a local vector and are destroyed once the lock is released, so
        // letting them go never happens under mutex_.
        std::move(split, workers_.end(), std::back_inserter(finished));
        workers_.erase(split, workers_.end());
        workers_.push_back(Executor::Shared().Start(std::move(work)));
    }
    finished.clear();
    return true;
}

void WorkerSlot::Release() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void WorkerSlot::StopAndJoin() {
    std::vector<Job> workers;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the wait below runs without mutex_; a worker that calls Release
        // while stopping can still take the lock.
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.RequestStop();
    workers.clear();  // waits
    std::lock_guard lock(mutex_);
    running_ = false;
}

}  // namespace cineshelf
