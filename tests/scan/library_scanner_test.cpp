/*
 * Exercises LibraryScanner against a real VideoDatabase and a RecordingView that logs what the
 * wall, status bar and notices receive. The tests cover full library scans, dropped files and
 * folders, NFO sidecars edited by other programs, films the user removed, refusal of a second
 * import, stopping and the probe after import. Each scan runs on a worker, so every test calls
 * WaitUntilIdle (or polls) before it reads the store or the view. Settings are written and loaded
 * first, and rules are then built from them and handed to the scanner, so a changed setting takes
 * effect only after SetRules is called again.
 */
#include "scan/library_scanner.h"
#include "metadata/thumbnail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/media_info.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "scan/library_listing.h"
#include "scan/scanner_wait.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::RecordingView;
using test::WriteFile;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// An NFO with a title, a premiered date and two actors. The tests expect the title on the wall,
// the date in the kRunTime column, and the actors joined as "Sigourney Weaver|Tom Skerritt".
constexpr char kNfo[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>异形</title>"
    "<premiered>1979-05-25</premiered><actor><name>Sigourney Weaver</name></actor>"
    "<actor><name>Tom Skerritt</name></actor></movie>\n";

using test::WaitUntilIdle;

// Pairs a text built by ScanDoneText or ImportStoppedText with the literal it must equal.
struct ImportTextCase {
    std::string text;
    std::string expected;
};

class ImportEndTextTest : public testing::TestWithParam<ImportTextCase> {};

// The texts are computed when the suite is instantiated, so the test only compares them.
TEST_P(ImportEndTextTest, SaysHowManyFilmsCameIn) {
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// The cases cover a count above one, exactly one, zero (which has its own wording), a hidden count
// passed as the second argument with and without new films, and the stopped texts.
INSTANTIATE_TEST_SUITE_P(
    Counts, ImportEndTextTest,
    testing::Values(
        ImportTextCase{ScanDoneText(67), "扫描完毕,已导入 67 部影片"},
        ImportTextCase{ScanDoneText(1), "扫描完毕,已导入 1 部影片"},
        ImportTextCase{ScanDoneText(0), "扫描完毕,没有新的影片"},
        ImportTextCase{ScanDoneText(0, 2), "扫描完毕,没有新的影片,已隐藏 2 部删除的影片"},
        ImportTextCase{ScanDoneText(3, 1), "扫描完毕,已导入 3 部影片,已隐藏 1 部删除的影片"},
        ImportTextCase{ImportStoppedText(5), "已停止,已导入 5 部影片"},
        ImportTextCase{ImportStoppedText(0), "已停止,没有导入影片"}));

class LibraryScannerTest : public testing::Test {
  protected:
    // The ignored words let "Heat.1080P.x264.mp4" be stored as "Heat", and the excluded name
    // "sample" drives the exclusion tests. The rules are built only after LoadSettings, because
    // GetSettings reflects only what has been loaded.
    void SetUp() override {
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, library.string());
        WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "sample");
        WriteSetting(ini::kFilterSection, ini::kIgnoredWords, "1080P;x264");
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
        scanner.SetProbeAfterImport(false);
    }
    // Workers are stopped before the store is closed, so no background import is still running
    // when the store closes.
    void TearDown() override {
        scanner.StopWorkers();
        store.Close();
    }

    // Writes an empty file under the library and returns its full path, which is the key the store
    // and the wall items use.
    std::string Video(const std::string& relative) {
        WriteFile(library / relative, "");
        return (library / relative).string();
    }

    test::TempHome home;
    std::filesystem::path library = home.path() / "films";
    VideoDatabase store;
    RecordingView view;
    // Members are initialized in declaration order, so the store and the view already exist when
    // the scanner takes references to them.
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
};

