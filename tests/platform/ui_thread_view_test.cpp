#include "platform/ui_thread_view.h"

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
#include "support/recording_view.h"
#include "support/wait_until.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;

// A RecordingView that also notes whether every call came on the UI thread.
class UiCheckingView : public test::RecordingView {
  public:
    void AppendItem(int group, const WallItem& data) override {
        Check();
        RecordingView::AppendItem(group, data);
    }
    int Count(int group) override {
        Check();
        ++countCalls;
        return RecordingView::Count(group);
    }
    void SelectItem(int group, int index) override {
        Check();
        RecordingView::SelectItem(group, index);
    }
    void SetBarText(const std::string& text) override {
        Check();
        RecordingView::SetBarText(text);
    }
    void DeleteAllItems(int group) override {
        Check();
        RecordingView::DeleteAllItems(group);
    }
    void ClearDetailPanel() override {
        Check();
        RecordingView::ClearDetailPanel();
    }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        Check();
        RecordingView::ShowNotice(text, caption);
    }

    // The calls of the library watcher.
    void AppendItemOnce(int group, const WallItem& data) override {
        Check();
        log.push_back("append once " + data.path);
        RecordingView::AppendItemOnce(group, data);
    }
    void RemoveItemsOf(const std::string& path) override {
        Check();
        log.push_back("remove " + path);
    }
    void MoveItemsOf(const std::string& from, const std::string& to,
                     const std::string& thumbnail) override {
        Check();
        log.push_back("move " + from + " " + to + " " + thumbnail);
    }
    void RefreshItemsOf(const std::string& path, const std::string& thumbnail) override {
        Check();
        log.push_back("refresh " + path + " " + thumbnail);
    }

    std::atomic<int> offUiThreadCalls{0};
    std::atomic<int> countCalls{0};

  private:
    void Check() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offUiThreadCalls;
    }
};

WallItem Item(const std::string& title) { return {"/films/" + title + ".mkv", title, "", "", ""}; }

// Every kind of call, as a scan worker makes them.
void ScanScript(LibraryView& view, std::vector<int>& counts) {
    view.SetBarText("正在扫描，请耐心等待");
    for (int i = 0; i < 200; ++i) {
        view.AppendItem(kLibraryGroup, Item("film" + std::to_string(i)));
        if (i % 50 == 0) counts.push_back(view.Count(kLibraryGroup));
    }
    view.AppendItem(kSearchGroup, Item("hit"));
    view.DeleteAllItems(kSearchGroup);
    view.ExpandGroup(kLibraryGroup, true);
    counts.push_back(view.Count(kLibraryGroup));
    view.SelectItem(kLibraryGroup, 199);
    view.ClearDetailPanel();
    view.ShowNotice("已经有线程正在扫描", "提示");
    view.SetBarText("扫描完毕");
    counts.push_back(view.Count(kSearchGroup));
}

// Processes UI events until `done` holds, at most 20 s: the scan script makes many calls.
template <typename Done>
bool RunUiUntil(Done done) {
    return test::WaitUntil(done, std::chrono::seconds(20));
}

TEST(UiThreadLibraryViewTest, WorkerCallsArriveOnTheUiThreadInOrder) {
    test::RecordingView direct;
    std::vector<int> directCounts;
    ScanScript(direct, directCounts);

    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadLibraryView view(target, handOver);
    std::vector<int> handedCounts;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        ScanScript(view, handedCounts);
        finished = true;
    });
    ASSERT_TRUE(RunUiUntil([&] { return finished.load(); }));
    worker.join();
    QCoreApplication::processEvents();  // the calls queued after the last Count

    EXPECT_EQ(target.offUiThreadCalls, 0);
    EXPECT_EQ(target.log, direct.log);
    EXPECT_EQ(handedCounts, directCounts);  // each Count saw every append made before it
    EXPECT_EQ(target.notices, direct.notices);
    EXPECT_TRUE(target.expanded[kLibraryGroup]);
    EXPECT_EQ(target.Titles(kLibraryGroup).size(), 200u);
}

TEST(UiThreadLibraryViewTest, TheWatchersCallsArriveOnTheUiThreadInOrder) {
    const auto script = [](LibraryView& view) {
        view.AppendItemOnce(kLibraryGroup, Item("new"));
        view.UpdateItemTexts("/films/new.mkv", "新标题", "2001-01-01");
        view.RefreshItemsOf("/films/new.mkv", "/thumbs/new.jpg");
        view.MoveItemsOf("/films/new.mkv", "/films/moved.mkv", "/thumbs/moved.jpg");
        view.RemoveItemsOf("/films/moved.mkv");
        view.SetBarText("媒体库有变化");
    };
    UiCheckingView direct;
    script(direct);

    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadLibraryView view(target, handOver);
    std::thread worker([&] { script(view); });
    worker.join();
    ASSERT_TRUE(RunUiUntil([&] { return target.log.size() == direct.log.size(); }));
    EXPECT_EQ(target.offUiThreadCalls, 0);
    EXPECT_EQ(target.log, direct.log);
}

TEST(UiThreadLibraryViewTest, CallsMadeOnTheUiThreadRunAtOnce) {
    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadLibraryView view(target, handOver);

    view.AppendItem(kLibraryGroup, Item("a"));
    view.SetBarText("text");
    // No event processing in between: the calls ran directly, and Count does not wait for
    // the UI thread (which is this one).
    EXPECT_EQ(target.Titles(kLibraryGroup), std::vector<std::string>{"a"});
    EXPECT_EQ(target.LastBarText(), "text");
    EXPECT_EQ(view.Count(kLibraryGroup), 1);

    bool ran = false;
    EXPECT_TRUE(handOver.Send([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(handOver.IsUiThread());
}

TEST(UiThreadLibraryViewTest, CountWaitsForTheUiThreadsAnswer) {
    UiCheckingView target;
    target.groups[kLibraryGroup] = {Item("x"), Item("y"), Item("z")};
    UiThreadHandOver handOver;
    UiThreadLibraryView view(target, handOver);

    auto count = std::async(std::launch::async, [&] { return view.Count(kLibraryGroup); });
    // Without the UI thread's event loop the answer cannot come.
    EXPECT_EQ(count.wait_for(100ms), std::future_status::timeout);
    ASSERT_TRUE(RunUiUntil([&] { return count.wait_for(0ms) == std::future_status::ready; }));
    EXPECT_EQ(count.get(), 3);
    EXPECT_EQ(target.offUiThreadCalls, 0);
}

TEST(UiThreadHandOverTest, CloseReleasesAWorkerWaitingForTheUiThread) {
    UiCheckingView target;
    target.groups[kLibraryGroup] = {Item("x")};
    UiThreadHandOver handOver;
    UiThreadLibraryView view(target, handOver);

    std::atomic<bool> calling{false};
    auto worker = std::async(std::launch::async, [&] {
        view.AppendItem(kLibraryGroup, Item("queued before close"));
        calling = true;
        return view.Count(kLibraryGroup);
    });
    ASSERT_TRUE(test::PollUntil([&] { return calling.load(); }));
    EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);  // blocked on the UI

    // The UI thread shuts down: it closes the hand-over and joins the worker, without
    // processing events in between. A plain blocking queued call would deadlock here.
    handOver.Close();
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(worker.get(), 0);  // the default answer

    // Nothing reaches the view afterwards, not even what was queued before the close.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.countCalls, 0);
    EXPECT_EQ(target.Titles(kLibraryGroup), std::vector<std::string>{"x"});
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
