#include "scan/film_record_keeper.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "scan/library_scanner.h"
#include "support/case_names.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

std::string Nfo(const std::string& title, const std::string& date, const std::string& genre) {
    return "<movie><title>" + title + "</title><premiered>" + date + "</premiered><genre>" + genre +
           "</genre></movie>";
}

// A minute ago, read once: every aging of a test sets the same instant, so aging again
// changes no time a record already holds.
timespec AMinuteAgo() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec - 60, 0};
}

// Moves every time under `root` (folders included) to `past`, so that records made afterwards
// count as settled without the test sleeping. Times of zero (copies the library has not taken
// in) keep their meaning.
void AgeTree(const fs::path& root, timespec past) {
    const timespec times[2] = {past, past};
    auto age = [&](const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && info.st_mtim.tv_sec != 0) {
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    };
    for (const auto& entry : fs::recursive_directory_iterator(root)) age(entry.path());
    age(root);
}

void Execute(const fs::path& database, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

bool SameFilm(const ListedFilm& a, const ListedFilm& b) {
    return a.item.path == b.item.path && a.item.title == b.item.title &&
           a.item.thumbnail == b.item.thumbnail && a.item.date == b.item.date &&
           a.item.info == b.item.info && a.genres == b.genres && a.hasNfo == b.hasNfo &&
           a.hasPoster == b.hasPoster;
}

class FilmRecordKeeperTest : public testing::Test {
  public:
    void SetUp() override {
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
        for (const char* name : {"Alien", "Heat", "Ran"}) {
            const fs::path folder = library / name;
            WriteFile(folder / (std::string(name) + ".mkv"), "video");
            WriteFile(folder / (std::string(name) + ".nfo"), Nfo(name, "1979-05-25", "科幻"));
            ASSERT_TRUE(store.AddItem(name, (folder / (std::string(name) + ".mkv")).native(), "",
                                      "1979-05-25"));
        }
        WriteFile(library / "Alien" / "poster.jpg", "poster bytes");
    }

    // Lists every film with the kept records, then settles the files.
    std::vector<ListedFilm> ListAndSettle() {
        auto films = scanner.ListFilms(store.Search({}));
        AgeTree(home.path(), agedTo);
        return films;
    }

    // Lists until every film comes from its record (the first listings make the copies and
    // thumbnails, take the copies in, and keep the records).
    void Settle() {
        for (int round = 0; round < 5; ++round) {
            ListAndSettle();
            if (round > 0 && scanner.ListFilmsLookUps() == 0) return;
        }
        FAIL() << "the records never settled";
    }

    // What a listing without any kept record gives: the look-up of every film.
    std::vector<ListedFilm> FullLookUp() {
        Execute(store.databaseFile, "DELETE FROM FilmRecords");
        test::RecordingView otherView;
        LibraryScanner other{store, otherView.shown, nullptr, copyThumbnail};
        return other.ListFilms(store.Search({}));
    }

    fs::path Video(const std::string& name) { return library / name / (name + ".mkv"); }

    // Lists after a change: the listing from kept records must equal a full look-up and look
    // up only `lookUps` films again.
    void ExpectListingAfterChange(int lookUps) {
        const auto listed = scanner.ListFilms(store.Search({}));
        EXPECT_EQ(scanner.ListFilmsLookUps(), lookUps);
        const auto full = FullLookUp();
        ASSERT_EQ(listed.size(), full.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_TRUE(SameFilm(listed[i], full[i]))
                << listed[i].item.path << ": " << listed[i].item.title << " " << listed[i].item.date
                << " " << listed[i].item.thumbnail << " | " << full[i].item.title << " "
                << full[i].item.date << " " << full[i].item.thumbnail;
        }
    }

    test::TempHome home;
    const timespec agedTo = AMinuteAgo();
    fs::path library = home.path() / "films";
    VideoDatabase store;
    test::RecordingView view;
    int thumbnailsMade = 0;
    ThumbnailMaker copyThumbnail = [this](const fs::path& source, const fs::path& target) {
        if (source.empty() || !fs::exists(source)) return ThumbnailResult::kNoSource;
        if (fs::exists(target)) return ThumbnailResult::kTargetExists;
        fs::create_directories(target.parent_path());
        fs::copy_file(source, target);
        ++thumbnailsMade;
        return ThumbnailResult::kMade;
    };
    LibraryScanner scanner{store, view.shown, nullptr, copyThumbnail};
};

struct ChangeCase {
    const char* name;
    std::function<void(FilmRecordKeeperTest&)> change;
    int lookUps;  // films looked up again by the listing after the change
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class FilmRecordChangeTest : public FilmRecordKeeperTest,
                             public testing::WithParamInterface<ChangeCase> {};

// Whatever changed, the listing from kept records equals a full look-up, and only the films
// whose files changed are looked up again.
TEST_P(FilmRecordChangeTest, ListsWhatAFullLookUpGives) {
    Settle();
    GetParam().change(*this);
    ExpectListingAfterChange(GetParam().lookUps);
}

// The same in a library large enough that a listing reads every record at once and checks
// them in slices on every core; the three films come first, more films without NFO follow.
class LargeFilmRecordChangeTest : public FilmRecordChangeTest {
  public:
    static constexpr int kMoreFilms = 1200;

    void SetUp() override {
        FilmRecordChangeTest::SetUp();
        for (int i = 0; i < kMoreFilms; ++i) {
            const fs::path video = More(i);
            WriteFile(video, "video");
            ASSERT_TRUE(store.AddItem("Film " + std::to_string(i), video.native(), "", ""));
        }
    }

    fs::path More(int i) {
        const std::string name = "more" + std::to_string(i);
        return library / "more" / name / (name + ".mkv");
    }
};

TEST_P(LargeFilmRecordChangeTest, ListsWhatAFullLookUpGives) {
    Settle();
    GetParam().change(*this);
    ExpectListingAfterChange(GetParam().lookUps);
}

TEST_F(LargeFilmRecordChangeTest, AChangeInTheLastSliceIsSeen) {
    Settle();
    const fs::path last = More(kMoreFilms - 1);
    WriteFile(fs::path(last).replace_extension(".nfo"), Nfo("最后", "2001-01-01", "剧情"));
    ExpectListingAfterChange(1);
}

const auto kChangeCases = testing::Values(
    ChangeCase{"Nothing", [](FilmRecordKeeperTest&) {}, 0},
    ChangeCase{"NFO rewritten in place by another program",
               [](FilmRecordKeeperTest& test) {
                   WriteFile(test.library / "Heat" / "Heat.nfo", Nfo("Heat", "1995-12-15", "犯罪"));
               },
               1},
    ChangeCase{"poster added beside a video",
               [](FilmRecordKeeperTest& test) {
                   WriteFile(test.library / "Ran" / "poster.jpg", "another poster");
               },
               1},
    ChangeCase{"NFO removed",
               [](FilmRecordKeeperTest& test) { fs::remove(test.library / "Heat" / "Heat.nfo"); },
               1},
    ChangeCase{"thumbnail cache emptied",
               [](FilmRecordKeeperTest&) {
                   fs::remove_all(PosterCacheFolder());
                   fs::create_directories(PosterCacheFolder());
               },
               1},
    ChangeCase{"row changed by the store (a rename)",
               [](FilmRecordKeeperTest& test) {
                   test.store.UpdateItem(test.Video("Ran").native(), FilmColumn::kName, "乱");
               },
               1},
    ChangeCase{"technical text stored by the probe",
               [](FilmRecordKeeperTest& test) {
                   test.store.UpdateItem(test.Video("Heat").native(), FilmColumn::kInfo,
                                         "1920,1080,1,MKV,24,16:9,AAC,1");
               },
               0},
    ChangeCase{"library folder gone",
               [](FilmRecordKeeperTest& test) { fs::remove_all(test.library / "Alien"); }, 1});
INSTANTIATE_TEST_SUITE_P(Changes, FilmRecordChangeTest, kChangeCases, test::CaseName());
INSTANTIATE_TEST_SUITE_P(Changes, LargeFilmRecordChangeTest, kChangeCases, test::CaseName());

TEST_F(FilmRecordKeeperTest, RecordsCarryWhatTheFiltersAsk) {
    Settle();
    const auto films = scanner.ListFilms(store.Search({}));
    ASSERT_EQ(films.size(), 3u);
    EXPECT_EQ(films[0].genres, "科幻");
    EXPECT_TRUE(films[0].hasNfo);
    EXPECT_TRUE(films[0].hasPoster);
    EXPECT_FALSE(films[1].hasPoster);
    EXPECT_FALSE(films[0].item.thumbnail.empty());
    EXPECT_EQ(films[1].item.date, "1979-05-25");
}

TEST_F(FilmRecordKeeperTest, AFreshlyWrittenFileIsNotTrustedUntilItSettles) {
    Settle();
    WriteFile(library / "Heat" / "Heat.nfo", Nfo("Heat", "1995-12-15", "犯罪"));
    scanner.ListFilms(store.Search({}));
    scanner.ListFilms(store.Search({}));
    EXPECT_EQ(scanner.ListFilmsLookUps(), 1) << "a time within the last seconds is not kept";
}

TEST_F(FilmRecordKeeperTest, AnOlderRecordTableIsMadeAgain) {
    Settle();
    store.Close();
    // An older layout: the same name, other columns.
    Execute(store.databaseFile,
            "DROP TABLE FilmRecords; CREATE TABLE FilmRecords(Path TEXT, Old TEXT);"
            "INSERT INTO FilmRecords VALUES ('x', 'y');");
    store.Create();
    EXPECT_TRUE(store.FilmRecords().empty());
    EXPECT_EQ(scanner.ListFilms(store.Search({})).size(), 3u);
    EXPECT_EQ(store.FilmRecords().size(), 3u);
    EXPECT_EQ(store.AllRows().size(), 3u) << "testTable untouched";
}

}  // namespace
}  // namespace cineshelf
