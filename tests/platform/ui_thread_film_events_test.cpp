/*
 * Checks that UiThreadFilmEvents hands each event a ShownFilms raises to a view on the UI thread,
 * in the order it was raised. Each threaded test first plays a script straight into a
 * RecordingView's own ShownFilms to get the reference log. It then plays the same script from a
 * std::thread through UiThreadHandOver and UiThreadFilmEvents into a UiCheckingView and compares
 * the two logs. Counts are read from ShownFilms on the worker, so they never wait for the UI
 * thread. Further tests cover calls made on the UI thread itself and a closed hand-over.
 */
#include "platform/ui_thread_film_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "scan/shown_films.h"
#include "support/recording_view.h"
#include "support/wait_until.h"

namespace cineshelf {
namespace {

// A RecordingView that also notes whether every event came on the UI thread.
class UiCheckingView : public test::RecordingView {
  public:
    void FilmAdded(int group, const WallItem& film, FilmArrival arrival) override {
        Check();
        RecordingView::FilmAdded(group, film, arrival);
    }
    void GroupEmptied(int group) override {
        Check();
        RecordingView::GroupEmptied(group);
    }
    void CurrentFilmChosen(int group, int index) override {
        Check();
        RecordingView::CurrentFilmChosen(group, index);
    }
    void CurrentFilmCleared() override {
        Check();
        RecordingView::CurrentFilmCleared();
    }
    void StatusChanged(const std::string& text) override {
        Check();
        RecordingView::StatusChanged(text);
    }
    void Notice(const std::string& text, const std::string& caption) override {
        Check();
        RecordingView::Notice(text, caption);
    }
    void FilmChanged(const std::string& path, const std::string& title,
                     const std::string& date) override {
        Check();
        RecordingView::FilmChanged(path, title, date);
    }
    void FilmRemoved(const std::string& path) override {
        Check();
        RecordingView::FilmRemoved(path);
    }
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override {
        Check();
        RecordingView::FilmMoved(from, to, thumbnail);
    }
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override {
        Check();
        RecordingView::FilmRefreshed(path, thumbnail);
    }

    // Check increments this from whatever thread a view method runs on, hence atomic; the threaded
    // tests expect it to stay 0.
    std::atomic<int> offUiThreadCalls{0};

