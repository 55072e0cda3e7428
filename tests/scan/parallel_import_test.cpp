// The import makes thumbnails and looks up side files for several films at once, while the
// store rows, the wall items and the status texts come in the order of one film after another.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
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
using testing::ElementsAreArray;
using testing::StartsWith;

constexpr int kFilms = 40;
constexpr int kStoredFilm = 7;    // stored by an earlier import
constexpr int kRemovedFilm = 13;  // removed by the user
constexpr int kUnreadablePoster = 21;

std::string FilmName(int index) {
    return "Film" + std::string(index < 10 ? "0" : "") + std::to_string(index);
}

void WritePoster(const std::filesystem::path& file, int index) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(120, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index * 9 % 360, 200, 200));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPG"));
}

// A thumbnail maker that counts the calls running at the same time.
class CountingMaker {
  public:
    // `waitForCompany`: each call waits (up to a while) until another runs beside it.
    explicit CountingMaker(bool waitForCompany = false) : waitForCompany_(waitForCompany) {}

    ThumbnailMaker Maker() {
        return [this](const std::filesystem::path& source, const std::filesystem::path& target) {
            {
                std::unique_lock lock(mutex_);
                if (!inFlight_.insert(target).second) sameTargetAtOnce_ = true;
                peak_ = std::max(peak_, static_cast<int>(inFlight_.size()));
                changed_.notify_all();
                if (waitForCompany_ && !gaveUp_) {
                    const bool company = changed_.wait_for(lock, std::chrono::seconds(3),
                                                           [this] { return peak_ >= 2; });
                    gaveUp_ = !company;
                }
            }
            const ThumbnailResult result = TryMakePosterThumbnail(source, target);
            std::lock_guard lock(mutex_);
            inFlight_.erase(target);
            return result;
        };
    }
    int Peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    bool SameTargetAtOnce() {
        std::lock_guard lock(mutex_);
        return sameTargetAtOnce_;
    }

  private:
    const bool waitForCompany_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::filesystem::path> inFlight_;
    int peak_ = 0;
    bool gaveUp_ = false;
    bool sameTargetAtOnce_ = false;
};

// A library of films with real JPEG posters; a third of them have an NFO with their title.
class ParallelImportTest : public testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < kFilms; ++i) {
            const auto folder = library / FilmName(i);
            WriteFile(folder / (FilmName(i) + ".mkv"), "");
            if (i == kUnreadablePoster) {
                WriteFile(folder / "poster.jpg", "not a picture");
            } else {
                WritePoster(folder / "poster.jpg", i);
            }
            if (i % 3 == 0) {
                WriteFile(folder / (FilmName(i) + ".nfo"),
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>" + Title(i) +
                              "</title><premiered>2001-01-01</premiered></movie>\n");
            }
        }
        WriteSetting(ini::kFilterSection, ini::kLibraryFolders, library.string());
        WriteSetting(ini::kFilterSection, ini::kIgnoredWords, "1080P");
        LoadSettings();
        store.Create();
    }
    void TearDown() override {
        if (scanner) scanner->StopWorkers();
        store.Close();
    }

    void MakeScanner(ThumbnailMaker maker = DefaultThumbnailMaker()) {
        scanner.emplace(store, view.shown, nullptr, std::move(maker));
        scanner->SetRules(LibraryRules::From(GetSettings()));
        scanner->SetProbeAfterImport(false);
    }

    static std::string Title(int index) {
        return index % 3 == 0 ? "片名" + std::to_string(index) : FilmName(index);
    }
    std::string Video(int index) const {
        return (library / FilmName(index) / (FilmName(index) + ".mkv")).string();
    }
    // The films in the order the walk lists them, with their numbers.
    std::vector<std::pair<std::string, int>> WalkOrder() {
        std::vector<std::pair<std::string, int>> order;
        for (const auto& path : scanner->CollectVideos(library.string())) {
            for (int i = 0; i < kFilms; ++i) {
                if (Video(i) == path) order.emplace_back(path, i);
            }
        }
        EXPECT_EQ(order.size(), static_cast<std::size_t>(kFilms));
        return order;
    }
    std::vector<std::string> WallPaths() {
        std::vector<std::string> paths;
        for (const auto& item : view.Items(kLibraryGroup)) paths.push_back(item.path);
        return paths;
    }
    std::vector<std::string> StoredPaths() {
        std::vector<std::string> paths;
        for (const auto& row : store.AllRows()) paths.push_back(row.Path);
        return paths;
    }
    void RunLibraryScan() {
        ASSERT_TRUE(scanner->StartLibraryScan());
        test::WaitUntilIdle(*scanner);
    }

    test::TempHome home;
    std::filesystem::path library = home.path() / "films";
    VideoDatabase store;
    RecordingView view;
    std::optional<LibraryScanner> scanner;
};