TEST_F(LibraryScannerTest, LibraryScanStoresNewVideosWithProgressTexts) {
    const auto alien = Video("Alien/Alien.mkv");
    WriteFile(library / "Alien" / "Alien.nfo", kNfo);
    const auto film = Video("Heat.1080P.x264.mp4");
    // This file is not a video, which is why the progress total below is 2.
    Video("notes.txt");

    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);

    // The walk counts the videos first, so the progress knows its total.
    EXPECT_THAT(view.BarTexts(),
                ElementsAre("正在扫描，请耐心等待", "正在存入 0/2 …", "正在存入 1/2 …",
                            "正在存入 2/2 …", "扫描完毕,已导入 2 部影片"));

    // One title comes from the NFO and the other from the file name with the ignored words
    // stripped.
    EXPECT_THAT(view.Titles(kLibraryGroup), UnorderedElementsAre("异形", "Heat"));
    for (const auto& item : view.Items(kLibraryGroup)) {
        if (item.path == alien) {
            EXPECT_EQ(item.date, "1979-05-25");
        } else {
            EXPECT_EQ(item.path, film);
            // Without an NFO the date shows this placeholder.
            EXPECT_EQ(item.date, "暂无信息");
        }
        EXPECT_EQ(item.thumbnail, "") << "no poster, so the wall shows its placeholder";
    }
    // The selection is a (group, index) pair, and index 1 is the second stored film.
    EXPECT_EQ(view.Selected(), std::make_pair(kLibraryGroup, 1)) << "the last stored film";
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kActor), "Sigourney Weaver|Tom Skerritt");
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kRunTime), "1979-05-25");
    EXPECT_EQ(store.GetItem(film, FilmColumn::kName), "Heat");

    // A second scan finds nothing new; the first film is selected.
    view.ClearBarTexts();
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    // Only the ends of the text list are pinned here. The size check keeps the indexed reads in
    // range.
    ASSERT_GE(view.BarTexts().size(), 4u);
    EXPECT_EQ(view.BarTexts().front(), "正在扫描，请耐心等待");
    EXPECT_EQ(view.BarTexts()[1], "正在存入 0/2 …");
    EXPECT_EQ(view.BarTexts()[view.BarTexts().size() - 2], "正在存入 2/2 …");
    EXPECT_EQ(view.BarTexts().back(), "扫描完毕,没有新的影片");
    EXPECT_EQ(store.AllRows().size(), 2u);
    // With nothing new, the selection falls back to index 0.
    EXPECT_EQ(view.Selected(), std::make_pair(kLibraryGroup, 0));
}

// The library folder "Sample" matches the excluded name "sample" despite the case difference and
// is skipped whole. The subfolder "inside/sample" of the other library folder is still walked.
TEST_F(LibraryScannerTest, ExcludedLibraryFolderIsSkippedButExcludedSubfoldersAreWalked) {
    Video("inside/sample/a.mkv");
    WriteFile(home.path() / "Sample" / "b.mkv", "");
    // Library folders are joined with "|". Because the fixture's rules are already set, the
    // settings are loaded again and new rules are handed to the scanner.
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders,
                 (home.path() / "Sample").string() + "|" + library.string());
    // The excluded names alone: samples as such are taken in here.
    WriteSetting(ini::kFilterSection, ini::kSkipExtras, "0");
    LoadSettings();
    scanner.SetRules(LibraryRules::From(GetSettings()));

    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    const auto rows = store.AllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Path, (library / "inside/sample/a.mkv").string());
}

TEST_F(LibraryScannerTest, EmptyLibraryEndsWithAnEmptyPanel) {
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片");
    // An empty result clears the detail panel and leaves no selection, which is reported as (-1,
    // -1).
    EXPECT_THAT(view.Log(), testing::Contains("clear detail"));
    EXPECT_EQ(view.Selected(), std::make_pair(-1, -1));
}

