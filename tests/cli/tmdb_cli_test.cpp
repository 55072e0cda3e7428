/*
 * Tests the CLI's tmdb subcommands search, detail, poster and fetch against a loopback HTTP server
 * that the settings file names as both the API address and the image address, so every request
 * stays local and can be inspected. TmdbCliTest writes those settings in SetUp. TmdbFetchTest
 * builds on it with a store row for one video, a placeholder thumbnail, and routes for a recorded
 * film page and poster. Replies come from recorded fixture files, and tests skip when those files
 * are absent. Two parameterised suites cover fetch failures that must change nothing and poster
 * failures that still save the film.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "support/case_names.h"
#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::RunCli;
using test::RunCliSeparately;

// The key the CLI sends when the settings name none; tests expect it in request targets but never
// in stderr.
constexpr const char* kDefaultKey = "3f0a9d2e71c84b56a0e9d3c27f1b8e64";

// Returns an empty string when the fixture folder or the named file is missing, which callers take
// as the signal to skip.
std::string Fixture(const char* name) {
    const auto folder = test::RealFixtures();
    if (folder.empty() || !std::filesystem::exists(folder / "tmdb" / name)) {
        return {};
    }
    return test::ReadFile(folder / "tmdb" / name);
}

// A program folder whose settings send every request to a loopback stand-in for the service.
class TmdbCliTest : public testing::Test {
  protected:
    test::TempDir home;
    test::LoopbackHttpServer server;

    void SetUp() override {
        ASSERT_TRUE(server.listening());
        test::WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=" + server.base() +
                                                      "\n图片地址=" + server.base() + "\n");
    }
};

TEST_F(TmdbCliTest, SearchPrintsHitsAsTextAndJson) {
    const auto reply = Fixture("ceg-search-movie.json");
    if (reply.empty()) {
        GTEST_SKIP() << "real fixture tmdb/ceg-search-movie.json absent";
    }
    server.Route("/3/search/movie", test::Reply(reply));

    // Single quotes make the shell pass the two-word title as one argument.
    const auto text = RunCli(home.path(), "tmdb search 'Fight Club'");
    ASSERT_EQ(text.exitCode, 0) << text.out;
    // Text hits are tab-separated id, year, title and poster path; the Russian-version hit shows
    // an empty year and a literal null poster.
    EXPECT_TRUE(text.out.starts_with("550\t1999\tFight Club\t/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg\n"))
        << text.out;
    EXPECT_NE(text.out.find("973534\t\tFight Club (Russian version)\tnull\n"), std::string::npos);
    // Twenty lines, one per hit in the recorded page.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 20);

    const auto json = RunCli(home.path(), "--json tmdb search 'Fight Club' --year 2015");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto hits = nlohmann::json::parse(json.out);
    ASSERT_EQ(hits.size(), 3u);  // Florence Fight Club, Superhero Fight Club, Insane Fight Club II
    for (const auto& hit : hits) {
        EXPECT_EQ(hit["year"], "2015");
    }
    EXPECT_EQ(hits[0]["title"], "Florence Fight Club");
    EXPECT_EQ(hits[0]["id"], "323667");
    EXPECT_EQ(hits[0]["poster"], "/rPCOC0myV3Vr7nYGMAOAOpUXgH3.jpg");

    const auto requests = server.Requests();
    // There are two requests in all, one per run; only the first is checked, for its query
    // encoding (space as +) and the zh-CN language.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, std::string("/3/search/movie?api_key=") + kDefaultKey +
                                      "&query=Fight+Club&language=zh-CN");
}

TEST_F(TmdbCliTest, DetailPrintsThePage) {
    const auto reply = Fixture("jdrouet-movie-details.json");
    if (reply.empty()) {
        GTEST_SKIP() << "real fixture tmdb/jdrouet-movie-details.json absent";
    }
    server.Route("/3/movie/550", test::Reply(reply));

    // The detail text starts with title, rating, release date, runtime in minutes, genre and the
    // start of the plot.
    const auto text = RunCli(home.path(), "tmdb detail 550");
    ASSERT_EQ(text.exitCode, 0) << text.out;
    EXPECT_TRUE(
        text.out.starts_with("标题: Fight Club\n评分: 4.2\n上映日期: 1999-10-15\n"
                             "片长: 139分钟\n类型: Drama\n简介: A ticking-time-bomb"))
        << text.out;

    const auto json = RunCli(home.path(), "tmdb detail 550 --json");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    // JSON values are strings even for rating and runtime, and genres appear both as a list and as
    // one joined string.
    const auto page = nlohmann::json::parse(json.out);
    EXPECT_EQ(page["title"], "Fight Club");
    EXPECT_EQ(page["rating"], "4.2");
    EXPECT_EQ(page["releaseDate"], "1999-10-15");
    EXPECT_EQ(page["runtime"], "139");
    EXPECT_EQ(page["genreList"], nlohmann::json::array({"Drama"}));
    EXPECT_EQ(page["genres"], "Drama");
}

TEST_F(TmdbCliTest, PosterIsDownloadedToTheGivenFile) {
    // A 2 x 3 PPM: a picture the poster check decodes, made without an image library.
    const std::string picture = "P6\n2 3\n255\n" + std::string(18, '\x7f');
    // Image requests are expected under /t/p/w500 followed by the poster path given on the command
    // line.
    server.Route("/t/p/w500/p.jpg", test::Reply(picture).Type("image/jpeg"));
    const auto output = home.path() / "poster.jpg";
    const auto result =
        RunCli(home.path(), "tmdb poster /p.jpg " + test::ShellQuote(output.string()));
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(test::ReadFile(output), picture);

    // A failed or unreadable download leaves the file that is there as it was.
    server.Route("/t/p/w500/gone.jpg", test::Reply("not here", 404));
    const auto missing =
        RunCli(home.path(), "tmdb poster /gone.jpg " + test::ShellQuote(output.string()));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("海报下载失败: 服务器返回了 HTTP 404"), std::string::npos)
        << missing.out;
    server.Route("/t/p/w500/page.jpg", test::Reply("<html>busy</html>").Type("text/html"));
    const auto page =
        RunCli(home.path(), "tmdb poster /page.jpg " + test::ShellQuote(output.string()));
    EXPECT_EQ(page.exitCode, 1);
    EXPECT_NE(page.out.find("海报下载失败: 服务器返回的不是可读的图片"), std::string::npos)
        << page.out;
    EXPECT_EQ(test::ReadFile(output), picture);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "only the settings file and the poster, no temporary files";

    // A poster path that climbs with .. is refused with its own message.
    const auto unfit =
        RunCli(home.path(), "tmdb poster /../x.jpg " + test::ShellQuote(output.string()));
    EXPECT_EQ(unfit.exitCode, 1);
    EXPECT_NE(unfit.out.find("海报路径无效"), std::string::npos) << unfit.out;
}

TEST_F(TmdbCliTest, NoHitsSaySoAndGiveAnEmptyList) {
    const std::string oneHit = R"({"page":1,"total_results":1,"results":[{"id":949,"title":"Heat",)"
                               R"("release_date":"1995-12-15","poster_path":"/h.jpg"}]})";
    // Only a query containing Heat gets a hit, a 1995 film; every other query gets an empty result
    // list.
    server.Route("/3/search/movie", [&](const test::HttpRequest& request) {
        return request.target.find("query=Heat") != std::string::npos
                   ? test::Reply(oneHit)
                   : test::Reply(R"({"page":1,"total_results":0,"results":[]})");
    });
    struct Case {
        const char* arguments;
        const char* text;
    };
    // The second case finds Heat but asks for 2003, so the year filter empties the result and the
    // message adds the year in parentheses; having no hits still gives exit code 0.
    for (const Case& c : {Case{"tmdb search Nothingatall", "没有找到 \"Nothingatall\"\n"},
                          Case{"tmdb search Heat --year 2003", "没有找到 \"Heat\" (2003)\n"}}) {
        const auto text = RunCliSeparately(home.path(), c.arguments);
        EXPECT_EQ(text.exitCode, 0) << c.arguments;
        EXPECT_EQ(text.out, c.text);
        const auto json = RunCliSeparately(home.path(), std::string("--json ") + c.arguments);
        EXPECT_EQ(json.exitCode, 0) << c.arguments;
        EXPECT_EQ(json.out, "[]\n") << c.arguments;
    }
}

TEST_F(TmdbCliTest, AnErrorReplyFailsWithTheServicesMessageButNotTheKey) {
    const auto reply = Fixture("jdrouet-invalid-api-key.json");
    if (reply.empty()) {
        GTEST_SKIP() << "real fixture tmdb/jdrouet-invalid-api-key.json absent";
    }
    // A 401 carrying the recorded invalid-key body must become the fixed invalid-key message and
    // exit code 1, with nothing on stdout.
    server.Route("/3/search/movie", test::Reply(reply, 401));
    const auto result = RunCliSeparately(home.path(), "tmdb search Heat");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Said in words, never with the key.
    EXPECT_EQ(result.err, "cineshelf-cli: TMDB密钥无效,请在设置中检查\n");
}

TEST_F(TmdbCliTest, AnUnreadableReplyFails) {
    // An HTML body where JSON is expected gives the unreadable-reply error and exit code 1.
    server.Route("/3/movie/1", test::Reply("<html>gateway</html>"));
    const auto result = RunCliSeparately(home.path(), "tmdb detail 1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cineshelf-cli: 影片数据库的回复无法读取\n");
}

TEST(TmdbCliFailureTest, ADeadServerGivesAClearMessage) {
    test::TempDir home;
    // A loopback port with nothing listening, so the connection fails; the key set in these
    // settings must not appear in the error.
    const auto port = test::ClosedLoopbackPort();
    test::WriteFile(
        home.path() / "设置.ini",
        "[联网设置]\n密钥=SECRETKEY42\n接口地址=http://127.0.0.1:" + std::to_string(port) + "\n");
    const auto result = RunCliSeparately(home.path(), "tmdb search Heat");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("cineshelf-cli: 影片数据库请求失败: 无法连接服务器"))
        << result.err;
    EXPECT_EQ(result.err.find("SECRETKEY42"), std::string::npos);
}

TEST(TmdbCliUsageTest, MissingArgumentsAreUsageErrors) {
    test::TempDir home;
    for (const std::string arguments :
         {"tmdb", "tmdb search", "tmdb detail", "tmdb poster /p.jpg", "tmdb bogus", "tmdb fetch",
          "tmdb fetch film.mkv", "tmdb fetch --id 550"}) {
        EXPECT_EQ(RunCli(home.path(), arguments).exitCode, 2) << arguments;
    }
    // Help is not a usage error.
    EXPECT_EQ(RunCli(home.path(), "tmdb --help").exitCode, 0);
}

// --- tmdb fetch ----------------------------------------------------------------------------

std::string ImageFixture(const char* name) {
    const auto folder = test::RealFixtures();
    if (folder.empty() || !std::filesystem::exists(folder / "image" / name)) {
        return {};
    }
    return test::ReadFile(folder / "image" / name);
}

// The recorded Fight Club page with the credits the fetch asks for.
std::string FightClubWithCredits(const std::string& recorded) {
    auto page = nlohmann::json::parse(recorded);
    page["credits"] = {{"cast",
                        {{{"name", "Edward Norton"}, {"character", "The Narrator"}},
                         {{"name", "Brad Pitt"}, {"character", "Tyler Durden & co"}}}},
                       {"crew", nlohmann::json::array()}};
    return page.dump();
}

// One text column of the film's store row, or "(none)" when there is no such row.
std::string StoredColumn(const std::filesystem::path& home, const std::string& column,
                         const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open((home / "Data" / "Video.db").c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT " + column + " FROM testTable WHERE Path = ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    std::string value = "(none)";
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        value = text == nullptr ? "" : reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// Checks only the start marker FF D8 and the end marker FF D9, so a download cut short before its
// end fails the check.
bool IsWholeJpeg(const std::string& bytes) {
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
           bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

// A stored film with an old thumbnail, and a service that knows Fight Club.
class TmdbFetchTest : public TmdbCliTest {
  protected:
    void SetUp() override {
        // The base SetUp runs first so that the settings file exists before the store is made.
        TmdbCliTest::SetUp();
        detail = Fixture("jdrouet-movie-details.json");
        poster = ImageFixture("tmm-dummy-poster.jpg");
        // GTEST_SKIP in SetUp ends SetUp, and the test body is then skipped.
        if (detail.empty() || poster.empty()) {
            GTEST_SKIP() << "real fixtures absent";
        }
        test::WriteFile(video, "");
        ASSERT_EQ(RunCli(home.path(), "list").exitCode, 0);  // makes the store
        sqlite3* db = nullptr;
        sqlite3_open((home.path() / "Data" / "Video.db").c_str(), &db);
        // Inserts a row named after the file, with empty Actor and RunTime, so tests can see which
        // columns a fetch changes.
        sqlite3_exec(db,
                     ("INSERT INTO testTable(Name,Path,Actor,RunTime) VALUES ('Heat.1995','" +
                      video.string() + "','','')")
                         .c_str(),
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The sidecars command gives the thumbnail path the program uses for this video; the
        // cached NFO copy is named after that thumbnail's stem, in Data/元数据.
        const auto sidecars = RunCli(home.path(), "--json sidecars " + Quoted(video));
        thumbnail = nlohmann::json::parse(sidecars.out)["thumbnail"].get<std::string>();
        cachedNfo = home.path() / "Data" / "元数据" /
                    (std::filesystem::path(thumbnail).stem().string() + ".NFO");
        // A placeholder the tests compare against to tell whether the thumbnail was replaced.
        test::WriteFile(thumbnail, "old thumbnail");

        server.Route("/3/movie/550", test::Reply(FightClubWithCredits(detail)));
        // The poster route matches the poster path in the recorded detail page, so the fetch's
        // download reaches it.
        server.Route("/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
                     test::Reply(poster).Type("image/jpeg"));
    }

    static std::string Quoted(const std::filesystem::path& path) {
        return test::ShellQuote(path.string());
    }

    // The video, and the NFO beside it with the same stem and a .nfo extension.
    std::filesystem::path video = home.path() / "films" / "Heat.1995.mkv";
    std::filesystem::path nfo = home.path() / "films" / "Heat.1995.nfo";
    std::filesystem::path thumbnail;
    std::filesystem::path cachedNfo;
    std::string detail;
    std::string poster;
};

TEST_F(TmdbFetchTest, SavesTheNfoThumbnailAndStoreRow) {
    const auto result = RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + " --id 550");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The text report lists the title, the date, the new NFO, its cache copy, the replaced
    // thumbnail and the store columns updated.
    EXPECT_EQ(result.out, "标题: Fight Club\n上映日期: 1999-10-15\nNFO: " + nfo.string() +
                              " (新建)\nNFO 缓存: " + cachedNfo.string() +
                              "\n海报: " + thumbnail.string() +
                              " (已更新)\n媒体库: 已更新标题, 上映日期和演员\n");
    EXPECT_EQ(result.err, "");

    const std::string text = test::ReadFile(nfo);
    // A newly created NFO is indented with tabs and ends its lines with CRLF.
    EXPECT_NE(
        text.find("\t<title>Fight Club</title>\r\n"
                  "\t<originaltitle>Fight Club</originaltitle>\r\n\t<runtime>139</runtime>\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("\t<studio>Fox 2000 Pictures</studio>\r\n"
                        "\t<premiered>1999-10-15</premiered>\r\n\t<year>1999</year>\r\n"
                        "\t<rating>8.44</rating>\r\n"
                        "\t<uniqueid type=\"tmdb\" default=\"true\">550</uniqueid>\r\n"
                        "\t<genre>Drama</genre>\r\n"
                        "\t<actor>\r\n\t\t<name>Edward Norton</name>\r\n"
                        "\t\t<role>The Narrator</role>\r\n\t</actor>\r\n"
                        "\t<actor>\r\n\t\t<name>Brad Pitt</name>\r\n"
                        "\t\t<role>Tyler Durden &amp; co</role>\r\n\t</actor>\r\n</movie>\r\n"),
              std::string::npos)
        << text;
    const std::string made = test::ReadFile(thumbnail);
    EXPECT_TRUE(IsWholeJpeg(made));
    EXPECT_NE(made, poster) << "a thumbnail, not the poster itself";
    EXPECT_EQ(StoredColumn(home.path(), "Name", video.string()), "Fight Club");
    // The release date lands in the RunTime column, and actor names are joined with |.
    EXPECT_EQ(StoredColumn(home.path(), "RunTime", video.string()), "1999-10-15");
    EXPECT_EQ(StoredColumn(home.path(), "Actor", video.string()), "Edward Norton|Brad Pitt");
    EXPECT_EQ(test::ReadFile(cachedNfo), text);
    // Only the thumbnail may remain in the poster and temp folders of Data, so no downloaded
    // poster or partial file is left behind.
    for (const auto& folder : {home.path() / "Data" / "海报", home.path() / "Data" / "temp"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_EQ(entry.path(), thumbnail) << "left behind: " << entry.path();
        }
    }

    // Again, for scripts: the NFO beside the video is updated in place, and its copy with it.
    const auto json = RunCli(home.path(), "--json tmdb fetch " + Quoted(video) + " --id 550");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["video"], video.string());
    EXPECT_EQ(document["title"], "Fight Club");
    EXPECT_EQ(document["releaseDate"], "1999-10-15");
    EXPECT_EQ(document["runtime"], "139");
    EXPECT_EQ(document["studio"], "Fox 2000 Pictures");
    // actors is a count, not a list.
    EXPECT_EQ(document["actors"], 2);
    EXPECT_EQ(document["thumbnail"], thumbnail.string());
    EXPECT_EQ(document["thumbnailOutcome"], "replaced");
    EXPECT_EQ(document["nfo"], nfo.string());
    EXPECT_EQ(document["nfoOutcome"], "updated");
    EXPECT_EQ(document["nfoWritten"], true);
    EXPECT_EQ(document["nfoCache"], cachedNfo.string());
    EXPECT_EQ(document["nfoCacheWritten"], true);
    EXPECT_EQ(document["stored"], true);
    EXPECT_EQ(test::ReadFile(nfo), text) << "the same values give the same document";
    EXPECT_EQ(test::ReadFile(cachedNfo), text);
}

TEST_F(TmdbFetchTest, AnEmptyFilmWithoutPosterKeepsTheThumbnailAndWhatTheNfoHas) {
    const auto latest = Fixture("jdrouet-movie-latest.json");
    ASSERT_FALSE(latest.empty());
    // The recorded latest-film reply is routed under its id; the NFO written first uses two-space
    // indents, LF line ends and an actor with a thumb, and all of these must survive.
    server.Route("/3/movie/1236474", test::Reply(latest));
    test::WriteFile(nfo,
                    "<movie>\n  <title>Heat</title>\n  <plot>Cops and robbers.</plot>\n"
                    "  <runtime>170</runtime>\n  <actor>\n    <name>Al Pacino</name>\n"
                    "    <thumb>https://image.example/pacino.jpg</thumb>\n  </actor>\n</movie>\n");
    const auto result =
        RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + " --id 1236474");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("海报: " + thumbnail.string() + " (未更改)"), std::string::npos)
        << result.out;
    EXPECT_EQ(test::ReadFile(thumbnail), "old thumbnail") << "empty never replaces full";
    // Only the title is reported as stored.
    EXPECT_NE(result.out.find("媒体库: 已更新标题\n"), std::string::npos) << result.out;
    EXPECT_EQ(StoredColumn(home.path(), "Name", video.string()), "Better Than Me");
    // Only one request is made, for the detail page, because without a poster path no image is
    // fetched.
    EXPECT_EQ(server.Requests().size(), 1u) << "no poster request";
    // The reply has no plot, running time or cast: the NFO keeps its own.
    EXPECT_EQ(test::ReadFile(nfo),
              "<movie>\n  <title>Better Than Me</title>\n  <originaltitle>Better Than "
              "Me</originaltitle>\n  <uniqueid type=\"tmdb\" default=\"true\">1236474</uniqueid>"
              "\n  <plot>Cops and robbers.</plot>\n  <runtime>170</runtime>\n  <actor>\n"
              "    <name>Al Pacino</name>\n    <thumb>https://image.example/pacino.jpg</thumb>\n"
              "  </actor>\n</movie>\n");
}

// `nfo` and a save give one verdict on a document beside the video, in the same words: a
// document damaged part way is read as far as it goes, never rewritten, and both fail on it.
TEST_F(TmdbFetchTest, ADamagedNfoIsCalledSoByNfoAndLeftAloneByASave) {
    struct Case {
        const char* name;
        const char* document;
        bool whole;
    };
    // Two damaged documents, one cut off mid-element and one with mismatched tags, plus a whole
    // one as a control.
    for (const Case& c : {Case{"cut off", "<movie><title>Heat</title><plot>Cops", false},
                          Case{"tags crossed", "<movie><title>Heat</plot></movie>", false},
                          Case{"whole", "<movie><title>Heat</title></movie>", true}}) {
        test::WriteFile(nfo, c.document);
        const auto read = RunCliSeparately(home.path(), "nfo " + Quoted(nfo));
        const auto fetch =
            RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + " --id 550");
        if (c.whole) {
            EXPECT_EQ(read.exitCode, 0) << c.name;
            EXPECT_EQ(fetch.exitCode, 0) << c.name << fetch.err;
            EXPECT_NE(fetch.out.find(" (已更新)"), std::string::npos) << c.name << fetch.out;
            continue;
        }
        EXPECT_EQ(read.exitCode, 1) << c.name;
        EXPECT_EQ(fetch.exitCode, 1) << c.name << fetch.err;
        // Reading stops at the damage but still prints the fields read before it.
        EXPECT_NE(read.out.find("title = "), std::string::npos) << c.name << read.out;
        EXPECT_TRUE(read.err.starts_with("cineshelf-cli: NFO 文档无法解析")) << read.err;
        const std::string damaged = "XML 文档已损坏: ";
        ASSERT_NE(read.err.find(damaged), std::string::npos) << c.name << read.err;
        // The parser's reason, from its fixed prefix to the end of the line, must appear word for
        // word in the fetch's stdout and stderr.
        std::string reason = read.err.substr(read.err.find(damaged));
        reason.pop_back();  // the line end
        EXPECT_NE(fetch.out.find(" (无法解析: " + reason + ", 未修改)"), std::string::npos)
            << c.name << fetch.out;
        EXPECT_NE(fetch.err.find(reason), std::string::npos) << c.name << fetch.err;
        // Neither command rewrites a damaged document.
        EXPECT_EQ(test::ReadFile(nfo), c.document) << c.name;
    }
}

TEST_F(TmdbFetchTest, APosterBesideTheVideoIsNeverReplaced) {
    // A poster.jpg beside the video stops the fetch from touching the thumbnail, even though the
    // service has a poster.
    test::WriteFile(home.path() / "films" / "poster.jpg", poster);
    const auto result = RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + " --id 550");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("海报: " + thumbnail.string() + " (未更改)"), std::string::npos)
        << result.out;
    EXPECT_EQ(test::ReadFile(thumbnail), "old thumbnail");
    EXPECT_EQ(test::ReadFile(home.path() / "films" / "poster.jpg"), poster);
}

TEST_F(TmdbFetchTest, AFilmOutsideTheLibraryGetsItsFilesOnly) {
    const auto other = home.path() / "films" / "Other.mkv";
    test::WriteFile(other, "");
    const auto result = RunCli(home.path(), "tmdb fetch " + Quoted(other) + " --id 550");
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("媒体库: 没有这部影片, 未更改\n"), std::string::npos);
    // No row exists for this video, and the fetch does not add one.
    EXPECT_EQ(StoredColumn(home.path(), "Name", other.string()), "(none)");
    // The NFO is still written beside the video, named after its stem.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "films" / "Other.nfo"));
}

// What a failure case may change before the fetch.
struct FetchScene {
    test::LoopbackHttpServer& server;
    std::filesystem::path home;
    std::filesystem::path video;
};

struct FetchFailure {
    const char* name;
    std::function<void(const FetchScene& scene)> arrange;  // sets the failure up
    std::string arguments;                                 // after "tmdb fetch VIDEO"
    std::string error;                                     // the whole of stderr
};

// Lets googletest print a case by its name instead of by its bytes.
void PrintTo(const FetchFailure& c, std::ostream* out) { *out << c.name; }

class TmdbFetchFailureTest : public TmdbFetchTest,
                             public testing::WithParamInterface<FetchFailure> {};

TEST_P(TmdbFetchFailureTest, FailsWithOneLineAndChangesNothing) {
    // Sets up the failure after the fixture is ready, so it can override routes, settings or the
    // video itself.
    GetParam().arrange({server, home.path(), video});
    const auto result =
        RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + GetParam().arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // MatchesRegex must match the whole of stderr, so each pattern ends with the single line end.
    EXPECT_THAT(result.err, testing::MatchesRegex(GetParam().error));
    EXPECT_EQ(result.err.find(kDefaultKey), std::string::npos);
    // Nothing is written: there is no NFO, the placeholder thumbnail is intact and the store row
    // is still named Heat.1995.
    EXPECT_FALSE(std::filesystem::exists(nfo));
    EXPECT_EQ(test::ReadFile(thumbnail), "old thumbnail");
    EXPECT_EQ(StoredColumn(home.path(), "Name", video.string()), "Heat.1995");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TmdbFetchFailureTest,
    testing::Values(
        FetchFailure{"UnknownFilm",
                     [](const FetchScene& scene) {
                         // Id 999 gets a 404 with the recorded not-found body.
                         scene.server.Route(
                             "/3/movie/999",
                             test::Reply(Fixture("jdrouet-resource-not-found.json"), 404));
                     },
                     " --id 999", "cineshelf-cli: 影片数据库中没有这部影片\n"},
        FetchFailure{"NoSuchVideo",
                     [](const FetchScene& scene) { std::filesystem::remove(scene.video); },
                     " --id 550", "cineshelf-cli: 影片文件不存在: .*Heat.1995.mkv\n"},
        FetchFailure{"RefusedAddress",
                     [](const FetchScene& scene) {
                         // Replaces the settings with an API address that has no scheme, which the
                         // CLI refuses while naming the address in the error.
                         test::WriteFile(scene.home / "设置.ini",
                                         "[联网设置]\n接口地址=api.example.org\n");
                     },
                     " --id 550", "cineshelf-cli: 联网设置中的地址无效.*api.example.org\n"}),
    test::CaseName());

struct PosterFailure {
    const char* name;
    std::function<void(test::LoopbackHttpServer& server)> arrange;
    std::string error;  // the whole of stderr
};

void PrintTo(const PosterFailure& c, std::ostream* out) { *out << c.name; }

class TmdbFetchPosterFailureTest : public TmdbFetchTest,
                                   public testing::WithParamInterface<PosterFailure> {};

TEST_P(TmdbFetchPosterFailureTest, SavesTheFilmAndKeepsItsThumbnail) {
    // Arranges a poster failure on top of the working detail route.
    GetParam().arrange(server);
    const auto result = RunCliSeparately(home.path(), "tmdb fetch " + Quoted(video) + " --id 550");
    EXPECT_EQ(result.exitCode, 1) << "a notice, as for any part of the save that failed";
    EXPECT_THAT(result.err, testing::MatchesRegex(GetParam().error));
    EXPECT_NE(result.out.find("海报: " + thumbnail.string() + " (未更改)\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(test::ReadFile(thumbnail), "old thumbnail");
    // The film's title and NFO are still saved; only the thumbnail is kept as it was.
    EXPECT_EQ(StoredColumn(home.path(), "Name", video.string()), "Fight Club");
    EXPECT_NE(test::ReadFile(nfo).find("\t<title>Fight Club</title>\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TmdbFetchPosterFailureTest,
    testing::Values(PosterFailure{"NoPicture",
                                  [](test::LoopbackHttpServer& server) {
                                      // An HTML body labelled image/jpeg, so the label alone must
                                      // not pass the picture check.
                                      server.Route(
                                          "/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
                                          test::Reply("<html>oops</html>").Type("image/jpeg"));
                                  },
                                  "cineshelf-cli: 海报下载失败: 服务器返回的不是可读的图片; "
                                  "已保存影片信息, 保留原有的海报缩略图\n"},
                    PosterFailure{"Truncated",
                                  [](test::LoopbackHttpServer& server) {
                                      // A JPEG cut short, served with the right type.
                                      server.Route(
                                          "/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
                                          test::Reply(ImageFixture("pillow-truncated_jpeg.jpg"))
                                              .Type("image/jpeg"));
                                  },
                                  "cineshelf-cli: 海报下载失败: 服务器返回的不是可读的图片; .*\n"},
                    PosterFailure{"Missing",
                                  [](test::LoopbackHttpServer& server) {
                                      server.Route("/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
                                                   test::Reply("gone", 404));
                                  },
                                  "cineshelf-cli: 海报下载失败: 服务器返回了 HTTP 404; .*\n"}),
    test::CaseName());

TEST(TmdbFetchDeadServerTest, FailsWithOneClearLine) {
    test::TempDir home;
    const auto video = home.path() / "Heat.mkv";
    test::WriteFile(video, "");
    test::WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=http://127.0.0.1:" +
                                                  std::to_string(test::ClosedLoopbackPort()) +
                                                  "\n");
    const auto result =
        RunCliSeparately(home.path(), "tmdb fetch " + test::ShellQuote(video.string()) + " --id 1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("cineshelf-cli: 影片数据库请求失败: 无法连接服务器"))
        << result.err;
    // Exactly one line on stderr.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    // No NFO is written beside the video.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Heat.Nfo"));
}

}  // namespace
}  // namespace cineshelf
