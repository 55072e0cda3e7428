#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "library/executor.h"

namespace cineshelf {

// One slot for a kind of worker (the import, the probe): at most one worker of the slot
// counts as running, from its start until it releases the slot. A worker may go on with
// a few last steps after releasing; it is waited for later.
class WorkerSlot {
  public:
    WorkerSlot() = default;
    ~WorkerSlot() { StopAndJoin(); }
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    bool IsRunning() const;

    // Whether any thread of this slot has not returned yet, last steps included.
    bool HasLiveThreads() const;

    // Starts `work` on a new thread unless a worker of this slot is running.
    // `work` must call Release() once it no longer counts as running.
    bool Start(std::function<void(std::stop_token)> work);

    // The running worker's last word: from now on a new one may start.
    void Release();

    // Asks every thread of this slot to stop and waits for all of them.
    void StopAndJoin();

  private:
    mutable std::mutex mutex_;
    bool running_ = false;
    std::vector<Job> workers_;
};

}  // namespace cineshelf
