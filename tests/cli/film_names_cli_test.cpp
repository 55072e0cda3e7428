// A film without an NFO title is shown with the title and year its names give, everywhere the
// library shows a film: the wall's listing, its sorts, the decade filter and the search.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::ShellQuote;
using test::WriteFile;

struct Named {
    const char* video;  // below the library folder
    const char* title;
    const char* date;
};

// Names as people keep them; none has an NFO.
const Named kNamed[] = {
    {"Taxi.Driver.1976.REMASTERED.1080p.BluRay.x264-GRP/Taxi.Driver.1976.REMASTERED.1080p.BluRay."
     "x264-GRP.mkv",
     "Taxi Driver", "1976"},
    {"[电影天堂www.dytt89.com]霸王别姬.1993.BD1080p.国语中字.mkv", "霸王别姬", "1993"},
    {"Amélie (2001)/Amelie.2001.720p.mkv", "Amelie", "2001"},
    {"The Matrix (1999)/movie.mkv", "The Matrix", "1999"},
    {"Home Videos/birthday party.mkv", "birthday party", "暂无信息"},
};

nlohmann::json ListJson(const fs::path& home, const std::string& arguments) {
    const auto result = RunCli(home, "--json list " + arguments);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    return nlohmann::json::parse(result.out, nullptr, false);
}

std::map<std::string, std::string> DatesByTitle(const nlohmann::json& listing) {
    std::map<std::string, std::string> dates;
    for (const auto& film : listing["items"]) dates[film["title"]] = film["date"];
    return dates;
}

class FilmNamesTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const auto& named : kNamed) WriteFile(library() / named.video, "video");
    }
    fs::path library() const { return home.path() / "library"; }

    test::TempDir home;
};

TEST_F(FilmNamesTest, AScanShowsTitlesAndYearsFromTheNames) {
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe " + ShellQuote(library())).exitCode, 0);
    const auto dates = DatesByTitle(ListJson(home.path(), ""));
    ASSERT_EQ(dates.size(), std::size(kNamed));
    for (const auto& named : kNamed) {
        SCOPED_TRACE(named.video);
        ASSERT_TRUE(dates.contains(named.title));
        EXPECT_EQ(dates.at(named.title), named.date);
    }

    // The decade filter and the sort by date see the years; the raw name is still searched.
    const auto seventies = ListJson(home.path(), "--filter decade=1970");
    ASSERT_EQ(seventies["items"].size(), 1u);
    EXPECT_EQ(seventies["items"][0]["title"], "Taxi Driver");
    const auto byDate = ListJson(home.path(), "--sort date");
    EXPECT_EQ(byDate["items"][0]["title"], "Amelie") << "newest first";
    const auto search = ListJson(home.path(), "--search REMASTERED");
    ASSERT_EQ(search["items"].size(), 1u);
    EXPECT_EQ(search["items"][0]["title"], "Taxi Driver");
}

// A library stored before the names were read holds the bare file names: the next listing
// shows and keeps the names' titles, but a title the user chose stays.
TEST_F(FilmNamesTest, OlderRowsTakeTheNamesButRenamesStay) {
    ASSERT_EQ(RunCli(home.path(), "list").exitCode, 0);
    const fs::path taxi = library() / kNamed[0].video;
    const fs::path party = library() / kNamed[4].video;
    const fs::path bawang = library() / kNamed[1].video;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO testTable(Name,Path,Actor,RunTime) VALUES (?,?,'','')", -1,
                       &insert, nullptr);
    for (const auto& [name, path] : {std::pair<std::string, fs::path>{taxi.stem().string(), taxi},
                                     {"我的霸王别姬", bawang},
                                     {party.stem().string(), party}}) {
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, path.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);

    const auto dates = DatesByTitle(ListJson(home.path(), ""));
    EXPECT_EQ(dates, (std::map<std::string, std::string>{{"Taxi Driver", "1976"},
                                                         {"我的霸王别姬", "1993"},
                                                         {"birthday party", "暂无信息"}}));
    // Kept in the store: the sort by title and the search by title use it.
    const auto search = ListJson(home.path(), "--search \"Taxi Driver\"");
    EXPECT_EQ(search["items"].size(), 1u);
}

}  // namespace
}  // namespace cineshelf
