#include "library/video_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class VideoDBTest : public testing::Test {
  protected:
    void SetUp() override { store.Create(home.path() / "Data"); }
    void TearDown() override { store.Close(); }

    test::TempDir home;
    VideoDatabase store;
};

TEST_F(VideoDBTest, CreatesTheTableWithTheExactStatement) {
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Data" / "Video.db"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db), SQLITE_OK);
    {
        // Finalized before the close: a connection with a live statement is not closed.
        SqliteStatement statement(db, "SELECT sql FROM sqlite_master WHERE name = 'testTable'");
        ASSERT_TRUE(statement.Step());
        EXPECT_EQ(statement.Text(0),
                  "CREATE TABLE testTable ( [Name]VARCHAR (255),[Path]VARCHAR (255) UNIQUE,"
                  "[Actor] TEXT,[RunTime] DATE,[Show] BOOLEAN,[INFO] VARCHAR)");
    }
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST_F(VideoDBTest, AddingAStoredPathChangesNothing) {
    EXPECT_TRUE(store.AddItem("Old", "/m/a.mkv", "A|B", "2019-05-01"));
    EXPECT_FALSE(store.AddItem("New", "/m/a.mkv", "C", "2020-01-01"));
    EXPECT_TRUE(store.HasItem("/m/a.mkv"));
    EXPECT_FALSE(store.HasItem("/M/A.MKV"));
    const auto rows = store.AllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "Old");
    EXPECT_EQ(rows[0].Actor, "A|B");
    EXPECT_EQ(rows[0].RunTime, "2019-05-01");
    EXPECT_EQ(rows[0].INFO, "");
}

TEST_F(VideoDBTest, ReopeningKeepsRowsAndTheTable) {
    store.AddItem("A", "/a.mkv", "", "");
    store.Close();
    store.Create(home.path() / "Data");
    EXPECT_EQ(store.AllRows().size(), 1u);
}

TEST_F(VideoDBTest, ApostrophesAndOtherBytesRoundTrip) {
    const std::string name = "It's a 'test'; DROP TABLE testTable; --";
    const std::string path = "/films/O'Brien/\xFF\xFE odd.mkv";
    ASSERT_TRUE(store.AddItem(name, path, "Conan O'Brien|Z", "2001-01-01"));
    EXPECT_EQ(store.GetItem(path, FilmColumn::kName), name);
    EXPECT_THAT(store.SearchActors("O'Brien").paths, ElementsAre(path));
    EXPECT_THAT(store.Search("o'brien").paths, ElementsAre(path)) << "found by its folder";
    store.UpdateItem(path, FilmColumn::kName, "Don't");
    EXPECT_EQ(store.GetItem(path, FilmColumn::kName), "Don't");
    store.DeleteItem(path);
    EXPECT_THAT(store.SortName().paths, IsEmpty());
}

TEST_F(VideoDBTest, LetterCaseOfPathsMatters) {
    EXPECT_TRUE(store.AddItem("a", "/m/Film.mkv", "", ""));
    EXPECT_TRUE(store.AddItem("b", "/m/film.mkv", "", ""));
    EXPECT_EQ(store.AllRows().size(), 2u);
    EXPECT_EQ(store.GetItem("/M/FILM.MKV", FilmColumn::kName), "");
}