  private:
    void Check() {
        // The thread that owns the application object is the UI thread here, so any event
        // delivered on another thread is counted instead of stopping the test.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offUiThreadCalls;
    }
};

// Builds a film whose path is /films/<title>.mkv; for example, Item("new") gives /films/new.mkv,
// the path WatchScript later changes, moves and removes. The other three fields stay empty.
WallItem Item(const std::string& title) { return {"/films/" + title + ".mkv", title, "", "", ""}; }

// Every kind of change and news, as a scan worker makes them, with the counts it reads.
void ScanScript(ShownFilms& shown, std::vector<int>& counts) {
    shown.SetStatus("正在扫描，请耐心等待");
    // With i % 50 == 0, the count is read after adds 0, 50, 100 and 150, which gives 1, 51, 101
    // and 151; the later reads give 200 for the library and 0 for the emptied search group.
    for (int i = 0; i < 200; ++i) {
        shown.Add(kLibraryGroup, Item("film" + std::to_string(i)), FilmArrival::kImported);
        if (i % 50 == 0) counts.push_back(shown.Count(kLibraryGroup));
    }
    // The search group gets one film and is emptied at once, so the final count of that group
    // reads 0.
    shown.Add(kSearchGroup, Item("hit"), FilmArrival::kListed);
    shown.Empty(kSearchGroup);
    shown.Show(kLibraryGroup, true);
    counts.push_back(shown.Count(kLibraryGroup));
    shown.ChooseCurrent(kLibraryGroup, 199);
    shown.ClearCurrent();
    shown.Notify("已经有线程正在扫描", "提示");
    shown.SetStatus("扫描完毕");
    counts.push_back(shown.Count(kSearchGroup));
}

// The watcher's changes: a film arrives (twice: it is listed once), changes, moves, leaves.
void WatchScript(ShownFilms& shown) {
    // The same item is added twice, yet the expected log in the second test holds a single append
    // line for it.
    shown.Add(kLibraryGroup, Item("new"), FilmArrival::kWatched);
    shown.Add(kLibraryGroup, Item("new"), FilmArrival::kWatched);
    shown.Change("/films/new.mkv", "新标题", "2001-01-01");
    shown.Refresh("/films/new.mkv", "/thumbs/new.jpg");
    shown.Move("/films/new.mkv", "/films/moved.mkv", "/thumbs/moved.jpg");
    shown.Remove("/films/moved.mkv");
    shown.SetStatus("媒体库有变化");
}

// Passes `done` to test::WaitUntil with its default limit and returns whether it held.
template <typename Done>
bool RunUiUntil(Done done) {
    return test::WaitUntil(done);
}

TEST(UiThreadFilmEventsTest, AWorkersEventsArriveOnTheUiThreadInOrder) {
    test::RecordingView direct;
    std::vector<int> directCounts;
    ScanScript(direct.shown, directCounts);

    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadFilmEvents events(target, handOver);
    ShownFilms shown(events);
    std::vector<int> handedCounts;
    // The worker is joined before the UI thread handles any events, so every event it raised is
    // still queued and arrives only inside RunUiUntil.
    std::thread worker([&] { ScanScript(shown, handedCounts); });
    worker.join();
    ASSERT_TRUE(RunUiUntil([&] { return target.LogSize() == direct.LogSize(); }));
    // Equal log sizes mean the last expected event has arrived; one more round lets any surplus
    // event show up in the log comparison.
    QCoreApplication::processEvents();

    EXPECT_EQ(target.offUiThreadCalls, 0);
    EXPECT_EQ(target.Log(), direct.Log());
    // The counts are the library's own, never waiting for the UI thread.
    EXPECT_EQ(handedCounts, (std::vector<int>{1, 51, 101, 151, 200, 0}));
    EXPECT_EQ(handedCounts, directCounts);
    EXPECT_EQ(target.Notices(), direct.Notices());
    EXPECT_TRUE(target.Expanded(kLibraryGroup));
    EXPECT_EQ(target.Titles(kLibraryGroup).size(), 200u);
}

TEST(UiThreadFilmEventsTest, TheWatchersEventsArriveOnTheUiThreadInOrder) {
    test::RecordingView direct;
    WatchScript(direct.shown);
    EXPECT_EQ(direct.Log(),
              (std::vector<std::string>{"append 0 new", "update /films/new.mkv 新标题 2001-01-01",
                                        "refresh /films/new.mkv /thumbs/new.jpg",
                                        "move /films/new.mkv /films/moved.mkv",
                                        "remove /films/moved.mkv", "bar 媒体库有变化"}));
    // The add, change, move and remove leave the library empty, so the count ends at 0 although it
    // reached 1.
    EXPECT_EQ(direct.shown.Count(kLibraryGroup), 0);

    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadFilmEvents events(target, handOver);
    ShownFilms shown(events);
    std::thread worker([&] { WatchScript(shown); });
    worker.join();
    ASSERT_TRUE(RunUiUntil([&] { return target.LogSize() == direct.LogSize(); }));
    EXPECT_EQ(target.offUiThreadCalls, 0);
    EXPECT_EQ(target.Log(), direct.Log());
}

TEST(UiThreadFilmEventsTest, EventsOfTheUiThreadArriveAtOnce) {
    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadFilmEvents events(target, handOver);
    ShownFilms shown(events);

    // On the UI thread the events reach the view directly, so the add and the status are visible
    // without any event processing.
    shown.Add(kLibraryGroup, Item("a"), FilmArrival::kListed);
    shown.SetStatus("text");
    // No event processing in between.
    EXPECT_EQ(target.Titles(kLibraryGroup), std::vector<std::string>{"a"});
    EXPECT_EQ(target.LastBarText(), "text");
}

TEST(UiThreadFilmEventsTest, NothingArrivesAfterTheHandOverCloses) {
    UiCheckingView target;
    UiThreadHandOver handOver;
    UiThreadFilmEvents events(target, handOver);
    ShownFilms shown(events);
    std::thread worker([&] { shown.Add(kLibraryGroup, Item("queued"), FilmArrival::kImported); });
    worker.join();
    // Close comes before any event processing, so the add queued by the worker is dropped and the
    // log stays empty.
    handOver.Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.Log().empty());
    EXPECT_EQ(shown.Count(kLibraryGroup), 1);  // the library's own count stands
}

}  // namespace
}  // namespace cineshelf
