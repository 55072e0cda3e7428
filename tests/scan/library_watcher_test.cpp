#include "scan/library_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "scan/change_queue.h"
#include "scan/folder_walk.h"
#include "support/library_fixture.h"
#include "support/poll_until.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PollUntil;
using test::ReadFile;
using test::WriteFile;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAre;
using Clock = std::chrono::steady_clock;

// How soon the watcher takes a change in, at most: its delays are a fraction of a second,
// and this bound leaves room for a loaded machine.
constexpr auto kPromptly = 10s;

std::string Nfo(const std::string& title, const std::string& date) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>" + title +
           "</title><premiered>" + date + "</premiered></movie>\n";
}

// The wall as the watcher changes it, with a log of its own calls.
class WatchView : public test::RecordingView {
  public:
    // Also notes the added film's path: a test finds the round that stored a film by it.
    void FilmAdded(int group, const WallItem& film, FilmArrival arrival) override {
        RecordingView::FilmAdded(group, film, arrival);
        std::lock_guard lock(mutex_);
        records_.log.push_back("added " + film.path);
    }
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> paths;
        for (const auto& item : records_.groups[kLibraryGroup]) paths.push_back(item.path);
        return paths;
    }
    // The film's item as the wall shows it now (a copy), if it is there.
    std::optional<WallItem> Item(const std::string& path) {
        std::lock_guard lock(mutex_);
        for (const auto& item : records_.groups[kLibraryGroup]) {
            if (item.path == path) return item;
        }
        return std::nullopt;
    }
    int BarTextCount(const std::string& text) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(
            std::count(records_.barTexts.begin(), records_.barTexts.end(), text));
    }
    bool Logged(const std::string& line) {
        std::lock_guard lock(mutex_);
        return std::find(records_.log.begin(), records_.log.end(), line) != records_.log.end();
    }
    // Whether `line` was logged and a status text followed it: the watcher's round that
    // logged it is over.
    bool LoggedAndReported(const std::string& line) {
        std::lock_guard lock(mutex_);
        const auto& log = records_.log;
        const auto found = std::find(log.begin(), log.end(), line);
        return std::find_if(found, log.end(), [](const std::string& later) {
                   return later.starts_with("bar ");
               }) != log.end();
    }
};