// The drop list mixes an already stored film, a non-video, a new video, a folder, a folder with an
// excluded name and a missing path. Only "new" and "in-folder" come in, in the order they were
// dropped, so the store ends with 3 rows.
TEST_F(LibraryScannerTest, DropImportTakesVideosAndFoldersOnly) {
    const auto stored = Video("stored.mkv");
    ASSERT_TRUE(store.AddItem("stored", stored, "", ""));
    const auto text = Video("readme.txt");
    const auto video = Video("new.mkv");
    Video("folder/in-folder.avi");
    Video("Sample/skipped.mkv");

    ASSERT_TRUE(scanner.StartDropImport({stored, text, video, (library / "folder").string(),
                                         (library / "Sample").string(),
                                         (library / "missing.mkv").string()}));
    WaitUntilIdle(scanner);
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("new", "in-folder"));
    EXPECT_EQ(view.BarTexts().front(), "正在扫描，请耐心等待");
    EXPECT_EQ(view.LastBarText(), "扫描完毕,已导入 2 部影片");
    EXPECT_EQ(store.AllRows().size(), 3u);

    // Dropping a stored file again adds nothing and counts 0.
    ASSERT_TRUE(scanner.StartDropImport({video}));
    WaitUntilIdle(scanner);
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片");
}

// ---- NFO files edited by other programs ----

std::string NfoText(const std::string& title, const std::string& date,
                    const std::string& actor = "", const std::string& plot = "") {
    // The plot element is always present, even when empty, and the actor element appears only when
    // an actor is given.
    return "<movie><title>" + title + "</title><premiered>" + date + "</premiered><plot>" + plot +
           "</plot>" + (actor.empty() ? "" : "<actor><name>" + actor + "</name></actor>") +
           "</movie>";
}

// The video and sidecar members are initialized at construction, before SetUp runs. The base
// members they use are already built, because the base class is constructed first.
class NfoEditTest : public LibraryScannerTest {
  protected:
    // Writes the sidecar NFO and dates it `seconds` after the cached copy, as an edit made
    // with another program after CineShelf copied the file.
    void EditNfo(const std::string& text, int seconds = 10) {
        WriteFile(sidecar, text);
        const auto copy = NfoCachePath(video);
        // Without a cached copy, as before the first reload, the sidecar is dated from the current
        // time instead.
        const auto base = std::filesystem::exists(copy)
                              ? std::filesystem::last_write_time(copy)
                              : std::filesystem::file_time_type::clock::now();
        // For example, with a copy written at T and the default 10 seconds, the sidecar is dated
        // T+10 s. It is then newer than the copy, whatever the file-time resolution.
        std::filesystem::last_write_time(sidecar, base + std::chrono::seconds(seconds));
    }
    void Reload() {
        // The bar texts are cleared so that LastBarText reflects only this scan.
        view.ClearBarTexts();
        ASSERT_TRUE(scanner.StartLibraryScan());
        WaitUntilIdle(scanner);
    }
    // Returns "title / date" for the fixture video, or a fixed text when the wall lacks it.
    std::string Shown() {
        for (const auto& item : view.Items(kLibraryGroup)) {
            if (item.path == video) return item.title + " / " + item.date;
        }
        return "not on the wall";
    }

    std::string video = Video("Alien/Alien.mkv");
    std::filesystem::path sidecar = library / "Alien" / "Alien.nfo";
};

TEST_F(NfoEditTest, ReloadTakesInAnNfoEditedElsewhere) {
    EditNfo(NfoText("Alien", "1979-05-25", "Sigourney Weaver", "In space."));
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "Alien");

    EditNfo(NfoText("异形", "1979-06-22", "Tom Skerritt", "In space."));
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "异形");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kRunTime), "1979-06-22");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kActor), "Tom Skerritt");
    EXPECT_EQ(Shown(), "异形 / 1979-06-22") << "the wall item follows at once";
    NfoData cached;
    // Besides the store and the wall, the cached NFO copy itself must now carry the new title.
    ASSERT_TRUE(ReadNfo(NfoCachePath(video), cached));
    EXPECT_EQ(cached.title, "异形") << "the cached copy is renewed";
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片");

    // A sidecar edited after a listing shows in the next listing as well.
    EditNfo(NfoText("Alien (1979)", "1979-06-22", "Tom Skerritt"));
    // A search listing with an empty query also notices the newer sidecar and updates both the
    // wall and the store.
    LibraryListing listing(store, scanner, view.shown);
    listing.ListLibrary({}, ListingMode::kSearch);
    EXPECT_EQ(Shown(), "Alien (1979) / 1979-06-22");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "Alien (1979)");
}

