// Tasks in order, urgent ones first, at most so many at once, and a stop that drops what may
// be dropped but finishes what must be finished.
#include "library/task_queue.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include "library/executor.h"

namespace cineshelf {
namespace {

class TaskQueueTest : public testing::Test {
  protected:
    // A task that records its name and whether it saw the stop.
    TaskQueue::Task Record(const std::string& name) {
        return [this, name](std::stop_token stop) {
            std::lock_guard lock(mutex);
            ran.push_back(name + (stop.stop_requested() ? "(stopped)" : ""));
            if (ran.size() == expected) allRan.set_value();
        };
    }
    // A task that holds its runner until opened or stopped, so that others queue up behind it.
    TaskQueue::Task Gate() {
        return [this](std::stop_token stop) {
            started.set_value();
            std::unique_lock lock(mutex);
            std::condition_variable_any wake;
            std::stop_callback onStop(stop, [&] { wake.notify_all(); });
            gateWake = &wake;
            wake.wait(lock, stop, [this] { return open; });
            gateWake = nullptr;
        };
    }
    void OpenGate() {
        std::lock_guard lock(mutex);
        open = true;
        if (gateWake) gateWake->notify_all();
    }

    std::mutex mutex;
    std::vector<std::string> ran;
    std::size_t expected = 0;
    std::promise<void> allRan;
    std::promise<void> started;
    bool open = false;
    std::condition_variable_any* gateWake = nullptr;
};

TEST_F(TaskQueueTest, RunsInOrderWithUrgentTasksFirst) {
    TaskQueue queue;
    queue.Add(Gate());
    started.get_future().wait();
    expected = 3;
    queue.Add(Record("poster 1"));
    queue.Add(Record("poster 2"));
    queue.Add(Record("save"), true);
    OpenGate();
    allRan.get_future().wait();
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
        queue.Add(Record("after the stop"));
        std::lock_guard lock(mutex);
        EXPECT_EQ(ran, (std::vector<std::string>{"save(stopped)"}));
    }
    // Destroying a stopped queue is fine, and so is one that never got a task.
    TaskQueue idle;
}

TEST(TaskQueueParallelTest, RunsAsManyAtOnceAsAllowedAndNoMore) {
    // Three tasks that can only end together: a queue allowing three runs them side by side,
    // on an executor whose other tasks are not held up by them.
    Executor executor;
    TaskQueue queue(executor, 3);
    std::latch together(3);
    std::promise<void> done;
    std::atomic<int> left{4};
    for (int i = 0; i < 3; ++i) {
        queue.Add([&](std::stop_token) {
            together.arrive_and_wait();
            if (--left == 0) done.set_value();
        });
    }
    // A fourth waits for a free runner and still runs.
    queue.Add([&](std::stop_token) {
        if (--left == 0) done.set_value();
    });
    done.get_future().wait();
    queue.Stop();
    EXPECT_LE(executor.ThreadCount(), 3U);
}

}  // namespace
}  // namespace cineshelf