class RecordingListener : public WatchListener {
  public:
    void VideoAdded(const std::string& path) override { Add("新增 " + path); }
    void VideoUpdated(const std::string& path) override { Add("更新 " + path); }
    void VideoMoved(const std::string& from, const std::string& to) override {
        Add("移动 " + from + " " + to);
    }
    void VideoRemoved(const std::string& path) override { Add("移除 " + path); }

    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int CountStartingWith(const std::string& word) {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const auto& l) { return l.starts_with(word); }));
    }

  private:
    void Add(std::string line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The thumbnail unit decodes images with Qt, which the core tests do not link: a thumbnail
// here is a byte copy of its poster, so a test can tell which poster it was made from.
ThumbnailResult CopyPoster(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (source.empty() || !fs::is_regular_file(source, error)) return ThumbnailResult::kNoSource;
    if (fs::exists(target, error)) return ThumbnailResult::kTargetExists;
    fs::create_directories(target.parent_path(), error);
    return fs::copy_file(source, target, error) ? ThumbnailResult::kMade
                                                : ThumbnailResult::kWriteFailed;
}

WatchOptions FastOptions() {
    WatchOptions options;
    options.settleTime = 300ms;
    options.removalDelay = 300ms;
    options.sidecarDelay = 100ms;
    return options;
}

class LibraryWatcherTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(library);
        fs::create_directories(outside);
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, library.string());
        WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "sample");
        LoadSettings();
        store.Create();
    }
    void TearDown() override {
        if (watcher) watcher->Stop();
        store.Close();
    }

    void StartWatcher(WatchOptions options = FastOptions()) {
        options.rules = LibraryRules::From(GetSettings());
        watcher =
            std::make_unique<LibraryWatcher>(store, view.shown, CopyPoster, std::move(options));
        watcher->SetListener(&listener);
        ASSERT_TRUE(watcher->Start());
        ASSERT_TRUE(PollUntil([&] { return watcher->IsReady(); }));
    }

    std::string Video(const std::string& relative, const std::string& bytes = "video") {
        WriteFile(library / relative, bytes);
        return (library / relative).string();
    }

    // A video written into the library and waited for until the watcher has stored it.
    // Writes a video and waits until the watcher's round that imports it is over (the row is
    // stored before the thumbnail is made and the wall told).
    std::string ImportedVideo(const std::string& relative) {
        const std::string path = Video(relative);
        EXPECT_TRUE(PollUntil([&] { return store.HasItem(path); })) << path << " not imported";
        EXPECT_TRUE(Reported("新增 " + path)) << path << ": its round never ended";
        return path;
    }

    int StoredCount() { return static_cast<int>(store.Search({}).paths.size()); }

    // Writes a video into `folder` and waits until the watcher's round that stores it is
    // over. The watcher works off what is due in time order, and the video settles no sooner
    // than the changes made before it are due: their rounds are over too. A test shows that
    // something did NOT happen by looking after this.
    std::string PassMarker(const fs::path& folder) {
        const std::string marker =
            (folder / ("Marker " + std::to_string(++markers) + ".mkv")).string();
        WriteFile(marker, "marker");
        EXPECT_TRUE(PollUntil([&] { return view.LoggedAndReported("added " + marker); }))
            << marker << ": its round never ended";
        return marker;
    }

    // Whether the watcher has reported `line` (polled: its round may still be running).
    bool Reported(const std::string& line) {
        return PollUntil([&] {
            const auto lines = listener.Lines();
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    test::TempHome home;
    fs::path library = home.path() / "films";
    fs::path outside = home.path() / "elsewhere";
    VideoDatabase store;
    WatchView view;
    RecordingListener listener;
    std::unique_ptr<LibraryWatcher> watcher;
    int markers = 0;
};

TEST_F(LibraryWatcherTest, VideoCopiedInSlowlyIsImportedOnceAfterItSettles) {
    WatchOptions options = FastOptions();
    options.settleTime = 2s;
    StartWatcher(options);

    // Written in pieces over 2.5 s into a folder made after the watch began.
    const fs::path video = library / "Slow" / "Slow.mkv";
    fs::create_directories(video.parent_path());
    {
        std::ofstream out(video, std::ios::binary);
        for (int piece = 0; piece < 6; ++piece) {
            out << std::string(64 * 1024, static_cast<char>('a' + piece)) << std::flush;
            std::this_thread::sleep_for(500ms);
            EXPECT_FALSE(store.HasItem(video.string())) << "imported half-way, piece " << piece;
        }
    }
    const auto lastWrite = Clock::now();
    ASSERT_TRUE(PollUntil([&] { return store.HasItem(video.string()); }));
    const auto delay = Clock::now() - lastWrite;
    RecordProperty(
        "last_write_to_store_ms",
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()));
    EXPECT_GE(delay, 1900ms);
    EXPECT_LT(delay, options.settleTime + kPromptly);
    EXPECT_EQ(store.GetItem(video.string(), FilmColumn::kName), "Slow");

    // The pieces and the close bring no second item, nor an update: a video written later
    // has its round after whatever they left due.
    const std::string marker = PassMarker(library);
    EXPECT_THAT(view.Paths(), UnorderedElementsAre(video.string(), marker));
    EXPECT_THAT(listener.Lines(), ElementsAre("新增 " + video.string(), "新增 " + marker));
    EXPECT_EQ(view.LastBarText(), WatchSummaryText(1, 0, 0, 0));
}

struct MoveCase {
    const char* name;
    const char* video;     // where the film is imported
    const char* moveFrom;  // what is renamed (the video or a folder)
    const char* moveTo;
    const char* movedVideo;     // where the film is then
    bool writtenFirst = false;  // the video written to just before the move (a tag editor)
};

TEST_F(LibraryWatcherTest, MovedOrRenamedVideosKeepTheirRowTitleAndCacheNames) {
    StartWatcher();
    fs::create_directories(library / "Sci-Fi");
    const MoveCase cases[] = {
        {"renamed beside itself", "A/Alien.mkv", "A/Alien.mkv", "A/Alien (1979).mkv",
         "A/Alien (1979).mkv"},
        {"moved into another folder", "Heat.mkv", "Heat.mkv", "Sci-Fi/Heat.mkv", "Sci-Fi/Heat.mkv"},
        {"its folder renamed", "B/Brazil/Brazil.mp4", "B/Brazil", "B/Brazil (1985)",
         "B/Brazil (1985)/Brazil.mp4"},
        {"its folder moved deeper", "C/Clue.mkv", "C", "Sci-Fi/C", "Sci-Fi/C/Clue.mkv"},
        {"written to, then renamed", "D/Dune.mkv", "D/Dune.mkv", "D/Dune (1984).mkv",
         "D/Dune (1984).mkv", true},
    };
    int films = 0;
    for (const MoveCase& move : cases) {
        SCOPED_TRACE(move.name);
        const std::string before = ImportedVideo(move.video);
        ASSERT_TRUE(Reported("新增 " + before)) << "the import's round is over";
        ++films;
        const std::string title = std::string("我的标题 ") + move.name;
        store.UpdateItem(before, FilmColumn::kName, title);
        WriteFile(ThumbnailCachePath(before), "thumbnail");
        WriteFile(NfoCachePath(before), Nfo("缓存", "2001-01-01"));

        if (move.writtenFirst) WriteFile(before, "video with new tags");
        fs::rename(library / move.moveFrom, library / move.moveTo);
        const std::string after = (library / move.movedVideo).string();
        ASSERT_TRUE(PollUntil([&] { return store.HasItem(after) && !store.HasItem(before); }));
        ASSERT_TRUE(Reported("移动 " + before + " " + after)) << "the move's round is over";

        EXPECT_EQ(store.GetItem(after, FilmColumn::kName), title);
        EXPECT_EQ(StoredCount(), films) << "a duplicate or a lost row";
        EXPECT_EQ(ReadFile(ThumbnailCachePath(after)), "thumbnail");
        EXPECT_FALSE(fs::exists(ThumbnailCachePath(before)));
        EXPECT_TRUE(fs::exists(NfoCachePath(after)));
        const auto item = view.Item(after);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->thumbnail, ThumbnailCachePath(after).string());
    }
    EXPECT_EQ(static_cast<int>(view.Paths().size()), films);
}

