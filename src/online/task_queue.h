#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace cineshelf {

// One worker thread running tasks in order; an urgent task goes before those waiting.
// Stop() drops the waiting tasks that may be dropped, asks the running one to stop and waits
// until it and the kept ones (a save: once asked for, it is made) are done. Add and Stop are
// called from one thread, the owner's.
class TaskQueue {
  public:
    using Task = std::function<void(std::stop_token)>;

    TaskQueue();
    ~TaskQueue();  // Stop()
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void Add(Task task, bool urgent = false, bool keep = false);
    void Stop();

  private:
    struct Waiting {
        Task task;
        bool keep = false;
    };

    void Run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Waiting> tasks_;
    std::jthread thread_;  // last: started once the rest is ready
};

}  // namespace cineshelf