TEST_F(NfoEditTest, RenameLastsUntilTheNfoTitleChanges) {
    EditNfo(NfoText("Alien", "1979-05-25", "Sigourney Weaver", "In space."));
    Reload();
    // The store is renamed directly, as the wall's rename would do.
    store.UpdateItem(video, FilmColumn::kName, "我的异形");  // renamed on the wall

    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "我的异形") << "an unchanged NFO";

    // The file is newer but has the same content, so the rename must survive.
    EditNfo(NfoText("Alien", "1979-05-25", "Sigourney Weaver", "In space."), 60);
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "我的异形")
        << "saved again without a change";

    // Only the actor and plot change, so the actor is taken in while the rename is kept.
    EditNfo(NfoText("Alien", "1979-05-25", "John Hurt", "Nobody hears you scream."));
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "我的异形")
        << "a change that leaves the title";
    EXPECT_EQ(store.GetItem(video, FilmColumn::kActor), "John Hurt");

    // A changed NFO title is the one edit that overrides the rename.
    EditNfo(NfoText("Alien: Director's Cut", "1979-05-25", "John Hurt"));
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "Alien: Director's Cut")
        << "the NFO's new title";
}

TEST_F(NfoEditTest, NfoAddedAndCopiedByTheDetailPanelIsStillTakenIn) {
    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "Alien");  // from the file name
    EXPECT_EQ(store.GetItem(video, FilmColumn::kRunTime), "");

    // An NFO saved beside the film while it is on the wall; showing the film copies it.
    EditNfo(NfoText("异形", "1979-05-25", "Sigourney Weaver"));
    // Looking up the sidecars creates the cached copy, as showing the film in the detail panel
    // would.
    EXPECT_EQ(LookupSidecars(video).title, "异形");
    ASSERT_TRUE(std::filesystem::exists(NfoCachePath(video)));

    Reload();
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "异形");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kRunTime), "1979-05-25");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kActor), "Sigourney Weaver");
}

// ---- Films the user removed ----

TEST_F(LibraryScannerTest, RemovedFilmStaysAwayUntilAddedAgainExplicitly) {
    const auto alien = Video("Alien/Alien.mkv");
    WriteFile(library / "Alien" / "Alien.nfo", kNfo);
    const auto heat = Video("Heat.mkv");
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    ASSERT_EQ(store.AllRows().size(), 2u);
    store.UpdateItem(alien, FilmColumn::kName, "我的异形");
    // Info is written before the delete to check that it survives the removal and the re-add.
    store.UpdateItem(alien, FilmColumn::kInfo, "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    // The row leaves the store, but the scanner remembers the path as removed.
    store.DeleteItem(alien);  // the wall's 删除; the file stays

    // Reloading leaves it out and says so.
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    EXPECT_FALSE(store.HasItem(alien));
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片,已隐藏 1 部删除的影片");
    // So does dropping its folder: only the file itself is an explicit choice.
    ASSERT_TRUE(scanner.StartDropImport({(library / "Alien").string()}));
    WaitUntilIdle(scanner);
    EXPECT_FALSE(store.HasItem(alien));
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片,已隐藏 1 部删除的影片");

    // Dropped (or chosen with 添加视频) by itself, it comes back with its rename.
    view.shown.Empty(kLibraryGroup);
    // Dropping the file itself restores its earlier rename, date, actors and info, and clears the
    // removed mark.
    ASSERT_TRUE(scanner.StartDropImport({alien}));
    WaitUntilIdle(scanner);
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kName), "我的异形");
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kRunTime), "1979-05-25");
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kActor), "Sigourney Weaver|Tom Skerritt");
    EXPECT_EQ(store.GetItem(alien, FilmColumn::kInfo), "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("我的异形"));
    EXPECT_EQ(view.LastBarText(), "扫描完毕,已导入 1 部影片");
    EXPECT_FALSE(store.IsRemoved(alien));

    // A later scan has no hidden films left to report.
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    EXPECT_EQ(view.LastBarText(), "扫描完毕,没有新的影片") << "nothing hidden any more";
    EXPECT_TRUE(store.HasItem(heat));
}

