#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace cineshelf {

class Executor;

// Tasks run in the order given on an executor, at most `parallel` at once (1: one after
// another); an urgent task goes before those waiting. Stop() drops the waiting tasks that may
// be dropped, asks the running ones to stop and waits until they and the kept ones (a save:
// once asked for, it is made) are done; tasks added afterwards are dropped. Add and Stop are
// called from one thread, the owner's.
class TaskQueue {
  public:
    using Task = std::function<void(std::stop_token)>;

    explicit TaskQueue(unsigned parallel = 1);
    TaskQueue(Executor& executor, unsigned parallel);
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
    // Kept by the runners too: the last of them may still be leaving when the queue goes.
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        std::deque<Waiting> tasks;
        unsigned runners = 0;
        bool stopped = false;
        std::stop_source stop;
    };

    static void Drain(const std::shared_ptr<State>& state);

    Executor& executor_;
    unsigned parallel_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace cineshelf