struct SearchCase {
    std::string name;
    std::string text;
    std::vector<std::string> paths;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class VideoDBSearchTest : public VideoDBTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(VideoDBSearchTest, FindsTitlePathOrActorFolded) {
    struct Film {
        std::string title, path, actors;
    };
    const std::vector<Film> films = {
        {"Compass: Vienna", "/films/cv/compass.mkv", ""},
        {"Alien", "/films/Alien/alien.mkv", "Sigourney Weaver|Tom Skerritt"},
        {"Aliens", "/films/sequel.mkv", "Sigourney Weaver"},
        {"流浪地球", "/films/中文电影/wandering.mkv", "吴京"},
        {"ＡＢＣ Ｆｉｌｍ", "/films/x1.mkv", ""},
        {"Ästhetik", "/films/x2.mkv", ""},
        {"ΣΟΦΙΑ", "/films/x3.mkv", ""},
        {"a_b", "/films/x4.mkv", ""},
        {"axb", "/films/x5.mkv", ""},
        {"100%", "/films/x6.mkv", ""},
        {"Heat", "/films/HEAT.mkv", "Al Pacino|Robert De Niro"},
        {"Léon", "/films/x7.mkv", "Jean Reno|Natalie Portman"},
        {"無間道", "/films/x8.mkv", "劉德華|梁朝偉"},
        {"让子弹飞", "/films/x9.mkv", "姜文"},
        {"Cast Away", "/films/x10.mkv", "Tom Hanks"},
        {"Forrest Gump", "/films/x11.mkv", "Tom Hanks|Robin Wright"},
    };
    for (const auto& film : films) {
        ASSERT_TRUE(store.AddItem(film.title, film.path, film.actors, ""));
    }
    const auto result = store.Search(GetParam().text);
    EXPECT_EQ(result.paths, GetParam().paths);
    EXPECT_EQ(result.titles.size(), result.paths.size());
    EXPECT_EQ(result.infoTexts.size(), result.paths.size());
    EXPECT_EQ(result.actors.size(), result.paths.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoDBSearchTest,
    testing::Values(
        SearchCase{"WholeTitle", "Compass: Vienna", {"/films/cv/compass.mkv"}},
        SearchCase{"TitleInOtherCase", "compass: VIENNA", {"/films/cv/compass.mkv"}},
        SearchCase{"TitleOrPath", "alien", {"/films/Alien/alien.mkv", "/films/sequel.mkv"}},
        SearchCase{"FileNameOnly", "sequel", {"/films/sequel.mkv"}},
        SearchCase{"FolderName", "中文电影", {"/films/中文电影/wandering.mkv"}},
        SearchCase{"ChineseTitle", "地球", {"/films/中文电影/wandering.mkv"}},
        SearchCase{"HalfWidthFindsFullWidth", "abc film", {"/films/x1.mkv"}},
        SearchCase{"FullWidthFindsHalfWidth", "ｈｅａｔ", {"/films/HEAT.mkv"}},
        SearchCase{"LatinAccentsInOtherCase", "ÄSTHETIK", {"/films/x2.mkv"}},
        SearchCase{"GreekInOtherCase", "σοφια", {"/films/x3.mkv"}},
        SearchCase{"UnderscoreIsPlain", "a_b", {"/films/x4.mkv"}},
        SearchCase{"PercentIsPlain", "%", {"/films/x6.mkv"}},
        SearchCase{"NothingMatches", "Ronin", {}},
        SearchCase{"WithoutAccents", "leon", {"/films/x7.mkv"}},
        SearchCase{"SimplifiedFindsTraditional", "无间道", {"/films/x8.mkv"}},
        SearchCase{"TraditionalFindsSimplified", "讓子彈飛", {"/films/x9.mkv"}},
        SearchCase{"Actor", "Tom Hanks", {"/films/x10.mkv", "/films/x11.mkv"}},
        SearchCase{"ActorInOtherCase", "al pacino", {"/films/HEAT.mkv"}},
        SearchCase{"ActorInOtherScript", "刘德华", {"/films/x8.mkv"}},
        SearchCase{"PartOfAnActor", "sigourney", {"/films/Alien/alien.mkv", "/films/sequel.mkv"}},
        SearchCase{
            "EmptyListsAll",
            "",
            {"/films/cv/compass.mkv", "/films/Alien/alien.mkv", "/films/sequel.mkv",
             "/films/中文电影/wandering.mkv", "/films/x1.mkv", "/films/x2.mkv", "/films/x3.mkv",
             "/films/x4.mkv", "/films/x5.mkv", "/films/x6.mkv", "/films/HEAT.mkv", "/films/x7.mkv",
             "/films/x8.mkv", "/films/x9.mkv", "/films/x10.mkv", "/films/x11.mkv"}}),
    test::CaseName());

TEST_F(VideoDBTest, ActorSearchTakesWildcardsAsPlainCharacters) {
    store.AddItem("A", "/a", "Ann_Lee", "");
    store.AddItem("B", "/b", "AnnXLee", "");
    EXPECT_THAT(store.SearchActors("Ann_Lee").paths, ElementsAre("/a"));
    EXPECT_THAT(store.SearchActors("%").paths, IsEmpty());
}

TEST_F(VideoDBTest, ActorSearchFillsActorsAndEmptyTextListsAll) {
    store.AddItem("A", "/a", "张三|李四", "");
    store.AddItem("B", "/b", "王五", "");
    const auto hits = store.SearchActors("李四");
    EXPECT_THAT(hits.paths, ElementsAre("/a"));
    EXPECT_THAT(hits.actors, ElementsAre("张三|李四"));
    EXPECT_THAT(hits.infoTexts, ElementsAre("")) << "the listing shows INFO without asking again";
    EXPECT_EQ(store.SearchActors("").paths.size(), 2u);
}

TEST_F(VideoDBTest, SortByDateTakesBareYearsAmongTheDatesAndUndatedLast) {
    store.AddItem("y1999", "/1", "", "1999");
    store.AddItem("d2001", "/2", "", "2001-01-01");
    store.AddItem("none", "/3", "", "");
    store.AddItem("y2020", "/4", "", "2020");
    store.AddItem("d2019", "/5", "", "2019-05-01");
    const auto sorted = store.SortRunTime();
    EXPECT_THAT(sorted.titles, ElementsAre("y2020", "d2019", "d2001", "y1999", "none"));
    EXPECT_EQ(sorted.actors.size(), 5u) << "one actor text per row";
    EXPECT_EQ(sorted.infoTexts.size(), 5u);
    EXPECT_EQ(store.GetItem("/4", FilmColumn::kRunTime), "2020");
}

TEST_F(VideoDBTest, SortByNameAndRandomListEveryRow) {
    store.AddItem("b", "/b", "", "");
    store.AddItem("a", "/a", "", "");
    store.AddItem("c", "/c", "", "");
    EXPECT_THAT(store.SortName().titles, ElementsAre("a", "b", "c"));
    auto random = store.SortRandom().titles;
    std::sort(random.begin(), random.end());
    EXPECT_THAT(random, ElementsAre("a", "b", "c"));
}

TEST_F(VideoDBTest, EmptyTableGivesEmptyResults) {
    for (const auto& result :
         {store.Search(""), store.SearchActors(""), store.SearchActors("x"), store.SortName(),
          store.SortAdded(), store.SortRunTime(), store.SortRandom()}) {
        EXPECT_THAT(result.paths, IsEmpty());
        EXPECT_THAT(result.titles, IsEmpty());
        EXPECT_THAT(result.actors, IsEmpty());
        EXPECT_THAT(result.infoTexts, IsEmpty());
    }
}

TEST_F(VideoDBTest, InfoIsEmptyUntilProbedAndMissingRowsReadEmpty) {
    store.AddItem("a", "/a", "", "");
    EXPECT_EQ(store.GetItem("/a", FilmColumn::kInfo), "");
    store.UpdateItem("/a", FilmColumn::kInfo, "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    EXPECT_EQ(store.GetItem("/a", FilmColumn::kInfo), "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    EXPECT_EQ(store.GetItem("/missing", FilmColumn::kInfo), "");
}

TEST_F(VideoDBTest, UnprobedListsTheRowsWithoutTechnicalTextInLibraryOrder) {
    store.AddItem("a", "/a", "", "");
    store.AddItem("b", "/b", "", "");
    store.AddItem("c", "/c", "", "");
    store.AddItem("d", "/d", "", "");
    store.UpdateItem("/b", FilmColumn::kInfo, "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    {
        // Another program may leave the column NULL; a number is a text the probe wrote.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.databaseFile.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE testTable SET INFO = NULL WHERE Path = '/c';"
                               "UPDATE testTable SET INFO = 0 WHERE Path = '/d'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_EQ(store.Unprobed().paths, (std::vector<std::string>{"/a", "/c"}));

    store.SetPrivate("/a", true);
    store.SetPrivateHidden(true);
    EXPECT_EQ(store.Unprobed().paths, (std::vector<std::string>{"/c"}))
        << "hidden while locked, as in every listing";
}

TEST(FilmColumnTest, EachColumnHasTheTablesOwnName) {
    for (const auto column : {FilmColumn::kName, FilmColumn::kPath, FilmColumn::kActor,
                              FilmColumn::kRunTime, FilmColumn::kInfo}) {
        const std::string name(SqlName(column));
        EXPECT_NE(kCreateTableSql.find("[" + name + "]"), std::string_view::npos) << name;
        EXPECT_EQ(FilmColumnNamed(name), column) << name;
    }
}

TEST(FilmColumnTest, ANameFromOutsideIsTakenInAnyLetterCaseOfTheTables) {
    EXPECT_EQ(FilmColumnNamed("name"), FilmColumn::kName);
    EXPECT_EQ(FilmColumnNamed("NAME"), FilmColumn::kName);
    EXPECT_EQ(FilmColumnNamed("runtime"), FilmColumn::kRunTime);
    EXPECT_EQ(FilmColumnNamed("info"), FilmColumn::kInfo);
    for (const std::string_view text :
         {"Name FROM testTable; --", "Name = 'x', Path", "", "Names", "Nam", "rowid"}) {
        try {
            FilmColumnNamed(text);
            ADD_FAILURE() << text;
        } catch (const StoreError& error) {
            EXPECT_EQ(error.what(), "未知的数据列: " + std::string(text));
        }
    }
}

TEST_F(VideoDBTest, EveryColumnIsReadAndWrittenByItsName) {
    store.AddItem("a", "/a", "", "");
    for (const auto column :
         {FilmColumn::kName, FilmColumn::kActor, FilmColumn::kRunTime, FilmColumn::kInfo}) {
        const std::string text = "text of " + std::string(SqlName(column));
        store.UpdateItem("/a", column, text);
        EXPECT_EQ(store.GetItem("/a", column), text);
    }
    EXPECT_EQ(store.GetItem("/a", FilmColumn::kName), "text of Name");
    EXPECT_EQ(store.GetItem("/a", FilmColumn::kPath), "/a");
}

TEST_F(VideoDBTest, OperationsWithoutAConnectionReportAnError) {
    store.Close();
    EXPECT_THROW(store.AddItem("a", "/a", "", ""), StoreError);
    EXPECT_THROW(store.SortName(), StoreError);
    EXPECT_THROW(store.GetItem("/a", FilmColumn::kInfo), StoreError);
}

TEST_F(VideoDBTest, SharedConnectionServesSeveralThreads) {
    std::vector<std::jthread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i) {
                const auto path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                store.AddItem("n", path, "", "");
                store.AddItem("n", path, "", "");  // the duplicate check and insert are one step
                store.Search("");
            }
        });
    }
    workers.clear();
    EXPECT_EQ(store.AllRows().size(), 400u);
}

