// Library folders that change under a scan, and what a killed scan leaves behind.

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/thumbnail.h"
#include "scan/library_scanner.h"
#include "scan/scanner_wait.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

using test::WaitUntilIdle;

class ScanRobustnessTest : public testing::Test {
  protected:
    void SetUp() override {
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, library.string());
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
        scanner.SetProbeAfterImport(false);
    }
    // Stops the scanner's workers before the fixture's members are destroyed.
    void TearDown() override { scanner.StopWorkers(); }

    std::vector<std::string> StoredPaths() {
        std::vector<std::string> paths;
        for (const auto& row : store.AllRows()) paths.push_back(row.Path);
        return paths;
    }

    test::TempHome home;
    fs::path library = home.path() / "films";
    VideoDatabase store;
    test::RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
};

TEST_F(ScanRobustnessTest, FilesRemovedAfterTheWalkListedThemAreNotStored) {
    for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) WriteFile(library / name, "");
    // A symlink to a missing file that the walk lists but that has nothing behind it; it is not
    // stored either.
    fs::create_symlink(library / "nowhere.mkv", library / "dangling.mkv");
    // The folder changes while the scan runs: b goes just before its turn.
    scanner.SetFileSeenHook([&](const std::string& path) {
        // The hook runs for each file the scan reaches, so b is deleted after the walk listed it
        // and before it can be stored.
        if (path.ends_with("/b.mkv")) fs::remove(path);
    });

    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle(scanner);
    EXPECT_THAT(StoredPaths(), testing::UnorderedElementsAre((library / "a.mkv").string(),
                                                             (library / "c.mkv").string()));
    EXPECT_EQ(view.LastBarText(), "扫描完毕,已导入 2 部影片");
}

TEST_F(ScanRobustnessTest, AnImportClearsTemporaryFilesAKilledRunLeft) {
    // Forks a child that exits at once and reaps it, giving the id of a process that is no longer
    // running.
    const pid_t ended = [] {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }();
    // Temporary names carry a process id. Files named after the ended process count as left behind
    // by a killed run.
    const auto leftover = PosterCacheFolder() / (".0123.jpg.tmp-" + std::to_string(ended) + "-4");
    const auto nfoLeftover = NfoCacheFolder() / (".0123.NFO.tmp-" + std::to_string(ended) + "-0");
    const auto thumbnail = PosterCacheFolder() / "0123.jpg";
    WriteFile(leftover, "half a thumbnail");
    WriteFile(nfoLeftover, "<movie><tit");
    WriteFile(thumbnail, "a whole one");

    // Even an import of no files clears the leftovers of both caches, while the finished thumbnail
    // stays.
    ASSERT_TRUE(scanner.StartDropImport({}));
    WaitUntilIdle(scanner);
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(nfoLeftover));
    EXPECT_TRUE(fs::exists(thumbnail));
}

}  // namespace
}  // namespace cineshelf