TEST_F(ParallelImportTest, WallStoreAndTextsComeInTheOrderOfOneFilmAfterAnother) {
    MakeScanner();
    store.AddItem(Title(kStoredFilm), Video(kStoredFilm), "", "");
    store.AddItem(Title(kRemovedFilm), Video(kRemovedFilm), "", "");
    store.DeleteItem(Video(kRemovedFilm));

    RunLibraryScan();

    // What one film after another gives: the new films in walk order, each wall item followed
    // by its progress text. A skipped film shows its progress only when a while has passed
    // since the last, so those texts are left out of the comparison.
    std::vector<std::string> expectedLog = {"bar 正在扫描，请耐心等待",
                                            "bar " + ImportingText(0, kFilms)};
    std::vector<std::string> skippedTexts;
    std::vector<std::string> expectedWall;
    std::vector<std::string> expectedRows = {Video(kStoredFilm)};
    int position = 0;
    for (const auto& [path, index] : WalkOrder()) {
        ++position;
        if (index == kStoredFilm || index == kRemovedFilm) {
            if (position < kFilms) skippedTexts.push_back("bar " + ImportingText(position, kFilms));
            if (position == kFilms) expectedLog.push_back("bar " + ImportingText(position, kFilms));
            continue;
        }
        expectedWall.push_back(path);
        expectedRows.push_back(path);
        expectedLog.push_back("append 0 " + Title(index));
        expectedLog.push_back("bar " + ImportingText(position, kFilms));
    }
    expectedLog.push_back("bar " + ScanDoneText(kFilms - 2, 1));

    std::vector<std::string> log;
    {
        for (const auto& line : view.Log()) {
            const bool ordered = line.starts_with("append ") || line.starts_with("bar ");
            if (ordered &&
                std::find(skippedTexts.begin(), skippedTexts.end(), line) == skippedTexts.end()) {
                log.push_back(line);
            }
        }
    }
    EXPECT_THAT(log, ElementsAreArray(expectedLog));
    EXPECT_THAT(WallPaths(), ElementsAreArray(expectedWall));
    EXPECT_THAT(StoredPaths(), ElementsAreArray(expectedRows));
    EXPECT_EQ(scanner->StoredCount, kFilms - 2);

    // Every film has its thumbnail but the one whose poster cannot be read.
    for (const auto& item : view.Items(kLibraryGroup)) {
        if (item.path == Video(kUnreadablePoster)) {
            EXPECT_EQ(item.thumbnail, "") << item.path;
        } else {
            EXPECT_TRUE(std::filesystem::is_regular_file(item.thumbnail)) << item.path;
        }
        EXPECT_EQ(item.date, item.title.starts_with("片名") ? "2001-01-01" : "暂无信息");
    }
}

TEST_F(ParallelImportTest, ThumbnailsOfSeveralFilmsAreMadeAtOnce) {
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core: the import works on one thread";
    }
    CountingMaker counting(/*waitForCompany=*/true);
    MakeScanner(counting.Maker());
    RunLibraryScan();
    EXPECT_GE(counting.Peak(), 2);
    EXPECT_EQ(store.AllRows().size(), static_cast<std::size_t>(kFilms));
}

TEST_F(ParallelImportTest, AFilmListedTwiceIsStoredOnceAndNeverLookedUpTwiceAtOnce) {
    CountingMaker counting;
    MakeScanner(counting.Maker());
    // The folder dropped twice, and one of its films by itself as well.
    ASSERT_TRUE(scanner->StartDropImport({library.string(), Video(3), library.string()}));
    test::WaitUntilIdle(*scanner);

    std::vector<std::string> walk;
    for (const auto& [path, index] : WalkOrder()) walk.push_back(path);
    EXPECT_THAT(WallPaths(), ElementsAreArray(walk));
    EXPECT_THAT(StoredPaths(), ElementsAreArray(walk));
    EXPECT_FALSE(counting.SameTargetAtOnce());
    EXPECT_EQ(view.LastBarText(), ScanDoneText(kFilms));
    EXPECT_EQ(view.BarTexts()[1], ImportingText(0, 2 * kFilms + 1));
}