TEST_F(NfoEditTest, RemovedFilmComesBackWithItsRenameAndLaterNfoChanges) {
    EditNfo(NfoText("Alien", "1979-05-25", "Sigourney Weaver"));
    Reload();
    store.UpdateItem(video, FilmColumn::kName, "我的异形");
    store.DeleteItem(video);
    // While it was away, another program changed the date in its NFO.
    EditNfo(NfoText("Alien", "2003-10-31", "Sigourney Weaver"));
    Reload();
    EXPECT_FALSE(store.HasItem(video));

    // The item is taken off the wall by hand, as the wall's delete does, so the re-add appears
    // once.
    view.shown.Remove(video);  // as the wall's 删除 does
    ASSERT_TRUE(scanner.StartDropImport({video}));
    WaitUntilIdle(scanner);
    EXPECT_EQ(store.GetItem(video, FilmColumn::kName), "我的异形");
    EXPECT_EQ(store.GetItem(video, FilmColumn::kRunTime), "2003-10-31");
    EXPECT_EQ(Shown(), "我的异形 / 2003-10-31");
}

// A view whose first status text waits until the test lets it go, to hold an import running.
class GatedView : public RecordingView {
  public:
    void StatusChanged(const std::string& text) override {
        std::unique_lock lock(gateMutex);
        // The predicate wait also returns at once if Open ran first, and it rides out spurious
        // wakeups.
        gate.wait(lock, [this] { return open; });
        RecordingView::StatusChanged(text);
    }
    // The flag is set under the mutex and notified after the lock is released, so the waiter
    // cannot miss the change.
    void Open() {
        {
            std::lock_guard lock(gateMutex);
            open = true;
        }
        gate.notify_all();
    }
    std::mutex gateMutex;
    std::condition_variable gate;
    bool open = false;
};

// Runs without the fixture: default settings loaded in a fresh home, and a file outside any
// library folder that is dropped directly.
TEST(LibraryScannerBusyTest, SecondImportIsRefusedWhileOneRuns) {
    test::TempHome home;
    LoadSettings();
    VideoDatabase store;
    store.Create();
    GatedView view;
    LibraryScanner scanner(store, view.shown, nullptr, DefaultThumbnailMaker());
    scanner.SetRules(LibraryRules::From(GetSettings()));
    scanner.SetProbeAfterImport(false);
    WriteFile(home.path() / "a.mkv", "");

    ASSERT_TRUE(scanner.StartDropImport({(home.path() / "a.mkv").string()}));
    EXPECT_TRUE(scanner.IsImportRunning());
    // Both refusals, of a drop and of a scan, return false and post the same busy notice, hence
    // the two identical entries below.
    EXPECT_FALSE(scanner.StartDropImport({(home.path() / "a.mkv").string()}));
    EXPECT_FALSE(scanner.StartLibraryScan());
    EXPECT_THAT(view.Notices(), ElementsAre("提示:已经有线程正在扫描,请等待扫描完成后再操作",
                                            "提示:已经有线程正在扫描,请等待扫描完成后再操作"));
    // Releasing the gate lets the held import finish and store its single row.
    view.Open();
    WaitUntilIdle(scanner);
    EXPECT_EQ(store.AllRows().size(), 1u);
    EXPECT_TRUE(scanner.StartLibraryScan()) << "a finished import frees the slot";
    WaitUntilIdle(scanner);
}