TEST_F(LibraryWatcherTest, AVideoMovedOverAnotherStoredOneKeepsItsOwnRowAndNoneOfTheOthers) {
    StartWatcher();
    const std::string mine = ImportedVideo("Mine.mkv");
    const std::string theirs = ImportedVideo("Theirs.mkv");
    store.UpdateItem(mine, FilmColumn::kName, "我的标题");
    WriteFile(ThumbnailCachePath(theirs), "their thumbnail");
    WriteFile(NfoCachePath(theirs), Nfo("他们的", "1990-01-01"));

    fs::rename(mine, theirs);
    // The row moves first; the cached copies and the wall follow before the line.
    ASSERT_TRUE(Reported("移动 " + mine + " " + theirs));
    EXPECT_FALSE(store.HasItem(mine));
    EXPECT_EQ(store.GetItem(theirs, FilmColumn::kName), "我的标题");
    EXPECT_EQ(StoredCount(), 1);
    EXPECT_FALSE(fs::exists(ThumbnailCachePath(theirs))) << "the other film's picture";
    EXPECT_FALSE(fs::exists(NfoCachePath(theirs))) << "the other film's NFO";
    EXPECT_TRUE(PollUntil([&] { return view.Paths() == std::vector<std::string>{theirs}; }));
}

TEST_F(LibraryWatcherTest, NfoRewrittenByAnotherProgramChangesTheStoredTitle) {
    StartWatcher();
    struct Case {
        const char* name;
        bool replacedByRename;  // written beside and renamed over it, as editors save
    };
    for (const Case& rewrite : {Case{"written in place", false}, Case{"replaced", true}}) {
        SCOPED_TRACE(rewrite.name);
        const std::string folder = std::string("Nfo ") + rewrite.name;
        WriteFile(library / folder / "Film.nfo", Nfo("旧标题", "1999-01-01"));
        const std::string video = ImportedVideo(folder + "/Film.mkv");
        ASSERT_EQ(store.GetItem(video, FilmColumn::kName), "旧标题");
        // The import's round ends (its wall item and its line) before the other program
        // writes: an edit landing inside that round is taken in with the import itself.
        ASSERT_TRUE(Reported("新增 " + video));
        // File times move in clock ticks of a few milliseconds: an edit in the very tick of
        // the import would look as old as the library's copy, which is dated back instead.
        const fs::path copy = NfoCachePath(video);
        fs::last_write_time(copy, fs::last_write_time(copy) - 1h);

        const auto written = Clock::now();
        if (rewrite.replacedByRename) {
            WriteFile(library / folder / ".Film.nfo.tmp", Nfo("新标题", "2001-02-03"));
            fs::rename(library / folder / ".Film.nfo.tmp", library / folder / "Film.nfo");
        } else {
            WriteFile(library / folder / "Film.nfo", Nfo("新标题", "2001-02-03"));
        }
        ASSERT_TRUE(PollUntil([&] { return store.GetItem(video, FilmColumn::kName) == "新标题"; }));
        EXPECT_LT(Clock::now() - written, kPromptly);
        EXPECT_EQ(store.GetItem(video, FilmColumn::kRunTime), "2001-02-03");
        ASSERT_TRUE(PollUntil([&] {
            const auto item = view.Item(video);
            return item && item->title == "新标题";
        }));
        EXPECT_EQ(view.Item(video)->date, "2001-02-03");
        // The wall's texts change first; the refresh and the line follow once the film's
        // thumbnail has been looked at.
        EXPECT_TRUE(PollUntil([&] { return view.Logged("refresh " + video + " "); }))
            << "the detail panel is not told";
        EXPECT_TRUE(Reported("更新 " + video));
    }
}

