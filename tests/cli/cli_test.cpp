/*
 * Runs the built cineshelf-cli binary as a child process against a throwaway data folder and
 * checks its exit codes and output in both the text and the `--json` forms. RunCli sets
 * CINESHELF_HOME, merges stderr into stdout and reads the whole output through a pipe. Tests then
 * match that output as text or parse it as JSON. Listing tests first run `list` so that
 * Data/Video.db and its testTable exist, then insert rows with sqlite3 directly, so sorting and
 * searching are checked without a scan. Scan tests point the library setting in 设置.ini at a second
 * temporary folder. In these expectations, exit code 2 marks a usage error and 1 marks a run that
 * failed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <chrono>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace cineshelf {
namespace {

// exitCode is -1 when the child did not exit normally, for example when a signal ended it, as
// decided in RunCli's return.
struct Result {
    int exitCode;
    std::string out;
};

// Runs cineshelf-cli with CINESHELF_HOME set to `home`; stderr goes to stdout.
Result RunCli(const std::filesystem::path& home, const std::string& arguments) {
    // The home and binary paths are single-quoted here, but `arguments` goes in as written, so
    // callers quote their own paths (for example "rename '" + alien + "'"). `2>&1` works because
    // popen runs the whole line through the shell.
    const std::string command =
        "CINESHELF_HOME='" + home.string() + "' '" CINESHELF_CLI "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    // Reads in 4096-byte chunks until fread returns 0 at end of output; a 10000-byte output
    // arrives as 4096, 4096 and 1808 bytes.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    // pclose waits for the child and returns its wait status, which WIFEXITED and WEXITSTATUS
    // decode on the next line.
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// On an empty home every setting has its default. Most values are strings, but unlockState is the
// number -1 and libraryFolders is an array.
TEST(CliTest, SettingsJsonPrintsTheDefaults) {
    test::TempDir home;
    const auto result = RunCli(home.path(), "settings --json");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    const auto settings = nlohmann::json::parse(result.out);
    // Only the tail of videoPatterns is pinned, so earlier patterns in the list can change without
    // failing this test.
    EXPECT_TRUE(settings["videoPatterns"].get<std::string>().ends_with(
        ";*.vob;*.bdmv;*.webm;*.ts;*.m2ts;*.mts;*.ogv;*.m2v;*.divx;*.iso"));
    EXPECT_EQ(settings["cornerRadius"], "8");
    EXPECT_EQ(settings["horizontalGap"], "12");
    EXPECT_EQ(settings["verticalGap"], "12");
    EXPECT_EQ(settings["titleAlign"], "中");
    EXPECT_EQ(settings["dateStyle"], "年月日");
    EXPECT_EQ(settings["watchLibrary"], "1");
    EXPECT_TRUE(settings["libraryFolders"].is_array());
    EXPECT_EQ(settings["unlockState"], -1);
    // dataFolder echoes CINESHELF_HOME back, which shows that the environment variable chooses the
    // data folder.
    EXPECT_EQ(settings["dataFolder"], home.path().string());
}

TEST(CliTest, SettingsShowTheServiceButNeverItsKey) {
    test::TempDir home;
    // The settings file is written before the first run, so the key is present and must still be
    // hidden in both output forms.
    test::WriteFile(home.path() / "设置.ini",
                    "[联网设置]\n密钥=secret-key-123\n接口地址=http://127.0.0.1:9\n语言=en-US\n");
    const auto json = RunCli(home.path(), "settings --json");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto settings = nlohmann::json::parse(json.out);
    // In JSON the key field is kept but holds a fixed placeholder, so a reader can tell that a key
    // is set without seeing it.
    EXPECT_EQ(settings["tmdbApiKey"], "已设置 (不显示)");
    EXPECT_EQ(settings["tmdbApiHost"], "http://127.0.0.1:9");
    // The image host is absent from the ini and comes out as an empty string, not as a missing
    // field.
    EXPECT_EQ(settings["tmdbImageHost"], "");
    EXPECT_EQ(settings["tmdbLanguage"], "en-US");
    const auto text = RunCli(home.path(), "settings");
    EXPECT_EQ(text.out.find("secret-key-123"), std::string::npos);
    // The text form prints one `name = value` line per setting; the key's value must not appear
    // anywhere in it.
    EXPECT_NE(text.out.find("tmdbApiHost = http://127.0.0.1:9\n"), std::string::npos) << text.out;
}

TEST(CliTest, SettingsTextStartsWithTheDataFolder) {
    test::TempDir home;
    const auto result = RunCli(home.path(), "settings");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    // The text form starts with the data-folder line and then a `# ` line naming the settings file
    // inside that folder, even though no settings file was written.
    EXPECT_THAT(result.out, testing::StartsWith("数据文件夹: " + home.path().string() + "\n# " +
                                                (home.path() / "设置.ini").string() + "\n"));
}

TEST(CliTest, ListOnAFreshHomeCreatesTheStoreAndListsNothing) {
    test::TempDir home;
    const auto result = RunCli(home.path(), "list");
    EXPECT_EQ(result.exitCode, 0);
    // An empty library says so, not "0 results".
    EXPECT_EQ(result.out, "媒体库中还没有影片\n");
    // `list` creates the store on first use, at Data/Video.db under the home.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Data" / "Video.db"));
}

TEST(CliTest, ListPrintsStoredFilmsInBothForms) {
    test::TempDir home;
    // This first run only creates the schema, so that the inserts below have a table to write
    // into.
    ASSERT_EQ(RunCli(home.path(), "list").exitCode, 0);
    sqlite3* db = nullptr;
    sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db);
    // The second row's path holds the byte 0xFF, which is not valid UTF-8. Actor separates names
    // with `|`, and RunTime holds either a full date or a bare year.
    sqlite3_exec(db,
                 "INSERT INTO testTable(Name,Path,Actor,RunTime,INFO) VALUES "
                 "('Alien','/f/alien.mkv','Sigourney Weaver|Tom Skerritt','1979-05-25',NULL),"
                 "('odd','/f/\xFF.mkv','','1970',NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    const auto text = RunCli(home.path(), "list");
    EXPECT_EQ(text.exitCode, 0);
    // Text rows are tab-separated: path, title, a date column showing the no-information
    // placeholder, then two empty fields. The 0xFF byte prints as U+FFFD (EF BF BD in UTF-8). The
    // footer's elapsed time varies, so a regex matches it.
    EXPECT_THAT(text.out, testing::MatchesRegex("/f/alien.mkv\tAlien\t暂无信息\t\t\n"
                                                "/f/\xEF\xBF\xBD.mkv\todd\t暂无信息\t\t\n"
                                                "共2个结果,耗时[0-9.]+秒。\n"));

    // `--json` is a global option and goes before the subcommand.
    const auto json = RunCli(home.path(), "--json list --sort date");
    ASSERT_EQ(json.exitCode, 0);
    const auto listing = nlohmann::json::parse(json.out);
    // group is 0 for a plain listing and 1 when filtering by actor, as checked at the end of this
    // test.
    EXPECT_EQ(listing["group"], 0);
    const auto& films = listing["items"];
    ASSERT_EQ(films.size(), 2u);
    EXPECT_EQ(films[0]["title"], "Alien");
    EXPECT_EQ(films[0]["path"], "/f/alien.mkv");
    // The wall's date comes from the film's NFO, and these have none.
    EXPECT_EQ(films[0]["date"], "暂无信息");
    EXPECT_EQ(films[0]["info"], "");
    EXPECT_EQ(films[0]["thumbnail"], "");
    EXPECT_EQ(films[1]["title"], "odd") << "the bare year sorts among the dates, newest first";

    // The escaped quotes keep "Tom Skerritt" as one shell argument. It matches one of the
    // `|`-separated names in Alien's Actor field, so exactly one film comes back.
    const auto actor = RunCli(home.path(), "--json list --actor \"Tom Skerritt\"");
    ASSERT_EQ(actor.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(actor.out)["items"].size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(actor.out)["group"], 1);
}

// The titles `list` prints, in their order.
std::vector<std::string> ListedTitles(const std::filesystem::path& home,
                                      const std::string& options) {
    const auto result = RunCli(home, "--json list " + options);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    std::vector<std::string> titles;
    // On a failed run the EXPECT above has already recorded the failure. Returning an empty list
    // avoids parsing error text as JSON, and the caller's ElementsAre then fails as well.
    if (result.exitCode != 0) return titles;
    const auto listing = nlohmann::json::parse(result.out);
    for (const auto& item : listing["items"]) {
        titles.push_back(item["title"]);
    }
    return titles;
}

TEST(CliTest, ListSortsTurnsRoundAndFollowsTheWindowsKeptOrder) {
    test::TempDir home;
    ASSERT_EQ(RunCli(home.path(), "list").exitCode, 0);
    sqlite3* db = nullptr;
    sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db);
    char* error = nullptr;
    // The insert order Beta, 無間道, alpha, The Gamma is the "added" order that the later
    // expectations rely on. The Gamma has an empty RunTime.
    sqlite3_exec(db,
                 "INSERT INTO testTable(Name,Path,Actor,RunTime,INFO) VALUES "
                 "('Beta','/f/b.mkv','Tom Hanks','2001-01-01',NULL),"
                 "('無間道','/f/w.mkv','劉德華','2002-12-12',NULL),"
                 "('alpha','/f/a.mkv','','1999-01-01',NULL),"
                 "('The Gamma','/f/g.mkv','','',NULL)",
                 nullptr, nullptr, &error);
    sqlite3_close(db);
    ASSERT_EQ(error, nullptr) << error;
    using testing::ElementsAre;

    // alpha before Beta shows that case is ignored. The Gamma comes last because the leading
    // article is skipped and it sorts as Gamma.
    EXPECT_THAT(ListedTitles(home.path(), ""), ElementsAre("無間道", "alpha", "Beta", "The Gamma"))
        << "by title without a kept order: Chinese by pinyin first, the article left out";
    EXPECT_THAT(ListedTitles(home.path(), "--sort title --reverse"),
                ElementsAre("The Gamma", "Beta", "alpha", "無間道"));
    EXPECT_THAT(ListedTitles(home.path(), "--sort added"),
                ElementsAre("Beta", "無間道", "alpha", "The Gamma"));
    EXPECT_THAT(ListedTitles(home.path(), "--sort added --reverse"),
                ElementsAre("The Gamma", "alpha", "無間道", "Beta"));
    // The date order is newest first: 2002-12-12, 2001-01-01, 1999-01-01, then the film with no
    // date last.
    EXPECT_THAT(ListedTitles(home.path(), "--sort date"),
                ElementsAre("無間道", "Beta", "alpha", "The Gamma"));
    EXPECT_THAT(ListedTitles(home.path(), "--sort runtime"),
                ElementsAre("Beta", "無間道", "alpha", "The Gamma"))
        << "none has a running time: the order added";
    // A random order cannot be pinned, so only the count is checked, which also shows that
    // `--reverse` is accepted with it.
    EXPECT_EQ(ListedTitles(home.path(), "--sort random --reverse").size(), 4u);

    // The kept sort is added time, descending. With no `--sort`, list follows it, and `--reverse`
    // flips that kept order back to insertion order.
    test::WriteFile(home.path() / "设置.ini", "[海报设置]\n排序=添加时间,倒序\n");
    EXPECT_THAT(ListedTitles(home.path(), ""), ElementsAre("The Gamma", "alpha", "無間道", "Beta"));
    EXPECT_THAT(ListedTitles(home.path(), "--reverse"),
                ElementsAre("Beta", "無間道", "alpha", "The Gamma"));

    // Search matches actor names case-insensitively. The next two lines show that
    // simplified-character queries find a traditional-character title and a traditional-character
    // actor name.
    EXPECT_THAT(ListedTitles(home.path(), "--search 'tom hanks'"), ElementsAre("Beta"));
    EXPECT_THAT(ListedTitles(home.path(), "--search 无间道"), ElementsAre("無間道"));
    EXPECT_THAT(ListedTitles(home.path(), "--search 刘德华"), ElementsAre("無間道"));
    // `--reverse` together with `--search`, and an unknown sort key, are both usage errors with
    // exit code 2.
    EXPECT_EQ(RunCli(home.path(), "list --search x --reverse").exitCode, 2);
    EXPECT_EQ(RunCli(home.path(), "list --sort length").exitCode, 2);
}

TEST(CliTest, GuessReadsEveryPathAsGivenInBothForms) {
    test::TempDir home;
    const auto text =
        RunCli(home.path(),
               "guess 'The.Matrix.1999.1080p.BluRay.x264-GROUP.mkv' 'Matrix (1999)/movie.mkv' "
               "relative/Heat.mkv");
    EXPECT_EQ(text.exitCode, 0);
    // Each text line is the title and the year separated by a tab, with the year empty when none
    // is found. Dots and release tags are dropped, and for a generic file name like movie.mkv the
    // parent folder supplies the title and year.
    EXPECT_EQ(text.out, "The Matrix\t1999\nMatrix\t1999\nHeat\t\n");

    const auto json =
        RunCli(home.path(),
               "--json guess 'Matrix (1999)/movie.mkv' x.mkv 'Aliens.1986.Directors.Cut.mkv'");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    // The JSON form adds an edition field: Directors.Cut in the name becomes "Director's Cut".
    EXPECT_EQ(nlohmann::json::parse(json.out),
              nlohmann::json::parse(R"([{"path": "Matrix (1999)/movie.mkv", "title": "Matrix",
                                         "year": "1999", "edition": ""},
                                        {"path": "x.mkv", "title": "x", "year": "", "edition": ""},
                                        {"path": "Aliens.1986.Directors.Cut.mkv",
                                         "title": "Aliens", "year": "1986",
                                         "edition": "Director's Cut"}])"));
    EXPECT_EQ(RunCli(home.path(), "guess").exitCode, 2) << "at least one path";
}

TEST(CliTest, UsageErrorsExitWithTwo) {
    test::TempDir home;
    // The empty string runs the program with no command. "settings extra" shows that a surplus
    // argument is a usage error too. Each message must name the program.
    for (const std::string arguments : {"", "nonsense", "list --bogus", "settings extra"}) {
        const auto result = RunCli(home.path(), arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_NE(result.out.find("cineshelf-cli"), std::string::npos) << result.out;
    }
    EXPECT_EQ(RunCli(home.path(), "--help").exitCode, 0);
}

// A title the user gave survives the cached NFO copies deleted by hand; an NFO another
// program changes afterwards retitles the film as before.
TEST(CliTest, ARenameSurvivesAnEmptiedMetadataCache) {
    test::TempDir home;
    test::TempDir library;
    const auto alien = (library.path() / "Alien.mkv").string();
    const auto nfo = library.path() / "Alien.nfo";
    test::WriteFile(alien, "video");
    test::WriteFile(nfo, "<movie><title>异形</title></movie>");
    // The library folder is configured through the settings file, so a scan with no path argument
    // reads this folder.
    test::WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + library.path().string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    ASSERT_EQ(RunCli(home.path(), "rename '" + alien + "' 我的异形").exitCode, 0);
    // The lambda reruns `list` on each call, so it reflects the most recent scan.
    const auto title = [&] {
        return nlohmann::json::parse(RunCli(home.path(), "--json list").out)["items"][0]["title"];
    };

    // The copies deleted, and the NFO saved again unchanged by another program.
    std::filesystem::remove_all(home.path() / "Data" / "元数据");
    // The modification time is moved 2 seconds ahead, so the unchanged NFO looks as if it was
    // saved again after the rename.
    std::filesystem::last_write_time(
        nfo, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(2));
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    EXPECT_EQ(title(), "我的异形") << "the NFO seen afresh does not take the title back";

    // Written later by another program, with a new title: it counts.
    test::WriteFile(nfo, "<movie><title>Alien (Director's Cut)</title></movie>");
    // This time is 5 seconds ahead, later than the earlier 2-second bump, so the rewritten NFO
    // counts as newer and its title replaces the user's.
    std::filesystem::last_write_time(
        nfo, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    EXPECT_EQ(title(), "Alien (Director's Cut)");
}

TEST(CliTest, DeletedFilmsStayAwayAndCanBeListedAndRestored) {
    test::TempDir home;
    test::TempDir library;
    const auto alien = (library.path() / "Alien.mkv").string();
    const auto heat = (library.path() / "Heat.mkv").string();
    test::WriteFile(alien, "video");
    test::WriteFile(heat, "video");
    test::WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + library.path().string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    ASSERT_EQ(RunCli(home.path(), "rename '" + alien + "' 我的异形").exitCode, 0);
    // Heat is deleted before Alien, and `removed` lists them in that same order below.
    ASSERT_EQ(RunCli(home.path(), "delete '" + heat + "'").exitCode, 0);
    const auto deleted = RunCli(home.path(), "delete '" + alien + "'");
    ASSERT_EQ(deleted.exitCode, 0);
    // The delete output names the restore command, so the user learns how to undo it.
    EXPECT_NE(deleted.out.find("cineshelf-cli restore"), std::string::npos) << deleted.out;

    // A scan of the library folders leaves both out and says so.
    const auto scan = RunCli(home.path(), "scan --no-probe");
    ASSERT_EQ(scan.exitCode, 0);
    EXPECT_NE(scan.out.find("扫描完毕,没有新的影片,已隐藏 2 部删除的影片"), std::string::npos)
        << scan.out;
    EXPECT_THAT(RunCli(home.path(), "list").out, testing::Eq("媒体库中还没有影片\n"));

    const auto removed = RunCli(home.path(), "removed");
    EXPECT_EQ(removed.exitCode, 0);
    // Each line is path, tab, title, and the title shown is the renamed one. A count line closes
    // the list.
    EXPECT_EQ(removed.out,
              heat + "\tHeat\n" + alien + "\t我的异形\n共 2 部删除的影片, 扫描媒体库时跳过\n");
    const auto json = nlohmann::json::parse(RunCli(home.path(), "--json removed").out);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[1]["path"], alien);
    EXPECT_EQ(json[1]["title"], "我的异形");

    EXPECT_EQ(RunCli(home.path(), "restore").exitCode, 2);
    // One path restores and one was never removed. The run exits 1 but still restores Alien, and
    // it names the path it could not restore.
    const auto restored = RunCli(home.path(), "restore '" + alien + "' /not/removed.mkv");
    EXPECT_EQ(restored.exitCode, 1) << restored.out;
    EXPECT_NE(restored.out.find("已恢复 1 部影片"), std::string::npos) << restored.out;
    EXPECT_NE(restored.out.find("/not/removed.mkv"), std::string::npos) << restored.out;
    const auto listed = RunCli(home.path(), "list");
    EXPECT_NE(listed.out.find(alien + "\t我的异形\t"), std::string::npos) << listed.out;

    // Importing the file by name brings it back as well.
    const auto again = RunCli(home.path(), "scan --no-probe '" + heat + "'");
    EXPECT_NE(again.out.find("扫描完毕,已导入 1 部影片"), std::string::npos) << again.out;
    EXPECT_EQ(RunCli(home.path(), "removed").out, "共 0 部删除的影片, 扫描媒体库时跳过\n");
    // `restore --all` with nothing removed still exits 0.
    EXPECT_EQ(RunCli(home.path(), "restore --all").exitCode, 0);
}

TEST(CliTest, AStoreThatIsNotADatabaseFailsWithExitOne) {
    test::TempDir home;
    test::WriteFile(home.path() / "Data" / "Video.db", "not a database");
    const auto result = RunCli(home.path(), "list");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Video.db"), std::string::npos) << result.out;
    // A store that cannot be opened fails with exit 1 and names the file, and its bytes are left
    // as they were.
    EXPECT_EQ(test::ReadFile(home.path() / "Data" / "Video.db"), "not a database");
}

}  // namespace
}  // namespace cineshelf
