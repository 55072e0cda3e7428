// The program's thread pool: tasks never wait for each other, a job's handle stops and waits
// like a thread's, and a parallel loop visits each index once with the concurrency asked for.
#include "library/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <vector>

namespace cineshelf {
namespace {

TEST(ExecutorTest, ATaskWaitingForAnotherNeverHoldsItUp) {
    // More tasks than cores, each waiting for all the others: only a pool that gives every
    // task a thread finishes.
    Executor executor;
    const unsigned tasks = Executor::Cores() + 3;
    std::latch all(tasks);
    std::vector<Job> jobs;
    for (unsigned i = 0; i < tasks; ++i) {
        jobs.push_back(executor.Start([&](std::stop_token) { all.arrive_and_wait(); }));
    }
    for (auto& job : jobs) job.Wait();
    for (const auto& job : jobs) EXPECT_TRUE(job.Done());
}

TEST(ExecutorTest, ThreadsAreReusedOnceTheirTaskIsDone) {
    Executor executor;
    for (int round = 0; round < 20; ++round) {
        executor.Start([](std::stop_token) {}).Wait();
    }
    // A thread may still be on its way back when the next task comes, but far fewer threads
    // than tasks are made.
    EXPECT_LT(executor.ThreadCount(), 20U);
}

TEST(ExecutorTest, DestroyingAJobStopsItAndWaits) {
    Executor executor;
    std::promise<void> running;
    std::atomic<bool> sawStop{false};
    {
        Job job = executor.Start([&](std::stop_token stop) {
            running.set_value();
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            wake.wait(lock, stop, [] { return false; });
            sawStop = stop.stop_requested();
        });
        running.get_future().wait();
        EXPECT_FALSE(job.Done());
    }
    EXPECT_TRUE(sawStop);
}

TEST(ExecutorTest, ReplacingAJobStopsAndWaitsForTheOldOne) {
    Executor executor;
    std::atomic<int> stopped{0};
    const auto waitForStop = [&](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, stop, [] { return false; });
        ++stopped;
    };
    Job job = executor.Start(waitForStop);
    job = executor.Start(waitForStop);
    EXPECT_EQ(stopped, 1);
    job = Job();
    EXPECT_EQ(stopped, 2);
    EXPECT_TRUE(job.Done());
}

struct ParallelCase {
    std::size_t count;
    unsigned most;
};

class ParallelForTest : public testing::TestWithParam<ParallelCase> {};

TEST_P(ParallelForTest, VisitsEveryIndexOnceWithinTheConcurrencyAsked) {
    const auto [count, most] = GetParam();
    Executor executor;
    std::vector<std::atomic<int>> visits(count);
    std::atomic<unsigned> running{0};
    std::atomic<unsigned> mostSeen{0};
    executor.ParallelFor(count, most, [&](std::size_t i) {
        const unsigned now = ++running;
        unsigned seen = mostSeen;
        while (now > seen && !mostSeen.compare_exchange_weak(seen, now)) {
        }
        ++visits[i];
        --running;
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(visits[i], 1) << i;
    const unsigned limit = most == 0 ? Executor::Cores() : most;
    EXPECT_LE(mostSeen, limit);
    EXPECT_LE(executor.ThreadCount() + 1, std::max<std::size_t>(limit, 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, ParallelForTest,
                         testing::Values(ParallelCase{0, 4}, ParallelCase{1, 4}, ParallelCase{3, 8},
                                         ParallelCase{1000, 3}, ParallelCase{257, 0},
                                         ParallelCase{50, 1}));

TEST(ParallelForErrorTest, TheFirstErrorReachesTheCallerAfterEveryCallReturned) {
    Executor executor;
    std::atomic<int> running{0};
    EXPECT_THROW(executor.ParallelFor(500, 4,
                                      [&](std::size_t i) {
                                          ++running;
                                          if (i == 7) {
                                              --running;
                                              throw std::runtime_error("bad poster");
                                          }
                                          --running;
                                      }),
                 std::runtime_error);
    EXPECT_EQ(running, 0);
}

}  // namespace
}  // namespace cineshelf
