// cineshelf-cli match against a loopback stand-in for the movie database: films accepted and
// saved, doubtful ones left for review, NFO files kept, dry runs, a second run.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The service's catalogue: two RoboCops, Alien and a film it does not know of.
test::HttpReply SearchReply(const test::HttpRequest& request) {
    struct Film {
        const char* title;
        const char* original;
        const char* date;
        int id;
    };
    const Film catalogue[] = {{"机械战警", "RoboCop", "1987-07-17", 5548},
                              {"机械战警", "RoboCop", "2014-01-30", 97020},
                              {"异形", "Alien", "1979-05-25", 348}};
    json results = json::array();
    for (const Film& film : catalogue) {
        const std::string query = request.query;
        const bool titleFits =
            query.find(std::string("query=") + film.original + "&") != std::string::npos;
        const auto year = query.find("primary_release_year=");
        const bool yearFits = year == std::string::npos ||
                              query.compare(year + 21, 4, std::string(film.date).substr(0, 4)) == 0;
        if (titleFits && yearFits) {
            results.push_back({{"title", film.title},
                               {"original_title", film.original},
                               {"release_date", film.date},
                               {"id", film.id},
                               {"poster_path", nullptr}});
        }
    }
    return test::Reply(json{{"page", 1}, {"results", results}}.dump());
}

class MatchCliTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // Samples are taken in here (忽略样片花絮=0), so that matching meets one and leaves it.
        test::WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=" + server.base() +
                                                      "\n图片地址=" + server.base() +
                                                      "\n[过滤]\n忽略样片花絮=0\n");
        server.Route("/3/search/movie", [](const test::HttpRequest& r) { return SearchReply(r); });
        server.Route("/3/movie/5548",
                     test::Reply(R"({"id":5548,"title":"机械战警","original_title":"RoboCop",
                         "release_date":"1987-07-17","runtime":102,"overview":"底特律。",
                         "poster_path":null,"genres":[{"name":"动作"}],
                         "credits":{"cast":[{"name":"Peter Weller","character":"Murphy"}]}})"));
        for (const char* name :
             {"RoboCop.1987.1080p.BluRay.x264-GRP.mkv", "RoboCop.mkv", "Nothing.Like.It.2001.mkv",
              "Heat.1995.sample.mkv", "Alien.1979.mkv"}) {
            test::WriteFile(films / name, "");
        }
        test::WriteFile(films / "Alien.1979.nfo", alienNfo);
    }

    json Run(const std::string& arguments, int exitCode = 0) {
        const auto result = test::RunCliSeparately(home.path(), "--json match " + arguments);
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        return result.out.empty() ? json() : json::parse(result.out);
    }

    static std::map<std::string, json> ByFile(const json& report) {
        std::map<std::string, json> byFile;
        for (const json& entry : report) {
            byFile[fs::path(entry["path"].get<std::string>()).filename().string()] = entry;
        }
        return byFile;
    }

    test::TempDir home;
    test::LoopbackHttpServer server;
    fs::path films = home.path() / "films";
    const std::string alienNfo = "<movie><title>我的异形</title></movie>";
};

TEST_F(MatchCliTest, ADryRunSaysWhatItWouldDoAndWritesNothing) {
    const json report = Run("--dry-run " + test::ShellQuote(films.string()));
    const auto byFile = ByFile(report);
    ASSERT_EQ(byFile.size(), 4u) << report.dump(2) << "\nthe film with an NFO is not looked at";
    const json& robocop = byFile.at("RoboCop.1987.1080p.BluRay.x264-GRP.mkv");
    EXPECT_EQ(robocop["decision"], "accepted");
    EXPECT_EQ(robocop["id"], "5548");
    EXPECT_EQ(robocop["title"], "RoboCop");
    EXPECT_EQ(robocop["year"], "1987");
    EXPECT_EQ(robocop["matchTitle"], "机械战警");
    EXPECT_EQ(robocop["matchYear"], "1987");
    EXPECT_GE(robocop["score"].get<double>(), 0.85);

    const json& which = byFile.at("RoboCop.mkv");
    EXPECT_EQ(which["decision"], "review") << "two films of that name";
    EXPECT_EQ(which["id"], "");
    ASSERT_EQ(which["candidates"].size(), 2u);

    EXPECT_EQ(byFile.at("Nothing.Like.It.2001.mkv")["decision"], "none");
    EXPECT_EQ(byFile.at("Nothing.Like.It.2001.mkv")["candidates"], json::array());
    EXPECT_EQ(byFile.at("Heat.1995.sample.mkv")["decision"], "none");

    EXPECT_FALSE(fs::exists(films / "RoboCop.1987.1080p.BluRay.x264-GRP.nfo"));
    EXPECT_FALSE(fs::exists(home.path() / "Data" / "Video.db") &&
                 test::RunCli(home.path(), "list").out.find("RoboCop") != std::string::npos)
        << "a dry run imports nothing";
    // Searches, and the details of the doubtful RoboCop's two candidates (their other titles).
    EXPECT_LE(server.Requests().size(), 3 * byFile.size());
}

TEST_F(MatchCliTest, AcceptedFilmsAreSavedAndASecondRunLeavesThemAlone) {
    const json first = Run(test::ShellQuote(films.string()));
    ASSERT_EQ(ByFile(first).at("RoboCop.1987.1080p.BluRay.x264-GRP.mkv")["decision"], "accepted");
    const fs::path nfo = films / "RoboCop.1987.1080p.BluRay.x264-GRP.nfo";
    ASSERT_TRUE(fs::exists(nfo));
    const std::string written = test::ReadFile(nfo);
    EXPECT_NE(written.find("<title>机械战警</title>"), std::string::npos) << written;
    EXPECT_NE(written.find("Peter Weller"), std::string::npos);
    EXPECT_EQ(test::ReadFile(films / "Alien.1979.nfo"), alienNfo) << "the user's NFO stays";
    const auto list = test::RunCli(home.path(), "list");
    EXPECT_NE(list.out.find("机械战警"), std::string::npos) << list.out;

    // Without paths: the library's films without an NFO, so the saved one is not asked again.
    const json second = Run("");
    const auto byFile = ByFile(second);
    EXPECT_EQ(byFile.count("RoboCop.1987.1080p.BluRay.x264-GRP.mkv"), 0u);
    EXPECT_EQ(byFile.count("Alien.1979.mkv"), 0u);
    EXPECT_EQ(byFile.count("RoboCop.mkv"), 1u);

    // Asked to, the user's NFO is matched and updated too.
    server.Route("/3/movie/348", test::Reply(R"({"id":348,"title":"异形","poster_path":null})"));
    const json overwrite =
        Run("--overwrite " + test::ShellQuote((films / "Alien.1979.mkv").string()));
    EXPECT_EQ(ByFile(overwrite).at("Alien.1979.mkv")["decision"], "accepted");
    EXPECT_NE(test::ReadFile(films / "Alien.1979.nfo").find("<title>异形</title>"),
              std::string::npos);
}

TEST_F(MatchCliTest, ARefusedKeyStopsTheRunWithExitOne) {
    server.Route("/3/search/movie", test::Reply(R"({"status_code":7})", 401));
    const auto result =
        test::RunCliSeparately(home.path(), "match --dry-run " + test::ShellQuote(films.string()));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("TMDB密钥无效"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace cineshelf