// ---- Films the user removed ----

TEST_F(VideoDBTest, RemovalIsRememberedBesideTheLibraryTable) {
    store.AddItem("Alien", "/m/alien.mkv", "Sigourney Weaver|Tom Skerritt", "1979-05-25");
    store.UpdateItem("/m/alien.mkv", FilmColumn::kName, "异形 (我的标题)");
    store.UpdateItem("/m/alien.mkv", FilmColumn::kInfo,
                     "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");
    store.AddItem("Heat", "/m/heat.mkv", "", "1995");
    EXPECT_FALSE(store.IsRemoved("/m/alien.mkv"));

    store.DeleteItem("/m/alien.mkv");
    store.DeleteItem("/m/never-stored.mkv");  // not an error, and nothing to remember
    EXPECT_FALSE(store.HasItem("/m/alien.mkv"));
    EXPECT_TRUE(store.IsRemoved("/m/alien.mkv"));
    EXPECT_FALSE(store.IsRemoved("/m/never-stored.mkv"));
    EXPECT_FALSE(store.IsRemoved("/M/ALIEN.MKV")) << "paths compare exactly";
    const auto removed = store.RemovedItems();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].Path, "/m/alien.mkv");
    EXPECT_EQ(removed[0].Name, "异形 (我的标题)");
    EXPECT_EQ(removed[0].Actor, "Sigourney Weaver|Tom Skerritt");
    EXPECT_EQ(removed[0].RunTime, "1979-05-25");
    EXPECT_EQ(removed[0].INFO, "1920,1080,1.0 GB,mkv,23.976,16:9,AAC,5000");

    // The library table keeps its exact layout: other programs read it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db), SQLITE_OK);
    {
        SqliteStatement statement(db, "SELECT sql FROM sqlite_master WHERE name = 'testTable'");
        ASSERT_TRUE(statement.Step());
        EXPECT_EQ(statement.Text(0), kCreateTableSql);
        SqliteStatement rows(db, "SELECT count(*) FROM testTable");
        ASSERT_TRUE(rows.Step());
        EXPECT_EQ(rows.Text(0), "1");
    }
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST_F(VideoDBTest, RestoringPutsTheRowBackAsItWas) {
    store.AddItem("Heat", "/m/heat.mkv", "Al Pacino", "1995");  // a bare year is a number
    store.UpdateItem("/m/heat.mkv", FilmColumn::kName, "盗火线");
    store.AddItem("Dated", "/m/dated.mkv", "", "2001-01-01");
    store.AddItem("None", "/m/none.mkv", "", "");
    const auto sortedBefore = store.SortRunTime().titles;
    store.DeleteItem("/m/heat.mkv");

    EXPECT_FALSE(store.RestoreItem("/m/dated.mkv")) << "not removed";
    EXPECT_TRUE(store.RestoreItem("/m/heat.mkv"));
    EXPECT_FALSE(store.IsRemoved("/m/heat.mkv"));
    EXPECT_EQ(store.GetItem("/m/heat.mkv", FilmColumn::kName), "盗火线");
    EXPECT_EQ(store.GetItem("/m/heat.mkv", FilmColumn::kActor), "Al Pacino");
    EXPECT_EQ(store.GetItem("/m/heat.mkv", FilmColumn::kInfo), "");
    EXPECT_EQ(store.SortRunTime().titles, sortedBefore) << "the year is a number again";
    EXPECT_THAT(store.RemovedItems(), IsEmpty());
    EXPECT_FALSE(store.RestoreItem("/m/heat.mkv")) << "restored once only";
}

