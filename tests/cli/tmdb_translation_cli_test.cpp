// `cineshelf-cli tmdb fetch` of a film whose plot the service has in another language only.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

// The settings file points both the API host and the image host at the loopback server, which
// answers the detail request for film 144 with a recorded reply.
TEST(TmdbTranslationCliTest, AnEmptyPlotComesFromTheTranslationsOfTheOneDetailRequest) {
    test::TempDir home;
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    test::WriteFile(home.path() / "设置.ini",
                    "[联网设置]\n接口地址=" + server.base() + "\n图片地址=" + server.base() + "\n");
    server.Route("/3/movie/144", test::Reply(test::ReadFile(std::filesystem::path(
                                     CINESHELF_TEST_DATA "/tmdb/detail_translations.json"))));
    // The video can be empty, because the film is named by --id rather than found from the file.
    const auto video = home.path() / "films" / "Der.Himmel.ueber.Berlin.1987.mkv";
    test::WriteFile(video, "");

    const auto result =
        test::RunCli(home.path(), "tmdb fetch " + test::ShellQuote(video.string()) + " --id 144");
    // The fetch must succeed before its NFO, written beside the video with the .nfo extension, is
    // read back as JSON through the nfo command.
    ASSERT_EQ(result.exitCode, 0) << result.out;

    const auto nfo = test::RunCli(
        home.path(),
        "--json nfo " + test::ShellQuote(std::filesystem::path(video).replace_extension(".nfo")));
    ASSERT_EQ(nfo.exitCode, 0) << nfo.out;
    const auto document = nlohmann::json::parse(nfo.out);
    // The Taiwanese plot in the script of the language asked for (zh-CN).
    EXPECT_EQ(document["plot"], "两位天使在柏林的上空游荡,倾听着人们的心声。");
    EXPECT_EQ(document["title"], "柏林苍穹下");
    const auto requests = server.Requests();
    // Exactly one request reached the server: the translations arrive inside the detail reply
    // through append_to_response. So no separate translation call and no poster download are made.
    ASSERT_EQ(requests.size(), 1u) << "one detail request, no poster";
    EXPECT_NE(requests[0].query.find("append_to_response=credits,translations,alternative_titles"),
              std::string::npos);
}

}  // namespace
}  // namespace cineshelf
