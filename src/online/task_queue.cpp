/*
 * Runs queued tasks one at a time on a single jthread. Add puts a task at the back, or at the
 * front when urgent, and wakes the worker. Stop drops the tasks not marked keep, requests a stop
 * and joins. Run keeps taking tasks until a stop arrives while the queue is empty.
 */
#include "online/task_queue.h"

namespace cineshelf {

TaskQueue::TaskQueue() : thread_([this](std::stop_token stop) { Run(stop); }) {}

TaskQueue::~TaskQueue() { Stop(); }

void TaskQueue::Add(Task task, bool urgent, bool keep) {
    {
        std::lock_guard lock(mutex_);
        if (urgent) {
            tasks_.push_front({std::move(task), keep});
        } else {
            tasks_.push_back({std::move(task), keep});
        }
    }
    wake_.notify_one();
}

void TaskQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(tasks_, [](const Waiting& waiting) { return !waiting.keep; });
    }
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void TaskQueue::Run(std::stop_token stop) {
    // After a stop the kept tasks still run; the wait gives up once none is left.
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
            task = std::move(tasks_.front().task);
            tasks_.pop_front();
        }
        // The task runs outside the lock, so Add can queue more work meanwhile. The task gets the
        // same token, so a stop request reaches it while it runs.
        task(stop);
    }
}

}  // namespace cineshelf