TEST_F(VideoDBTest, RestoreAllAndAPathStoredAgainMeanwhile) {
    for (const char* path : {"/a.mkv", "/b.mkv", "/c.mkv"}) store.AddItem(path, path, "", "");
    for (const char* path : {"/a.mkv", "/b.mkv", "/c.mkv"}) store.DeleteItem(path);
    // Another program stored /b.mkv again: its present row wins, the removal is forgotten.
    store.AddItem("new b", "/b.mkv", "", "");
    EXPECT_EQ(store.RemovedItems().size(), 2u) << "a stored path is not listed as removed";

    EXPECT_EQ(store.RestoreAllItems(), 2);
    EXPECT_EQ(store.AllRows().size(), 3u);
    EXPECT_EQ(store.GetItem("/b.mkv", FilmColumn::kName), "new b");
    EXPECT_FALSE(store.IsRemoved("/b.mkv"));
    EXPECT_EQ(store.RestoreAllItems(), 0);
}

// An undone delete puts the film back where it was: the library lists in table order.
TEST_F(VideoDBTest, RestoringPutsTheFilmBackInItsPlace) {
    for (const char* path : {"/a.mkv", "/b.mkv", "/c.mkv", "/d.mkv"}) {
        store.AddItem(path, path, "", "");
    }
    store.DeleteItem("/b.mkv");
    store.DeleteItem("/d.mkv");  // the last row: a new film takes its place
    store.AddItem("/e.mkv", "/e.mkv", "", "");
    EXPECT_TRUE(store.RestoreItem("/b.mkv"));
    EXPECT_TRUE(store.RestoreItem("/d.mkv"));
    EXPECT_THAT(store.Search({}).paths,
                ElementsAre("/a.mkv", "/b.mkv", "/c.mkv", "/e.mkv", "/d.mkv"))
        << "a free place is taken back; a taken one gives a place at the end";

    // rowids now: a 1, b 2, c 3, e 4, d 5. The last row's place is taken by the next film;
    // restoring both at once must neither put both there nor give the free one's place away.
    store.DeleteItem("/d.mkv");
    store.AddItem("/f.mkv", "/f.mkv", "", "");
    store.DeleteItem("/f.mkv");
    EXPECT_EQ(store.RestoreAllItems(), 2);
    EXPECT_THAT(store.Search({}).paths,
                ElementsAre("/a.mkv", "/b.mkv", "/c.mkv", "/e.mkv", "/f.mkv", "/d.mkv"))
        << "the later removal keeps the place";
}

