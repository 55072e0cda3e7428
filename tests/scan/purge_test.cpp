/*
 * Tests the clean-up that drops stored films whose files are gone, along with the two checks it
 * uses: whether a path lies below a library folder, and whether a library folder can be reached.
 * The fixture sets up four library folders in different states. Film stores films with a cached
 * thumbnail and NFO each, and PurgeMissingVideos runs against the store, the shown films and the
 * listing that refills them. Each test then checks the store's rows and removed list, the cache
 * files, the refilled library group and the bar text. Reachability also depends on a device number
 * the store remembers for each folder.
 */
#include "scan/purge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "support/case_names.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// One IsBelowFolder case: a path, a folder, and whether the path should count as lying inside that
// folder.
struct BelowCase {
    const char* path;
    const char* folder;
    bool below;
};

// Lets gtest print a failing case as its quoted path and folder.
void PrintTo(const BelowCase& c, std::ostream* out) {
    *out << test::Quoted(c.path) << " in " << test::Quoted(c.folder);
}

class IsBelowFolderTest : public testing::TestWithParam<BelowCase> {};

// The cases compare whole path components: /films2 and /film are not below /films, and a folder is
// not below itself. Double slashes, dot and double-dot parts are tidied before comparing. An empty
// path or folder is never below anything.
TEST_P(IsBelowFolderTest, ComparesWholeNames) {
    const auto& c = GetParam();
    EXPECT_EQ(IsBelowFolder(c.path, c.folder), c.below) << c.path << " in " << c.folder;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsBelowFolderTest,
    testing::Values(BelowCase{"/films/a.mkv", "/films", true},
                    BelowCase{"/films/a.mkv", "/films/", true},
                    BelowCase{"/films/deep/er/a.mkv", "/films", true},
                    BelowCase{"/films2/a.mkv", "/films", false},  // a longer sibling name
                    BelowCase{"/film/a.mkv", "/films", false},    // a shorter one
                    BelowCase{"/films", "/films", false},         // the folder itself
                    BelowCase{"/films/a.mkv", "/films/a.mkv", false},
                    BelowCase{"/films//x/./a.mkv", "/films/x", true},  // written untidily
                    BelowCase{"/films/x/../y/a.mkv", "/films/x", false},
                    BelowCase{"/a.mkv", "/", true},
                    BelowCase{"/FILMS/a.mkv", "/films", false},  // letter case counts
                    BelowCase{"", "/films", false}, BelowCase{"/films/a.mkv", "", false}));

// A library of stored films, some of whose files are gone, in library folders that are there,
// missing, or empty like a mount point without its disk.
class PurgeTest : public testing::Test {
  protected:
    // Lays out the folders before the settings are loaded. present holds a file so it has
    // something in it, mountPoint exists but stays empty, notAFolder is a plain file, and
    // unplugged is never made.
    void SetUp() override {
        fs::create_directories(mountPoint);
        WriteFile(present / "keeps-the-folder-readable.txt", "");
        WriteFile(notAFolder, "a file where a library folder should be");
        // Joins the four folders with |, written untidily: a trailing slash after usb, spaces
        // around the mount point and an empty entry before nas. The later tests count films in all
        // four as library films, so each form must still be read as a folder.
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders,
                     present.string() + "|" + unplugged.string() + "/| " + mountPoint.string() +
                         " ||" + notAFolder.string());
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
    }

    // Stores a film with a thumbnail and a cached NFO; `onDisk` decides whether its file exists.
    std::string Film(const fs::path& file, bool onDisk) {
        // With onDisk false the film has its row and cache files but no video file, which is what
        // the purge looks for.
        if (onDisk) WriteFile(file, "");
        // The stem becomes the stored title; later calls look the film up by its full path.
        EXPECT_TRUE(store.AddItem(file.stem().string(), file.string(), "", ""));
        // Both cache files are written so a test can see which one the purge deletes.
        WriteFile(ThumbnailCachePath(file), "thumbnail");
        WriteFile(NfoCachePath(file), "<movie/>");
        return file.string();
    }

    std::vector<std::string> StoredPaths() {
        std::vector<std::string> paths;
        for (const auto& row : store.AllRows()) paths.push_back(row.Path);
        return paths;
    }

    test::TempHome home;
    fs::path present = home.path() / "films";
    fs::path unplugged = home.path() / "usb";  // never made
    fs::path mountPoint = home.path() / "mnt" / "share";
    fs::path notAFolder = home.path() / "nas";
    VideoDatabase store;
    test::RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
    LibraryListing listing{store, scanner, view.shown};
};