TEST_F(ParallelImportTest, AFilmStoredMeanwhileByAnotherProgramGetsNoWallItem) {
    // While the import makes the thumbnail of the first film, another program stores the
    // fourth, which the import has already begun to prepare.
    std::string meanwhile;
    std::once_flag once;
    const ThumbnailMaker maker = [&](const std::filesystem::path& source,
                                     const std::filesystem::path& target) {
        std::call_once(once, [&] {
            VideoDatabase other;
            other.Create();
            other.AddItem("别处存入", meanwhile, "", "");
            other.Close();
        });
        return TryMakePosterThumbnail(source, target);
    };
    MakeScanner(maker);
    const auto walk = WalkOrder();
    meanwhile = walk[3].first;

    RunLibraryScan();

    std::vector<std::string> expectedWall;
    for (const auto& [path, index] : walk) {
        if (path != meanwhile) expectedWall.push_back(path);
    }
    EXPECT_THAT(WallPaths(), ElementsAreArray(expectedWall));
    EXPECT_EQ(store.GetItem(meanwhile, FilmColumn::kName), "别处存入");
    EXPECT_EQ(store.AllRows().size(), static_cast<std::size_t>(kFilms));
    EXPECT_EQ(view.LastBarText(), ScanDoneText(kFilms - 1));
}

TEST_F(ParallelImportTest, AFailingThumbnailEndsTheImportAtItsFilm) {
    constexpr int kFailing = 5;
    std::string failing;
    MakeScanner([&](const std::filesystem::path& source, const std::filesystem::path& target) {
        if (source.parent_path() == std::filesystem::path(failing).parent_path()) {
            throw std::runtime_error("缩略图失败");
        }
        return TryMakePosterThumbnail(source, target);
    });
    std::vector<std::string> walk;
    for (const auto& [path, index] : WalkOrder()) walk.push_back(path);
    failing = walk[kFailing];

    RunLibraryScan();

    // As one film after another: the films before it are on the wall, its row was written
    // before its thumbnail was asked for, nothing after it is stored.
    EXPECT_THAT(WallPaths(), ElementsAreArray(walk.begin(), walk.begin() + kFailing));
    EXPECT_THAT(StoredPaths(), ElementsAreArray(walk.begin(), walk.begin() + kFailing + 1));
    ASSERT_EQ(view.Notices().size(), 1u);
    EXPECT_THAT(view.Notices()[0], StartsWith("提示:扫描中断: 缩略图失败"));
    EXPECT_FALSE(scanner->IsBusy());
}

// Stopped after its Nth film, the import keeps exactly the first N, in order.
class ParallelImportStopTest : public ParallelImportTest,
                               public testing::WithParamInterface<int> {};

TEST_P(ParallelImportStopTest, StoppingKeepsAPrefixInOrder) {
    const int stopAt = GetParam();
    MakeScanner();
    scanner->SetImportProgressHook([&](const ImportProgress& progress) {
        if (progress.done == stopAt && progress.total > 0 && !progress.finished) {
            scanner->CancelImport();
        }
    });
    std::vector<std::string> walk;
    for (const auto& [path, index] : WalkOrder()) walk.push_back(path);

    RunLibraryScan();

    const std::vector<std::string> prefix(walk.begin(), walk.begin() + stopAt);
    EXPECT_THAT(WallPaths(), ElementsAreArray(prefix));
    EXPECT_THAT(StoredPaths(), ElementsAreArray(prefix));
    EXPECT_EQ(view.LastBarText(), ImportStoppedText(stopAt));
    EXPECT_FALSE(scanner->IsBusy());
}

INSTANTIATE_TEST_SUITE_P(StopPoints, ParallelImportStopTest, testing::Values(1, 17, kFilms - 1));

}  // namespace
}  // namespace cineshelf
