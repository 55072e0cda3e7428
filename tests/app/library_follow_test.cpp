#include "core/film_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>
#include <filesystem>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::MainWindowTest;
using test::WaitUntil;

// How soon the wall follows a change on disk, at most: the watcher's delays are a fraction
// of a second, and this bound leaves room for a loaded machine.
constexpr qint64 kPromptlyMs = 10'000;

class LibraryFollowTest : public MainWindowTest {
  protected:
    bool Watching() {
        return WaitUntil([&] {
            const LibraryWatcher* watcher = window.Library().Watcher();
            return watcher != nullptr && watcher->IsReady();
        });
    }
    int Item(const std::string& path) { return window.Wall().FindItem(kLibraryGroup, path); }
    std::string Title(const std::string& path) {
        const int index = Item(path);
        const WallItem* record = index < 0 ? nullptr : window.Wall().ItemData(kLibraryGroup, index);
        return record == nullptr ? std::string() : record->title;
    }
    std::string PanelTitle() { return window.DetailPanel().TitleLine()->text().toStdString(); }
};

TEST_F(LibraryFollowTest, TheOpenWindowFollowsItsLibraryFolderOnDisk) {
    Store({{"留下", Film("Kept", "留下")}});
    window.InitMainWindow();
    window.show();
    ASSERT_TRUE(Watching());

    // Copied in: on the wall soon after its last write, without the reload button.
    QElapsedTimer sinceWrite;
    const std::string film = Film("New", "新片");
    sinceWrite.start();
    ASSERT_TRUE(WaitUntil([&] { return Item(film) >= 0; }));
    RecordProperty("last_write_to_wall_ms", static_cast<int>(sinceWrite.elapsed()));
    EXPECT_LT(sinceWrite.elapsed(), kPromptlyMs);
    EXPECT_EQ(Title(film), "新片");
    EXPECT_EQ(window.Library().Store().GetItem(film, FilmColumn::kName), "新片");

    // Its NFO edited by another program: the wall and the detail panel show the new title.
    window.Wall().SelectItem(kLibraryGroup, Item(film));
    ASSERT_TRUE(WaitUntil([&] { return window.ShownFilm() == film; }));
    // An NFO newer than the library's copy, whichever clock tick the import took.
    const fs::path copy = NfoCachePath(film);
    fs::last_write_time(copy, fs::last_write_time(copy) - 1h);
    test::WriteFile(library / "New.nfo", "<movie><title>改过的标题</title></movie>");
    sinceWrite.start();
    ASSERT_TRUE(WaitUntil([&] { return Title(film) == "改过的标题"; }));
    EXPECT_LT(sinceWrite.elapsed(), kPromptlyMs);
    EXPECT_TRUE(WaitUntil([&] { return PanelTitle() == "改过的标题"; })) << PanelTitle();

    // Renamed: the item and the panel follow it, keeping the title.
    const std::string renamed = (library / "Renamed.mkv").string();
    fs::rename(film, renamed);
    ASSERT_TRUE(WaitUntil([&] { return Item(renamed) >= 0 && Item(film) < 0; }));
    EXPECT_EQ(Title(renamed), "改过的标题");
    EXPECT_EQ(window.ShownFilm(), renamed);

    // Deleted: it leaves the wall, the store and the panel soon.
    fs::remove(renamed);
    sinceWrite.start();
    ASSERT_TRUE(WaitUntil([&] { return Item(renamed) < 0; }));
    EXPECT_LT(sinceWrite.elapsed(), kPromptlyMs);
    EXPECT_FALSE(window.Library().Store().HasItem(renamed));
    EXPECT_EQ(window.ShownFilm(), "");
    EXPECT_EQ(window.Wall().Count(kLibraryGroup), 1);
}

TEST_F(LibraryFollowTest, TheWatchSettingStopsAndStartsTheWatcher) {
    Store({{"留下", Film("Kept")}});
    window.InitMainWindow();
    ASSERT_TRUE(Watching());
    const LibraryWatcher* first = window.Library().Watcher();

    // Saved again unchanged: the watcher goes on as it was.
    window.Library().FollowLibraryFolders();
    EXPECT_EQ(window.Library().Watcher(), first);

    WriteSetting(ini::kFilterSection, ini::kWatchLibrary, "0");
    LoadSettings();
    window.Library().UseSettings(GetSettings());
    window.Library().FollowLibraryFolders();
    EXPECT_EQ(window.Library().Watcher(), nullptr);
    const std::string unseen = Film("Unseen");

    WriteSetting(ini::kFilterSection, ini::kWatchLibrary, "1");
    LoadSettings();
    window.Library().UseSettings(GetSettings());
    window.Library().FollowLibraryFolders();
    ASSERT_TRUE(Watching());
    // A film copied in now reaches the wall; the one copied in while nothing watched did
    // not (a new watch takes in changes, the reload button what is already there).
    const std::string seen = Film("Seen");
    ASSERT_TRUE(WaitUntil([&] { return Item(seen) >= 0; }));
    EXPECT_LT(Item(unseen), 0);
    EXPECT_FALSE(window.Library().Store().HasItem(unseen));

    // Closing stops it before the store closes.
    window.Shutdown();
    EXPECT_EQ(window.Library().Watcher(), nullptr);
}

}  // namespace
}  // namespace cineshelf
