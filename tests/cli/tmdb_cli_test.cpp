#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::RunCli;
using test::RunCliSeparately;

constexpr const char* kDefaultKey = "3f0a9d2e71c84b56a0e9d3c27f1b8e64";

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

    const auto text = RunCli(home.path(), "tmdb search 'Fight Club'");
    ASSERT_EQ(text.exitCode, 0) << text.out;
    EXPECT_TRUE(text.out.starts_with("550\t1999\tFight Club\t/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg\n"))
        << text.out;
    EXPECT_NE(text.out.find("973534\t\tFight Club (Russian version)\tnull\n"), std::string::npos);
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 20);

    const auto json = RunCli(home.path(), "--json tmdb search 'Fight Club' --year 2015");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto hits = nlohmann::json::parse(json.out);
    ASSERT_EQ(hits.size(), 3u);  // Florence Fight Club, Superhero Fight Club, Insane Fight Club II
    for (const auto& hit : hits) {
        EXPECT_EQ(hit["DwYear"], "2015");
    }
    EXPECT_EQ(hits[0]["DwTitle"], "Florence Fight Club");
    EXPECT_EQ(hits[0]["DwID"], "323667");
    EXPECT_EQ(hits[0]["DwPoster"], "/rPCOC0myV3Vr7nYGMAOAOpUXgH3.jpg");

    const auto requests = server.Requests();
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

    const auto text = RunCli(home.path(), "tmdb detail 550");
    ASSERT_EQ(text.exitCode, 0) << text.out;
    EXPECT_TRUE(
        text.out.starts_with("标题: Fight Club\n评分: 4.2\n上映日期: 1999-10-15\n"
                             "片长: 139分钟\n类型: Drama\n简介: A ticking-time-bomb"))
        << text.out;

    const auto json = RunCli(home.path(), "tmdb detail 550 --json");
    ASSERT_EQ(json.exitCode, 0) << json.out;
    const auto page = nlohmann::json::parse(json.out);
    EXPECT_EQ(page["DwTitle"], "Fight Club");
    EXPECT_EQ(page["DwGrade"], "4.2");
    EXPECT_EQ(page["DwRunTime"], "1999-10-15");
    EXPECT_EQ(page["DwTime"], "139");
    EXPECT_EQ(page["DwGenresList"], nlohmann::json::array({"Drama"}));
    EXPECT_EQ(page["DwGenre"], "Drama");
}

TEST_F(TmdbCliTest, PosterIsDownloadedToTheGivenFile) {
    server.Route("/t/p/w500/p.jpg", test::Reply("JPEG bytes").Type("image/jpeg"));
    const auto output = home.path() / "poster.jpg";
    const auto result =
        RunCli(home.path(), "tmdb poster /p.jpg " + test::ShellQuote(output.string()));
    ASSERT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(test::ReadFile(output), "JPEG bytes");

    server.Route("/t/p/w500/gone.jpg", test::Reply("not here", 404));
    const auto missing =
        RunCli(home.path(), "tmdb poster /gone.jpg " + test::ShellQuote(output.string()));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("海报下载失败: 服务器返回了 HTTP 404"), std::string::npos)
        << missing.out;
    EXPECT_FALSE(std::filesystem::exists(output));

    const auto unfit =
        RunCli(home.path(), "tmdb poster /../x.jpg " + test::ShellQuote(output.string()));
    EXPECT_EQ(unfit.exitCode, 1);
    EXPECT_NE(unfit.out.find("海报路径无效"), std::string::npos) << unfit.out;
}

TEST_F(TmdbCliTest, AnErrorReplyFailsWithTheServicesMessageButNotTheKey) {
    const auto reply = Fixture("jdrouet-invalid-api-key.json");
    if (reply.empty()) {
        GTEST_SKIP() << "real fixture tmdb/jdrouet-invalid-api-key.json absent";
    }
    server.Route("/3/search/movie", test::Reply(reply, 401));
    const auto result = RunCliSeparately(home.path(), "tmdb search Heat");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "cineshelf-cli: 影片数据库返回了 HTTP 401: Invalid API key: You must be granted a "
              "valid key.\n");
}

TEST_F(TmdbCliTest, AnUnreadableReplyFails) {
    server.Route("/3/movie/1", test::Reply("<html>gateway</html>"));
    const auto result = RunCliSeparately(home.path(), "tmdb detail 1");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cineshelf-cli: 影片数据库的回复无法读取\n");
}

TEST(TmdbCliFailureTest, ADeadServerGivesAClearMessage) {
    test::TempDir home;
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
         {"tmdb", "tmdb search", "tmdb detail", "tmdb poster /p.jpg", "tmdb bogus"}) {
        EXPECT_EQ(RunCli(home.path(), arguments).exitCode, 2) << arguments;
    }
    EXPECT_EQ(RunCli(home.path(), "tmdb --help").exitCode, 0);
}

}  // namespace
}  // namespace cineshelf