// A removal remembered by an earlier version (no place) is still restored, at the end.
TEST_F(VideoDBTest, RemovalsOfAnEarlierLayoutAreRestored) {
    store.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE RemovedFilms; CREATE TABLE RemovedFilms (Path TEXT PRIMARY "
                           "KEY, Name, Actor, RunTime, INFO, RemovedAt INTEGER); INSERT INTO "
                           "RemovedFilms VALUES ('/old.mkv','旧片','','1990','',1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
    store.Create(home.path() / "Data");
    store.AddItem("a", "/a.mkv", "", "");
    EXPECT_TRUE(store.IsRemoved("/old.mkv"));
    EXPECT_TRUE(store.RestoreItem("/old.mkv"));
    EXPECT_THAT(store.Search({}).paths, ElementsAre("/a.mkv", "/old.mkv"));
    EXPECT_EQ(store.GetItem("/old.mkv", FilmColumn::kName), "旧片");
    store.DeleteItem("/a.mkv");
    EXPECT_TRUE(store.RestoreItem("/a.mkv"));
    EXPECT_THAT(store.Search({}).paths, ElementsAre("/a.mkv", "/old.mkv"));
}

TEST_F(VideoDBTest, ForgettingDeletesWithoutRemembering) {
    store.AddItem("a", "/a.mkv", "", "");
    store.AddItem("b", "/b.mkv", "", "");
    store.DeleteItem("/b.mkv");
    store.ForgetItem("/a.mkv");
    store.ForgetItem("/b.mkv");
    EXPECT_THAT(store.AllRows(), IsEmpty());
    EXPECT_FALSE(store.IsRemoved("/a.mkv"));
    EXPECT_FALSE(store.IsRemoved("/b.mkv"));
}

TEST_F(VideoDBTest, RemovalsSurviveReopening) {
    store.AddItem("a", "/a.mkv", "", "");
    store.DeleteItem("/a.mkv");
    store.Close();
    store.Create(home.path() / "Data");
    EXPECT_TRUE(store.IsRemoved("/a.mkv"));
}

TEST(VideoDBCreateTest, RefusesAFileThatIsNotADatabaseAndLeavesItAlone) {
    test::TempDir home;
    const std::string junk = "this is my diary, not a database\n";
    test::WriteFile(home.path() / "Data" / "Video.db", junk);
    VideoDatabase store;
    EXPECT_THROW(store.Create(home.path() / "Data"), StoreError);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(test::ReadFile(home.path() / "Data" / "Video.db"), junk);
}

TEST(VideoDBCreateTest, ReportsAFolderThatCannotBeMade) {
    test::TempDir home;
    test::WriteFile(home.path() / "Data", "a file where the folder should be");
    VideoDatabase store;
    EXPECT_THROW(store.Create(home.path() / "Data"), StoreError);
    EXPECT_FALSE(store.IsOpen());
}

}  // namespace
}  // namespace cineshelf

