/*
 * Runs queued tasks on an executor through runners that share one reference-counted State with the
 * queue; Add starts a runner while fewer than parallel_ run, and Stop waits for the runner count
 * to reach zero.
 */
#include "library/task_queue.h"

#include <algorithm>

#include "library/executor.h"

namespace cineshelf {

TaskQueue::TaskQueue(unsigned parallel) : TaskQueue(Executor::Shared(), parallel) {}

TaskQueue::TaskQueue(Executor& executor, unsigned parallel)
    : executor_(executor), parallel_(std::max(1U, parallel)) {}

TaskQueue::~TaskQueue() { Stop(); }

void TaskQueue::Add(Task task, bool urgent, bool keep) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    if (urgent) {
        state_->tasks.push_front({std::move(task), keep});
    } else {
        state_->tasks.push_back({std::move(task), keep});
    }
    // Counting the runner before posting keeps later Adds from starting more than parallel_.
    if (state_->runners < parallel_) {
        ++state_->runners;
        executor_.Post([state = state_] { Drain(state); });
    }
}

void TaskQueue::Stop() {
    std::unique_lock lock(state_->mutex);
    state_->stopped = true;
    std::erase_if(state_->tasks, [](const Waiting& waiting) { return !waiting.keep; });
    state_->stop.request_stop();
    state_->idle.wait(lock, [this] { return state_->runners == 0; });
}

void TaskQueue::Drain(const std::shared_ptr<State>& state) {
    // A runner takes tasks until none is left; after a stop only the kept ones remain.
    std::unique_lock lock(state->mutex);
    while (!state->tasks.empty()) {
        Task task = std::move(state->tasks.front().task);
        state->tasks.pop_front();
        lock.unlock();
        // Kept tasks that start after Stop get a token already asked to stop.
        task(state->stop.get_token());
        // Destroying the task here frees its captures outside the mutex.
        task = nullptr;
        lock.lock();
    }
    if (--state->runners == 0) state->idle.notify_all();
}

}  // namespace cineshelf
