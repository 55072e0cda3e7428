/*
 * Tests FilmLibrary as a program drives it without a window. A subscribed RecordingView records
 * the titles, groups, bar text, selection and Back state it is told, and the tests compare these
 * with the films written into a temporary folder. SetUp writes that folder into the settings with
 * watching off, loads the settings, opens the library, applies them and subscribes the view before
 * anything is imported. Imports and scans run in the background, so tests poll until the scanner
 * is idle before they look at the store or the view.
 */
#include "core/film_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "library/settings.h"
#include "scan/library_listing.h"
#include "support/poll_until.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::StartsWith;
using testing::UnorderedElementsAre;

// The film library as a program uses it, without a window: a subscriber sees what it shows.
class FilmLibraryTest : public testing::Test {
  protected:
    // The settings are written and loaded before UseSettings, so the library sees this folder with
    // watching turned off.
    void SetUp() override {
        fs::create_directories(folder);
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, folder.string());
        WriteSetting(ini::kFilterSection, ini::kWatchLibrary, "0");
        LoadSettings();
        library.Open();
        library.UseSettings(GetSettings());
        library.Subscribe(view);
        library.Scanner().SetProbeAfterImport(false);
    }
    void TearDown() override {
        library.Close();
        library.Unsubscribe(view);
    }

    // Writes a video and, when a title is given, an NFO beside it with that title and one actor.
    // An actor search can then find the film.
    std::string Film(const std::string& name, const std::string& title = {}) {
        const fs::path video = folder / (name + ".mkv");
        test::WriteFile(video, "video");
        if (!title.empty()) {
            test::WriteFile(folder / (name + ".nfo"), "<movie><title>" + title +
                                                          "</title><actor><name>Ann</name></actor>"
                                                          "</movie>");
        }
        return video.string();
    }
    // True once the scanner is idle within the poll's limit; false means the import did not finish
    // in time.
    bool ImportDone() {
        return test::PollUntil([&] { return !library.Scanner().IsBusy(); });
    }

    test::TempHome home;
    fs::path folder = home.path() / "films";
    test::RecordingView view;
    FilmLibrary library;
};

TEST_F(FilmLibraryTest, AScanOfTheLibraryFoldersStoresAndShowsTheirFilms) {
    const std::string alien = Film("Alien", "异形");
    const std::string heat = Film("Heat");
    ASSERT_TRUE(library.ScanLibraryFolders());
    ASSERT_TRUE(ImportDone());
    EXPECT_TRUE(library.Store().HasItem(alien));
    EXPECT_TRUE(library.Store().HasItem(heat));
    EXPECT_THAT(view.Titles(kLibraryGroup), UnorderedElementsAre("异形", "Heat"));
    // The bar ends on the done text for two films.
    EXPECT_EQ(view.LastBarText(), ScanDoneText(2));
    EXPECT_EQ(library.Shown().Count(kLibraryGroup), 2);
}

TEST_F(FilmLibraryTest, ListingSearchAndTheWayBackAreToldAsEvents) {
    Film("Alien", "异形");
    Film("Heat");
    ASSERT_TRUE(library.Import({folder.string()}));
    ASSERT_TRUE(ImportDone());

    // An empty search lists the whole library and leaves Back disabled, since nothing was
    // searched.
    library.List({}, ListingMode::kSearch);
    EXPECT_EQ(library.Shown().Count(kLibraryGroup), 2);
    EXPECT_THAT(view.LastBarText(), StartsWith("共2个结果"));
    EXPECT_FALSE(view.BackEnabled());

    // A search shows its hits in their own expanded group, selects the first hit and enables Back.
    library.List("异", ListingMode::kSearch);
    EXPECT_THAT(view.Titles(kSearchGroup), ElementsAre("异形"));
    EXPECT_TRUE(view.Expanded(kSearchGroup));
    EXPECT_TRUE(view.BackEnabled());
    EXPECT_EQ(view.Selected(), std::make_pair(kSearchGroup, 0));

    // Actor mode matches the actor in the NFO, so the same film is found.
    library.List("Ann", ListingMode::kActor);
    EXPECT_THAT(view.Titles(kSearchGroup), ElementsAre("异形"));

    // Back clears the search text, disables Back and returns to the expanded library group with
    // its full count.
    library.List({}, ListingMode::kBack);
    EXPECT_EQ(view.SearchText(), "");
    EXPECT_FALSE(view.BackEnabled());
    EXPECT_TRUE(view.Expanded(kLibraryGroup));
    EXPECT_THAT(view.LastBarText(), StartsWith("共2个结果"));
}

TEST_F(FilmLibraryTest, HidingPrivateFilmsListsWhatIsShownAgain) {
    const std::string alien = Film("Alien", "异形");
    Film("Heat");
    ASSERT_TRUE(library.Import({folder.string()}));
    ASSERT_TRUE(ImportDone());
    library.Store().SetPrivate(alien, true);
    library.List({}, ListingMode::kSortTitle);

    // Hiding lists the shown films again at once, so the private film drops out without a new List
    // call.
    library.HidePrivateFilms(true);
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("Heat"));
    const std::size_t events = view.LogSize();
    library.HidePrivateFilms(true);  // unchanged: nothing listed again
    EXPECT_EQ(view.LogSize(), events);
    library.HidePrivateFilms(false);
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("异形", "Heat"))
        << "by title in the interface's language: Chinese titles first";
}

TEST_F(FilmLibraryTest, TheWatcherFollowsTheLibraryFolderAsTheSettingsSay) {
    library.FollowLibraryFolders();
    EXPECT_EQ(library.Watcher(), nullptr);  // "监视媒体库" is off

    WriteSetting(ini::kFilterSection, ini::kWatchLibrary, "1");
    LoadSettings();
    library.UseSettings(GetSettings());
    library.FollowLibraryFolders();
    ASSERT_NE(library.Watcher(), nullptr);
    // Waits until the watcher is ready, so the new film is written only once it is running.
    ASSERT_TRUE(test::PollUntil([&] { return library.Watcher()->IsReady(); }));

    const std::string film = Film("New", "新片");
    // No scan is called: the watcher imports the new video on its own.
    ASSERT_TRUE(test::PollUntil([&] { return library.Shown().Holds(kLibraryGroup, film); }));
    EXPECT_TRUE(library.Store().HasItem(film));
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("新片"));

    fs::remove(film);
    ASSERT_TRUE(test::PollUntil([&] { return !library.Shown().Holds(kLibraryGroup, film); }));
    EXPECT_FALSE(library.Store().HasItem(film));
    EXPECT_TRUE(view.Titles(kLibraryGroup).empty());

    // Closing the library also drops its watcher.
    library.Close();
    EXPECT_EQ(library.Watcher(), nullptr);
    EXPECT_FALSE(library.IsOpen());
}

TEST_F(FilmLibraryTest, APurgeRemovesTheFilmsWhoseFilesAreGone) {
    const std::string alien = Film("Alien");
    Film("Heat");
    ASSERT_TRUE(library.Import({folder.string()}));
    ASSERT_TRUE(ImportDone());
    fs::remove(alien);
    // Only the video whose file was deleted is removed; Heat stays and is still shown.
    const PurgeResult result = library.PurgeMissingFilms();
    EXPECT_EQ(result.removed, 1);
    EXPECT_FALSE(library.Store().HasItem(alien));
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("Heat"));
}

}  // namespace
}  // namespace cineshelf