// All three films are deleted first, so they sit only on the store's removed list. The purge
// forgets a removed entry only when its folder is reachable and its file is missing, which here is
// just gone.
TEST_F(PurgeTest, ForgetsRemovalsOfFilesThatAreGoneButNotOfReachableOrUnpluggedOnes) {
    const auto here = Film(present / "here.mkv", true);
    const auto gone = Film(present / "gone.mkv", false);
    const auto onStick = Film(unplugged / "stick.mkv", false);
    for (const auto& path : {here, gone, onStick}) store.DeleteItem(path);

    const PurgeResult result =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_EQ(result.removed, 0) << "removed films are not in the library";
    EXPECT_TRUE(store.IsRemoved(here)) << "its file is there: it stays out of the scans";
    EXPECT_FALSE(store.IsRemoved(gone));
    EXPECT_TRUE(store.IsRemoved(onStick)) << "its disk may come back";
    EXPECT_TRUE(StoredPaths().empty());
}

// Traced: here and droppedHere stay because their files exist. gone and droppedGone are purged:
// their files are missing, and their folders are reachable or outside every library folder.
// onStick, onShare and onNas are kept because usb is missing, mnt/share is empty and nas is a
// file. That gives removed 2 and kept 3.
TEST_F(PurgeTest, KeepsFilmsOfUnreachableLibraryFoldersAndPurgesTheRest) {
    const auto here = Film(present / "here.mkv", true);
    const auto gone = Film(present / "sub" / "gone.mkv", false);
    const auto onStick = Film(unplugged / "a" / "stick.mkv", false);
    const auto onShare = Film(mountPoint / "share.mkv", false);
    const auto onNas = Film(notAFolder / "nas.mkv", false);
    const auto droppedGone = Film(home.path() / "usb2" / "dropped.mkv", false);  // not below usb
    const auto droppedHere = Film(home.path() / "elsewhere" / "dropped.mkv", true);

    const PurgeResult result =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);

    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.kept, 3);
    EXPECT_EQ(result.error, "");
    EXPECT_THAT(StoredPaths(), UnorderedElementsAre(here, onStick, onShare, onNas, droppedHere));
    // A purged film loses its thumbnail, but its cached NFO stays.
    for (const auto& purged : {gone, droppedGone}) {
        EXPECT_FALSE(fs::exists(ThumbnailCachePath(purged))) << purged;
        EXPECT_TRUE(fs::exists(NfoCachePath(purged))) << "the cached NFO stays: " << purged;
    }
    for (const auto& kept : {here, onStick, onShare, onNas, droppedHere}) {
        EXPECT_TRUE(fs::exists(ThumbnailCachePath(kept))) << kept;
    }

    // The wall was emptied and shows the library again, and the bar says what was kept.
    EXPECT_EQ(view.Items(kLibraryGroup).size(), 5u);
    // The bar gives the five shown results and a timing, then says three films were kept because
    // their library folder could not be reached.
    EXPECT_THAT(view.LastBarText(),
                testing::MatchesRegex("共5个结果,耗时[0-9.]+秒。有3部影片所在的媒体库文件夹无法"
                                      "访问,已保留"));
    EXPECT_TRUE(view.Notices().empty());

    // Once the disk is back and the file is really gone, the film goes too.
    fs::create_directories(unplugged / "a");
    // usb now holds entries, so it is reachable, while stick.mkv is still absent. onStick is
    // purged and onShare and onNas stay kept, giving removed 1 and kept 2.
    WriteFile(unplugged / "other.mkv", "");
    const PurgeResult again =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_EQ(again.removed, 1);
    EXPECT_EQ(again.kept, 2);
    EXPECT_FALSE(fs::exists(ThumbnailCachePath(onStick)));
}

// With every file present nothing is removed or kept, yet the purge still clears the search group
// and refills the library group from the store.
TEST_F(PurgeTest, WithEveryFileThereNothingGoesButTheWallIsRefilled) {
    const auto a = Film(present / "a.mkv", true);
    const auto b = Film(home.path() / "dropped.mkv", true);
    view.PutItem(kSearchGroup, {"/stale", "stale", "", "", ""});

    const PurgeResult result =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.kept, 0);
    EXPECT_THAT(StoredPaths(), ElementsAre(a, b));
    EXPECT_TRUE(view.Items(kSearchGroup).empty());
    EXPECT_EQ(view.Items(kLibraryGroup).size(), 2u);
    EXPECT_THAT(view.LastBarText(), testing::MatchesRegex("共2个结果,耗时[0-9.]+秒。"));
}