TEST_F(LibraryWatcherTest, PosterReplacedBesideAVideoRemakesItsThumbnail) {
    StartWatcher();
    WriteFile(library / "P" / "Film-poster.jpg", "poster one");
    const std::string video = ImportedVideo("P/Film.mkv");
    const std::string thumbnail = ThumbnailCachePath(video).string();
    ASSERT_EQ(ReadFile(thumbnail), "poster one");

    // A poster newer than the thumbnail, whichever clock tick the import took.
    fs::last_write_time(thumbnail, fs::last_write_time(thumbnail) - 1h);
    WriteFile(library / "P" / "Film-poster.jpg", "poster two");
    ASSERT_TRUE(PollUntil([&] { return ReadFile(thumbnail) == "poster two"; }));
    EXPECT_TRUE(PollUntil([&] { return view.Logged("refresh " + video + " " + thumbnail); }));
    EXPECT_TRUE(Reported("更新 " + video));
}

TEST_F(LibraryWatcherTest, DeletedOrMovedOutVideosLeaveTheLibrary) {
    StartWatcher();
    ImportedVideo("Keep/Keep.mkv");
    struct Case {
        const char* name;
        const char* video;
        bool movedOut;  // else deleted
    };
    for (const Case& gone : {Case{"deleted", "Gone/Gone.mkv", false},
                             Case{"moved out of the library", "Out/Out.mkv", true}}) {
        SCOPED_TRACE(gone.name);
        const std::string video = ImportedVideo(gone.video);
        ASSERT_TRUE(Reported("新增 " + video)) << "the import's round is over";
        WriteFile(ThumbnailCachePath(video), "thumbnail");

        const auto removedAt = Clock::now();
        if (gone.movedOut) {
            fs::rename(video, outside / "Out.mkv");
        } else {
            fs::remove(video);
        }
        ASSERT_TRUE(PollUntil([&] { return !store.HasItem(video); }));
        EXPECT_LT(Clock::now() - removedAt, kPromptly);
        EXPECT_TRUE(Reported("移除 " + video));
        EXPECT_FALSE(fs::exists(ThumbnailCachePath(video)));
        EXPECT_TRUE(PollUntil([&] { return !view.Item(video); }));
    }
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(LibraryWatcherTest, LibraryFolderGoneOrEmptiedAsByAnUnmountRemovesNothing) {
    struct Case {
        const char* name;
        bool removedEntirely;  // else its contents moved away at once, as an unmount looks
    };
    // A second library folder that stays: a film written there has its round after the
    // removals that the first folder's changes would bring.
    const fs::path staying = home.path() / "staying";
    fs::create_directories(staying);
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders,
                 library.string() + "|" + staying.string());
    LoadSettings();
    WatchOptions options = FastOptions();
    // Settling outlasts the wait for a move's other half and the removal after it.
    options.settleTime = kMoveWait + options.removalDelay + 300ms;
    // The folder removed entirely comes last: it is made again at its end.
    for (const Case& gone : {Case{"emptied", false}, Case{"removed entirely", true}}) {
        SCOPED_TRACE(gone.name);
        fs::create_directories(library);
        StartWatcher(options);
        const std::string first = ImportedVideo(std::string(gone.name) + "/One/One.mkv");
        const std::string second = ImportedVideo(std::string(gone.name) + "/Two.mkv");

        if (gone.removedEntirely) {
            fs::remove_all(library);
        } else {
            for (const auto& entry : fs::directory_iterator(library)) {
                fs::rename(entry.path(), outside / entry.path().filename());
            }
        }
        PassMarker(staying);
        EXPECT_TRUE(store.HasItem(first));
        EXPECT_TRUE(store.HasItem(second));
        EXPECT_EQ(listener.CountStartingWith("移除"), 0);

        // Back (remounted, or made again): watched again and taken in.
        if (gone.removedEntirely) {
            const std::string back = Video("Back/Back.mkv");
            EXPECT_TRUE(PollUntil([&] { return store.HasItem(back); }));
        }
        watcher->Stop();
        fs::remove_all(outside);
        fs::create_directories(outside);
    }
}