namespace cineshelf {
namespace {

// While hidden, private films are absent from every listing and from the count; shown, they
// come back. The mark lives beside testTable, whose rows stay as they were.
TEST_F(VideoDBTest, PrivateFilmsLeaveEveryListingWhileHidden) {
    store.AddItem("Alien", "/a", "Ann", "1979");
    store.AddItem("Aliens", "/b", "Ann", "1986");
    store.AddItem("Heat", "/c", "Ann", "1995");
    const auto rowsBefore = store.AllRows();
    store.SetPrivate("/b", true);
    store.SetPrivate("/b", true);  // twice is once
    EXPECT_TRUE(store.IsPrivate("/b"));
    EXPECT_THAT(store.PrivatePaths(), ElementsAre("/b"));

    store.SetPrivateHidden(true);
    EXPECT_THAT(store.Search("").paths, ElementsAre("/a", "/c"));
    EXPECT_THAT(store.Search("Alien").paths, ElementsAre("/a"));
    EXPECT_THAT(store.SearchActors("Ann").paths, ElementsAre("/a", "/c"));
    EXPECT_EQ(store.SortName().paths.size(), 2u);
    EXPECT_EQ(store.SortRunTime().paths.size(), 2u);
    EXPECT_EQ(store.SortRandom().paths.size(), 2u);
    EXPECT_EQ(store.CountItems(), 2);
    EXPECT_EQ(store.AllRows(), rowsBefore) << "testTable itself is untouched";

    store.SetPrivateHidden(false);
    EXPECT_EQ(store.CountItems(), 3);
    store.SetPrivate("/b", false);
    store.SetPrivateHidden(true);
    EXPECT_EQ(store.CountItems(), 3);
}

}  // namespace
}  // namespace cineshelf

