#include "platform/ui_thread_hand_over.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/poll_until.h"
#include "support/wait_until.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;

// Processes UI events until `done` holds, at most the wait limit.
template <typename Done>
bool RunUiUntil(Done done) {
    return test::WaitUntil(done);
}

TEST(UiThreadHandOverTest, CloseReleasesAWorkerWaitingForTheUiThread) {
    UiThreadHandOver handOver;
    std::atomic<bool> calling{false};
    std::atomic<int> runs{0};
    auto worker = std::async(std::launch::async, [&] {
        handOver.Post([&] { ++runs; });
        calling = true;
        return handOver.SendFor<int>(
            [&] {
                ++runs;
                return 7;
            },
            -1);
    });
    ASSERT_TRUE(test::PollUntil([&] { return calling.load(); }));
    EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);  // blocked on the UI

    // The UI thread shuts down: it closes the hand-over and joins the worker, without
    // processing events in between. A plain blocking queued call would deadlock here.
    handOver.Close();
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(worker.get(), -1);  // the default answer

    // Nothing runs afterwards, not even what was queued before the close.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST(UiThreadHandOverTest, CallsMadeOnTheUiThreadRunAtOnce) {
    UiThreadHandOver handOver;
    bool posted = false;
    handOver.Post([&] { posted = true; });
    EXPECT_TRUE(posted);  // no event processing in between
    bool sent = false;
    EXPECT_TRUE(handOver.Send([&] { sent = true; }));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(handOver.IsUiThread());
}

TEST(UiThreadHandOverTest, NothingIsDeliveredAfterClose) {
    UiThreadHandOver handOver;
    handOver.Close();
    EXPECT_TRUE(handOver.IsClosed());

    int runs = 0;
    EXPECT_FALSE(handOver.Send([&] { ++runs; }));  // on the UI thread
    handOver.Post([&] { ++runs; });
    auto fromWorker = std::async(std::launch::async, [&] {
        handOver.Post([&] { ++runs; });
        return handOver.Send([&] { ++runs; });
    });
    ASSERT_EQ(fromWorker.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(fromWorker.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(handOver.SendFor<int>([] { return 7; }, -1), -1);
}

TEST(UiThreadHandOverTest, ManyWorkersAndACloseInTheMiddleNeverHang) {
    auto handOver = std::make_unique<UiThreadHandOver>();
    std::atomic<int> delivered{0};
    std::atomic<int> refused{0};
    std::vector<std::future<void>> workers;
    for (int w = 0; w < 4; ++w) {
        workers.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < 2000; ++i) {
                handOver->Post([&] { ++delivered; });
                if (handOver->Send([&] { ++delivered; })) continue;
                ++refused;
            }
        }));
    }
    // Serve the workers for a while, then close while they are still calling.
    RunUiUntil([&] { return delivered > 500; });
    handOver->Close();
    for (auto& worker : workers) ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    const int afterClose = delivered;
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, afterClose);  // the queued rest is dropped
    EXPECT_GT(refused, 0);
    handOver.reset();  // destroying it with dropped calls still queued is safe
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace cineshelf