TEST_F(LibraryWatcherTest, FallbackRescansAFolderInotifyCannotServeAndSaysSoOnce) {
    const std::string before = Video("Before/Before.mkv");
    WatchOptions options = FastOptions();
    options.forceRescan = true;
    options.rescanInterval = 400ms;
    StartWatcher(options);

    ASSERT_TRUE(PollUntil([&] { return store.HasItem(before); }));
    const std::string added = Video("Added/Added.mkv");
    ASSERT_TRUE(PollUntil([&] { return store.HasItem(added); }));
    fs::remove(before);
    ASSERT_TRUE(PollUntil([&] { return !store.HasItem(before); }));

    const int rescans = watcher->RescanCount();
    ASSERT_TRUE(PollUntil([&] { return watcher->RescanCount() >= rescans + 2; }));
    EXPECT_EQ(view.BarTextCount(WatchFallbackText(library.string(), false, 400ms)), 1);
    EXPECT_EQ(listener.CountStartingWith("新增"), 2);
    EXPECT_THAT(view.Paths(), ElementsAre(added));
    // Rescans of unchanged films leave their items and the detail panel alone.
    EXPECT_FALSE(view.Logged("refresh " + added + " "));
}

TEST_F(LibraryWatcherTest, BurstOfFilesIsImportedCompletelyInBatches) {
    StartWatcher();
    constexpr int kFolders = 10;
    constexpr int kPerFolder = 30;
    const auto start = Clock::now();
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int film = 0; film < kPerFolder; ++film) {
            Video("Burst " + std::to_string(folder) + "/Film " + std::to_string(film) + ".mkv");
        }
    }
    ASSERT_TRUE(
        PollUntil([&] { return StoredCount() == kFolders * kPerFolder; }, 2 * test::kPollLimit))
        << StoredCount() << " stored";
    RecordProperty(
        "burst_ms",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    EXPECT_TRUE(PollUntil([&] { return view.Paths().size() == kFolders * kPerFolder; }));
    EXPECT_EQ(listener.CountStartingWith("新增"), kFolders * kPerFolder);
}

TEST_F(LibraryWatcherTest, ArrivalsAreImportedAndOtherFilesLeftOut) {
    // The excluded names alone: samples as such are taken in here.
    WriteSetting(ini::kFilterSection, ini::kSkipExtras, "0");
    LoadSettings();
    StartWatcher();
    // A download finished under its partial name, then renamed.
    WriteFile(library / "Dl" / "Film.mkv.part", "video");
    fs::rename(library / "Dl" / "Film.mkv.part", library / "Dl" / "Film.mkv");
    // A file and a folder moved in from outside the library.
    WriteFile(outside / "Moved.mkv", "video");
    fs::rename(outside / "Moved.mkv", library / "Moved.mkv");
    WriteFile(outside / "Folder" / "Deep" / "Inner.mp4", "video");
    fs::rename(outside / "Folder", library / "Folder");
    // Left out: no video. A folder inside the library named as an excluded one is watched, as
    // the folder walk of a reload walks it.
    Video("Dl/notes.txt");
    Video("Dl/Sample/Trailer.mkv");

    const std::vector<std::string> expected = {
        (library / "Dl" / "Film.mkv").string(),
        (library / "Folder" / "Deep" / "Inner.mp4").string(), (library / "Moved.mkv").string(),
        (library / "Dl" / "Sample" / "Trailer.mkv").string()};
    for (const auto& path : expected) {
        EXPECT_TRUE(PollUntil([&] { return store.HasItem(path); })) << path;
    }
    // Nothing else is stored by the time a video written later is.
    PassMarker(library);
    EXPECT_EQ(StoredCount(), 5);
}