namespace cineshelf {
namespace {

TEST_F(VideoDBTest, AMovedFilmStaysPrivate) {
    store.AddItem("Alien", "/old/alien.mkv", "", "");
    store.SetPrivate("/old/alien.mkv", true);
    store.UpdateItem("/old/alien.mkv", FilmColumn::kPath, "/new/alien.mkv");
    EXPECT_TRUE(store.IsPrivate("/new/alien.mkv"));
    EXPECT_FALSE(store.IsPrivate("/old/alien.mkv"));
    store.SetPrivateHidden(true);
    EXPECT_EQ(store.CountItems(), 0);
}

}  // namespace
}  // namespace cineshelf

namespace cineshelf {
namespace {

// A file without a video track keeps its row (no scan takes it in again) but leaves every
// listing and the count, until a caller asks for such files; the mark follows a move and
// goes with the row.
TEST_F(VideoDBTest, FilesWithoutVideoStayStoredButOffTheListings) {
    store.AddItem("Alien", "/a.mkv", "Ann", "1979");
    store.AddItem("Soundtrack", "/s.mp4", "Ann", "");
    const auto rowsBefore = store.AllRows();
    EXPECT_TRUE(store.NoVideoHidden()) << "hidden unless asked for";
    store.SetNoVideo("/s.mp4", true);
    EXPECT_THAT(store.Search("").paths, ElementsAre("/a.mkv"));
    EXPECT_THAT(store.SearchActors("Ann").paths, ElementsAre("/a.mkv"));
    EXPECT_EQ(store.SortName().paths.size(), 1u);
    EXPECT_EQ(store.CountItems(), 1);
    EXPECT_TRUE(store.HasItem("/s.mp4"));
    EXPECT_EQ(store.AllRows(), rowsBefore) << "testTable itself is untouched";
    EXPECT_THAT(store.NoVideoPaths(), ElementsAre("/s.mp4"));

    store.SetNoVideoHidden(false);
    EXPECT_THAT(store.Search("").paths, ElementsAre("/a.mkv", "/s.mp4"));
    store.SetNoVideoHidden(true);

    store.UpdateItem("/s.mp4", FilmColumn::kPath, "/music/s.mp4");
    EXPECT_THAT(store.NoVideoPaths(), ElementsAre("/music/s.mp4"));
    EXPECT_EQ(store.CountItems(), 1);

    // A file gone and stored again (replaced by a video) starts unmarked.
    store.ForgetItem("/music/s.mp4");
    EXPECT_THAT(store.NoVideoPaths(), IsEmpty());
    store.AddItem("Soundtrack", "/music/s.mp4", "", "");
    EXPECT_EQ(store.CountItems(), 2);
    // A removal keeps the mark with the removed row: restored, the file stays off the wall.
    store.SetNoVideo("/music/s.mp4", true);
    store.DeleteItem("/music/s.mp4");
    EXPECT_TRUE(store.RestoreItem("/music/s.mp4"));
    EXPECT_EQ(store.CountItems(), 1);
}

}  // namespace
}  // namespace cineshelf
