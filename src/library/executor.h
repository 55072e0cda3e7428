#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace cineshelf {

class Job;

// The program's threads for work beside the caller's: the import and its look-ahead, the
// probe, the record checks, the thumbnail batches, matching, the web requests and the watcher
// all run here. A task is given a free thread or a new one, never made to wait for another
// task: a long one (an import, a request waiting on the network) cannot hold up a short one.
// Threads stay for the next tasks once their task is done; the pool never grows beyond the
// most tasks that ran at once.
class Executor {
  public:
    // The one pool of the process.
    static Executor& Shared();

    Executor() = default;
    ~Executor();  // joins every thread; tasks not yet started are dropped
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs `task` on a pool thread; nothing waits for it.
    void Post(std::function<void()> task);

    // Runs `work` on a pool thread with a stop token, and returns its handle.
    Job Start(std::function<void(std::stop_token)> work);

    // Calls `work(i)` once for every i below `count`, on at most `most` threads at once (the
    // caller's among them; 0: one per core), and returns when every call has returned. The
    // first exception thrown stops the handing out of further indices and is rethrown here.
    void ParallelFor(std::size_t count, unsigned most,
                     const std::function<void(std::size_t)>& work);

    // Threads the machine runs at once; at least 1.
    static unsigned Cores();

    // Threads made so far (for tests).
    std::size_t ThreadCount() const;

  private:
    void Serve();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> waiting_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The handle of one task started on an executor: like a std::jthread's, destroying or
// replacing it asks the task to stop and waits until it has returned.
class Job {
  public:
    Job() = default;
    ~Job() { StopAndWait(); }
    Job(Job&& other) noexcept = default;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Whether this handle stands for a task (false when made empty or moved from).
    bool Valid() const { return state_ != nullptr; }
    // Whether the task has returned (true for an empty handle).
    bool Done() const;
    void RequestStop();
    // Waits until the task has returned. Never call it from the task itself.
    void Wait();
    void StopAndWait() {
        RequestStop();
        Wait();
    }

  private:
    friend class Executor;
    struct State {
        std::stop_source stop;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };
    explicit Job(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace cineshelf
