// The import's progress (the walk counts the videos first, so every step knows its total)
// and its stop button (it keeps what was stored and ends with its own text).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "library/settings.h"
#include "metadata/thumbnail.h"
#include "scan/library_scanner.h"
#include "scan/scanner_wait.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::RecordingView;
using test::WriteFile;
using testing::ElementsAre;
using testing::ElementsAreArray;

class ImportProgressTest : public testing::Test {
  protected:
    void SetUp() override {
        // Two library folders: the total covers both, counted before anything is stored.
        for (int i = 0; i < kFilms; ++i) {
            const auto folder = i % 2 == 0 ? first : second;
            WriteFile(folder / ("film" + std::to_string(i) + ".mkv"), "");
        }
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders,
                     first.string() + "|" + second.string());
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
        scanner.SetProbeAfterImport(false);
        scanner.SetImportProgressHook([this](const ImportProgress& progress) {
            std::lock_guard lock(mutex);
            reports.push_back(progress);
            if (stopAt >= 0 && progress.done == stopAt && !progress.finished) {
                scanner.CancelImport();
            }
        });
    }
    void TearDown() override {
        scanner.StopWorkers();
        store.Close();
    }

    void WaitUntilIdle() { test::WaitUntilIdle(scanner); }

    static constexpr int kFilms = 6;
    test::TempHome home;
    std::filesystem::path first = home.path() / "films-a";
    std::filesystem::path second = home.path() / "films-b";
    VideoDatabase store;
    RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
    std::mutex mutex;
    std::vector<ImportProgress> reports;
    int stopAt = -1;
};

TEST_F(ImportProgressTest, EveryStepOfALibraryScanKnowsTheTotal) {
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle();
    std::vector<std::string> expected = {"正在扫描，请耐心等待"};
    for (int done = 0; done <= kFilms; ++done) expected.push_back(ImportingText(done, kFilms));
    expected.push_back("扫描完毕,已导入 6 部影片");
    EXPECT_THAT(view.BarTexts(), ElementsAreArray(expected));

    std::lock_guard lock(mutex);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().total, 0) << "the walk is reported before its total is known";
    EXPECT_FALSE(reports.front().finished);
    EXPECT_EQ(reports[reports.size() - 2].done, kFilms);
    EXPECT_EQ(reports[reports.size() - 2].total, kFilms);
    EXPECT_TRUE(reports.back().finished) << "the end is reported once, last";
}

TEST_F(ImportProgressTest, StoppingKeepsWhatWasStoredAndSaysSo) {
    stopAt = 2;
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle();
    EXPECT_EQ(store.AllRows().size(), 2u) << "the two videos stored before the stop stay";
    EXPECT_EQ(view.LastBarText(), "已停止,已导入 2 部影片");
    EXPECT_EQ(view.Count(kLibraryGroup), 2);
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(reports.back().finished);
    }

    // The next import is a fresh one: the stop asked of the last does not carry over.
    stopAt = -1;
    view.ClearBarTexts();
    ASSERT_TRUE(scanner.StartLibraryScan());
    WaitUntilIdle();
    EXPECT_EQ(store.AllRows().size(), static_cast<std::size_t>(kFilms));
    EXPECT_EQ(view.LastBarText(), "扫描完毕,已导入 4 部影片");
}

TEST_F(ImportProgressTest, ADropCountsItsFilesAndFoldersTogether) {
    const auto single = home.path() / "single.mp4";
    WriteFile(single, "");
    ASSERT_TRUE(scanner.StartDropImport({single.string(), first.string()}));
    WaitUntilIdle();
    EXPECT_THAT(view.BarTexts(), ElementsAre("正在扫描，请耐心等待", "正在存入 0/4 …",
                                             "正在存入 1/4 …", "正在存入 2/4 …", "正在存入 3/4 …",
                                             "正在存入 4/4 …", "扫描完毕,已导入 4 部影片"));
}

TEST_F(ImportProgressTest, StoppingADropEndsItWithTheStoppedText) {
    stopAt = 1;
    ASSERT_TRUE(scanner.StartDropImport({second.string()}));
    WaitUntilIdle();
    EXPECT_EQ(store.AllRows().size(), 1u);
    EXPECT_EQ(view.LastBarText(), "已停止,已导入 1 部影片");
}

}  // namespace
}  // namespace cineshelf