// The store was never created. The purge puts the store's error text in result.error and shows it
// as a prefixed notice.
TEST(PurgeFailureTest, AStoreThatFailsGivesANoticeNotACrash) {
    test::TempHome home;
    LoadSettings();
    VideoDatabase store;  // never opened
    test::RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
    LibraryListing listing{store, scanner, view.shown};

    const PurgeResult result =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_EQ(result.removed, 0);
    EXPECT_EQ(result.error, "影片数据库未打开");
    EXPECT_THAT(view.Notices(), ElementsAre("提示:删除失效数据未完成: 影片数据库未打开"));
}

// A folder counts only if it exists as a directory and holds at least one entry, hidden ones
// included. A trailing slash makes no difference.
TEST(LibraryFolderReachableTest, NeedsAFolderWithSomethingInIt) {
    test::TempDir dir;
    const auto folder = dir.path() / "lib";
    EXPECT_FALSE(IsLibraryFolderReachable(folder.string())) << "missing";
    fs::create_directories(folder);
    EXPECT_FALSE(IsLibraryFolderReachable(folder.string())) << "empty, like a bare mount point";
    WriteFile(folder / ".hidden", "");
    EXPECT_TRUE(IsLibraryFolderReachable(folder.string()));
    EXPECT_TRUE(IsLibraryFolderReachable(folder.string() + "/"));
    EXPECT_FALSE(IsLibraryFolderReachable((folder / ".hidden").string())) << "a file";
}

// An empty library folder on the device its films were stored from was emptied; on another,
// it is a mount point whose disk is away, or another disk is mounted there.
TEST(LibraryFolderReachableTest, TheStoredDeviceTellsAnEmptiedFolderFromABareMountPoint) {
    test::TempDir dir;
    const auto folder = dir.path() / "lib";
    fs::create_directories(folder);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The folder's real device number from stat, used as the stored device in the cases below.
    const auto device = static_cast<std::uint64_t>(info.st_dev);
    struct Case {
        const char* name;
        bool filled;
        std::optional<std::uint64_t> storedDevice;
        bool reachable;
    };
    // The cases run in order on one folder, each adding or removing a.mkv first. An empty folder
    // is reachable only when the stored device matches its own. A filled one is unreachable only
    // when a stored device differs.
    for (const Case& c : {Case{"empty, device unknown", false, std::nullopt, false},
                          Case{"empty on its device: emptied", false, device, true},
                          Case{"empty on another: bare mount point", false, device + 1, false},
                          Case{"filled, device unknown", true, std::nullopt, true},
                          Case{"filled on its device", true, device, true},
                          Case{"filled on another: another disk", true, device + 1, false}}) {
        SCOPED_TRACE(c.name);
        if (c.filled) {
            WriteFile(folder / "a.mkv", "");
        } else {
            // Removing a file that is not there just returns false, so the first case needs no
            // a.mkv to exist.
            fs::remove(folder / "a.mkv");
        }
        EXPECT_EQ(IsLibraryFolderReachable(folder.string(), c.storedDevice), c.reachable);
    }
    // A missing folder is unreachable even when a device is stored for it.
    EXPECT_FALSE(IsLibraryFolderReachable((dir.path() / "gone").string(), device));
}

// The clean-up remembers the device of a library folder that holds something, and removes the
// films of one emptied later; a scan takes the device of what it stores anew.
TEST_F(PurgeTest, AnEmptiedLibraryFolderIsNoMountPoint) {
    // Once the readable file is removed, lone is the folder's only entry, so the first purge sees
    // a filled folder and remembers its device.
    const auto lone = Film(present / "lone.mkv", true);
    fs::remove(present / "keeps-the-folder-readable.txt");
    PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_TRUE(store.FolderDevice(present.string())) << "remembered while it held the film";

    // With lone gone the folder is empty but still on the remembered device. It counts as emptied
    // rather than unmounted, so lone is purged.
    fs::remove(lone);
    const PurgeResult result =
        PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders);
    EXPECT_EQ(result.removed, 1);
    EXPECT_FALSE(store.HasItem(lone));

    // Another disk in its place: its films are kept until a scan stores from it.
    const auto away = Film(present / "away.mkv", false);
    // Storing a device one higher than the real one makes the empty folder look like a bare mount
    // point, so away, whose file is missing, is kept.
    store.RememberFolderDevice(present.string(), *store.FolderDevice(present.string()) + 1);
    EXPECT_EQ(PurgeMissingVideos(store, view.shown, listing, GetSettings().libraryFolders).kept, 1);
    EXPECT_TRUE(store.HasItem(away));
}

}  // namespace
}  // namespace cineshelf
