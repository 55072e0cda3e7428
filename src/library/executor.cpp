/*
 * A thread pool that grows on demand. Post queues a task and adds a thread when the queued tasks
 * outnumber the idle threads. Serve is each thread's loop, and idle_ is shared with Post under
 * mutex_. Start wraps a task so that its Job handle can ask it to stop and wait for it.
 * ParallelFor hands indices out through an atomic counter to the caller and to posted helpers.
 */
#include "library/executor.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace cineshelf {

Executor& Executor::Shared() {
    // A function-local static: made on the first call and destroyed at exit, when its destructor
    // joins the threads.
    static Executor executor;
    return executor;
}

Executor::~Executor() {
    {
        std::lock_guard lock(mutex_);
        // Set and cleared under the lock, so no thread takes another task; tasks already running
        // finish before join returns.
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

// hardware_concurrency may return 0 when it cannot tell.
unsigned Executor::Cores() { return std::max(1U, std::thread::hardware_concurrency()); }

std::size_t Executor::ThreadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void Executor::Post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(task));
        // Every idle thread may already be woken for an earlier task: a new one is made
        // whenever the tasks waiting outnumber the threads that could take them.
        if (waiting_.size() > idle_) threads_.emplace_back([this] { Serve(); });
    }
    wake_.notify_one();
}

void Executor::Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // idle_ counts threads blocked on wake_; a thread leaves the count before it takes a task.
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        --idle_;
        // Stopping is checked before the queue, so tasks still queued never run.
        if (stopping_) return;
        std::function<void()> task = std::move(waiting_.front());
        waiting_.pop_front();
        // Unlocked while the task runs, so Post and the other threads are not held up.
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the thread counts as idle
        lock.lock();
    }
}

Job Executor::Start(std::function<void(std::stop_token)> work) {
    auto state = std::make_shared<Job::State>();
    Post([state, work = std::move(work)] {
        // done is set under the state's mutex after work returns, so Wait cannot wake before that.
        work(state->stop.get_token());
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    });
    return Job(std::move(state));
}

void Executor::ParallelFor(std::size_t count, unsigned most,
                           const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t running = 0;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    const auto take = [shared, count, &work] {
        // Each fetch of `next` yields a distinct index, so every index is given to exactly one
        // thread.
        for (std::size_t i = shared->next++; i < count; i = shared->next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(shared->mutex);
                if (!shared->error) shared->error = std::current_exception();
                // Pushing `next` to count makes every thread's next fetch end its loop; calls
                // already running still finish.
                shared->next = count;
            }
        }
    };
    // Example: count 10, most 0, 4 cores gives 4 threads: the caller plus 3 helpers, so running
    // starts at 3.
    const std::size_t threads = std::min<std::size_t>(count, most == 0 ? Cores() : most);
    shared->running = threads - 1;
    for (std::size_t helper = 1; helper < threads; ++helper) {
        Post([shared, take] {
            take();
            std::lock_guard lock(shared->mutex);
            if (--shared->running == 0) shared->finished.notify_all();
        });
    }
    take();
    std::unique_lock lock(shared->mutex);
    // The helpers hold `work` by reference; waiting here for all of them keeps that reference
    // valid until they are finished.
    shared->finished.wait(lock, [&] { return shared->running == 0; });
    if (shared->error) std::rethrow_exception(shared->error);
}

Job& Job::operator=(Job&& other) noexcept {
    if (this != &other) {
        // The task this handle held is stopped and waited for before the other's state is taken
        // over.
        StopAndWait();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Job::Done() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

void Job::RequestStop() {
    if (state_) state_->stop.request_stop();
}

void Job::Wait() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    // The predicate also covers a task that finished before Wait began, and spurious wakeups.
    state_->finished.wait(lock, [this] { return state_->done; });
}

}  // namespace cineshelf
