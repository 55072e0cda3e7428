#include "scan/worker_slot.h"

#include <algorithm>

namespace cineshelf {

bool WorkerSlot::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool WorkerSlot::HasLiveThreads() const {
    std::lock_guard lock(mutex_);
    return std::any_of(workers_.begin(), workers_.end(),
                       [](const Worker& w) { return !w.done->load(); });
}

bool WorkerSlot::Start(std::function<void(std::stop_token)> work) {
    std::vector<Worker> finished;
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            return false;
        }
        running_ = true;
        // Threads that have returned are joined (outside the lock) so the list stays short.
        auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                           [](const Worker& w) { return !w.done->load(); });
        std::move(split, workers_.end(), std::back_inserter(finished));
        workers_.erase(split, workers_.end());

        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::jthread([work = std::move(work), done](std::stop_token stop) {
                                work(stop);
                                done->store(true);
                            }),
                            done});
    }
    finished.clear();  // joins
    return true;
}

void WorkerSlot::Release() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void WorkerSlot::StopAndJoin() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.thread.request_stop();
    workers.clear();  // joins
    std::lock_guard lock(mutex_);
    running_ = false;
}

}  // namespace cineshelf