TEST_F(LibraryScannerTest, NonUtf8FileNameRoundTripsThroughTheStore) {
    // The name holds bytes that are not valid UTF-8, and the stored path and the wall path must
    // match them byte for byte.
    const auto odd = Video("caf\xE9 \xFF.mkv");
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    const auto rows = store.AllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Path, odd);
    EXPECT_EQ(view.Items(kLibraryGroup)[0].path, odd);
}

TEST_F(LibraryScannerTest, StoppingEndsTheScanAndKeepsWhatWasStored) {
    // Three hundred files keep the scan running long enough to stop it partway.
    for (int i = 0; i < 300; ++i) Video("many/" + std::to_string(i) + ".mkv");
    ASSERT_TRUE(scanner.StartLibraryScan());
    // The test waits for at least one stored row, so the stop lands after storing has begun.
    ASSERT_TRUE(test::PollUntil([&] { return !store.AllRows().empty(); }));
    // StopWorkers returns only when the scanner is no longer busy, and the rows stored so far are
    // kept.
    scanner.StopWorkers();
    EXPECT_FALSE(scanner.IsBusy());
    const auto stored = store.AllRows().size();
    EXPECT_GE(stored, 1u);
    EXPECT_FALSE(scanner.IsImportRunning());

    // The next scan completes the library.
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    EXPECT_EQ(store.AllRows().size(), 300u);
}

TEST_F(LibraryScannerTest, ImportStartsTheProbeWhichStoresAndReportsEveryNewVideo) {
    std::mutex mutex;
    std::vector<std::string> probed;
    // This second scanner passes a probe callback and leaves probing after import at its default.
    // The callback may run on a worker thread, so it appends under a mutex.
    LibraryScanner probing(
        store, view.shown,
        [&](const std::string& path, const std::string&) {
            std::lock_guard lock(mutex);
            probed.push_back(path);
        },
        DefaultThumbnailMaker());
    probing.SetRules(LibraryRules::From(GetSettings()));
    const bool haveMediaInfo = LoadMediaInfo();
    const auto video = Video("a.mkv");
    ASSERT_TRUE(probing.StartLibraryScan());
    WaitUntilIdle(probing);
    // Without libmediainfo the probe is never called, so the test checks that and then skips.
    if (!haveMediaInfo) {
        EXPECT_THAT(probed, IsEmpty());
        GTEST_SKIP() << "libmediainfo is not installed";
    }
    EXPECT_THAT(probed, ElementsAre(video));
    // The scanner stored the text itself, and told the shown films.
    const std::string info = store.GetItem(video, FilmColumn::kInfo);
    EXPECT_FALSE(info.empty());
    ASSERT_EQ(view.Count(kLibraryGroup), 1);
    // The wall item's info is polled, because the shown films are updated after the store write.
    EXPECT_TRUE(test::PollUntil([&] { return view.Items(kLibraryGroup)[0].info == info; }));
}

}  // namespace
}  // namespace cineshelf

namespace cineshelf {
namespace {

TEST(LibraryScannerFailureTest, AStoreFailureEndsTheWorkerWithANotice) {
    test::TempHome home;
    LoadSettings();
    // The store is never opened, so the first store write during the import fails.
    VideoDatabase store;  // never opened
    test::RecordingView view;
    LibraryScanner scanner(store, view.shown, nullptr, DefaultThumbnailMaker());
    scanner.SetRules(LibraryRules::From(GetSettings()));
    scanner.SetProbeAfterImport(false);
    test::WriteFile(home.path() / "a.mkv", "");

    ASSERT_TRUE(scanner.StartDropImport({(home.path() / "a.mkv").string()}));
    WaitUntilIdle(scanner);
    ASSERT_EQ(view.Notices().size(), 1u);
    // The failure ends the worker with one notice carrying this prefix and the error text, and the
    // import slot is freed afterwards.
    EXPECT_TRUE(view.Notices()[0].starts_with("提示:扫描中断: ")) << view.Notices()[0];
    EXPECT_FALSE(scanner.IsImportRunning());
}

}  // namespace
}  // namespace cineshelf