// Discs, parts, samples, extras and trash arriving while the watch runs, copied file by file
// and moved in as a folder: the watcher stores the films a rescan of the same folders lists.
TEST_F(LibraryWatcherTest, StoresTheFilmsARescanWouldOfDiscsPartsAndExtras) {
    StartWatcher();
    test::MakeFixtureLibrary(library / "copied");
    test::MakeFixtureLibrary(outside / "moved");
    fs::rename(outside / "moved", library / "moved");
    auto expected = FindVideoFiles(library.string(), LibraryRules::From(GetSettings()));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size() % 2, 0u);
    const auto stored = [&] {
        auto paths = store.Search({}).paths;
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    ASSERT_TRUE(PollUntil([&] { return stored().size() >= expected.size(); }))
        << stored().size() << " stored";
    // Nothing else is stored by the time a video written later is.
    expected.push_back(PassMarker(library));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored(), expected);
    for (const auto& film : test::FixtureFilms()) {
        EXPECT_EQ(store.GetItem((library / "moved" / film.path).string(), FilmColumn::kName),
                  film.title);
    }
}

TEST_F(LibraryWatcherTest, AFilmInPartsFollowsItsFirstPart) {
    StartWatcher();
    const auto second = ImportedVideo("Kill Bill/Kill.Bill.CD2.mkv");
    EXPECT_EQ(store.GetItem(second, FilmColumn::kName), "Kill Bill");
    // The first part arrives later: the film's row goes over to it.
    const auto first = Video("Kill Bill/Kill.Bill.CD1.mkv");
    ASSERT_TRUE(Reported("移动 " + second + " " + first));
    EXPECT_THAT(store.Search({}).paths, ElementsAre(first));
    // A later part arriving changes nothing.
    Video("Kill Bill/Kill.Bill.CD3.mkv");
    const std::string marker = PassMarker(library);
    EXPECT_THAT(store.Search({}).paths, UnorderedElementsAre(first, marker));
    // The first part gone: the next one stands for the film.
    fs::remove(first);
    ASSERT_TRUE(Reported("移动 " + first + " " + second));
    EXPECT_THAT(store.Search({}).paths, UnorderedElementsAre(second, marker));
    // Every part gone: the film leaves.
    fs::remove(library / "Kill Bill" / "Kill.Bill.CD3.mkv");
    fs::remove(second);
    ASSERT_TRUE(Reported("移除 " + second));
    EXPECT_THAT(store.Search({}).paths, ElementsAre(marker));
}

TEST_F(LibraryWatcherTest, ADiscDeletedAsAWholeLeavesTheLibrary) {
    StartWatcher();
    // Another film keeps the library folder from looking like an empty mount point.
    const auto alien = ImportedVideo("Alien.mkv");
    test::MakeFixtureLibrary(outside / "discs");
    fs::rename(outside / "discs" / "Heat (1995)", library / "Heat (1995)");
    const auto entry = (library / "Heat (1995)" / "VIDEO_TS" / "VIDEO_TS.IFO").string();
    ASSERT_TRUE(Reported("新增 " + entry));
    EXPECT_EQ(store.GetItem(entry, FilmColumn::kName), "Heat");
    EXPECT_EQ(StoredCount(), 2);
    fs::remove_all(library / "Heat (1995)");
    ASSERT_TRUE(Reported("移除 " + entry));
    EXPECT_THAT(store.Search({}).paths, ElementsAre(alien));
}

TEST(WatchTextsTest, SummaryAndFallbackTexts) {
    EXPECT_EQ(WatchSummaryText(3, 0, 1, 0), "媒体库有变化:新增3部,移动1部");
    EXPECT_EQ(WatchSummaryText(0, 2, 0, 5), "媒体库有变化:更新2部,移除5部");
    EXPECT_EQ(
        WatchFallbackText("/mnt/nas", false, std::chrono::minutes(3)),
        "媒体库文件夹“/mnt/nas”位于网络或 FUSE 文件系统,无法即时监视,改为每3分钟重新扫描一次");
    EXPECT_EQ(WatchFallbackText("/films", true, std::chrono::seconds(90)),
              "系统的文件监视数量已达上限,媒体库文件夹“/films”改为每90秒重新扫描一次");
}

}  // namespace
}  // namespace cineshelf
