// The review window's worker: tasks in order, urgent ones first, and a stop that drops what may
// be dropped but finishes what must be finished.
#include "online/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace cineshelf {
namespace {

class TaskQueueTest : public testing::Test {
  protected:
    // A task that records its name and whether it saw the stop.
    TaskQueue::Task Record(const std::string& name) {
        return [this, name](std::stop_token stop) {
            std::lock_guard lock(mutex);
            ran.push_back(name + (stop.stop_requested() ? "(stopped)" : ""));
        };
    }
    // A task that holds the worker until released, so that others queue up behind it.
    TaskQueue::Task Gate() {
        return [this](std::stop_token stop) {
            started.set_value();
            while (!open.load() && !stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
    }

    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> started;
    std::atomic<bool> open{false};
};

TEST_F(TaskQueueTest, RunsInOrderWithUrgentTasksFirst) {
    TaskQueue queue;
    queue.Add(Gate());
    started.get_future().wait();
    queue.Add(Record("poster 1"));
    queue.Add(Record("poster 2"));
    queue.Add(Record("save"), true);
    open = true;
    for (int i = 0; i < 2000; ++i) {
        {
            std::lock_guard lock(mutex);
            if (ran.size() == 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"save", "poster 1", "poster 2"}));
}

TEST_F(TaskQueueTest, StopDropsWaitingTasksButFinishesKeptOnes) {
    {
        TaskQueue queue;
        queue.Add(Gate());
        started.get_future().wait();
        queue.Add(Record("poster"));
        queue.Add(Record("save"), true, true);
        queue.Add(Record("another poster"));
        queue.Stop();  // the gate sees the stop; the kept save runs, told of the stop
        std::lock_guard lock(mutex);
        EXPECT_EQ(ran, (std::vector<std::string>{"save(stopped)"}));
    }
    // Destroying a stopped queue is fine, and so is one that never got a task.
    TaskQueue idle;
}

}  // namespace
}  // namespace cineshelf
