#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunCliSeparately;
using test::ShellQuote;

constexpr std::string_view kAlien =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>Alien</title>"
    "<premiered>1979-05-25</premiered><runtime>117</runtime><plot>In space.</plot>"
    "<studio>Brandywine</studio><genre>Horror</genre><genre>Science Fiction</genre>"
    "<actor><name>Tom Skerritt</name></actor><actor><name>Sigourney Weaver</name></actor>"
    "</movie>\n";

TEST(NfoCliTest, PrintsTheRecordAsText) {
    test::TempDir home;
    const auto file = home.path() / "Alien.nfo";
    test::WriteFile(file, kAlien);
    const auto result = RunCli(home.path(), "nfo " + ShellQuote(file.string()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "title = Alien\n"
              "premiered = 1979-05-25\n"
              "runtime = 117\n"
              "plot = In space.\n"
              "studio = Brandywine\n"
              "genres = Horror,Science Fiction\n"
              "actors = Tom Skerritt|Sigourney Weaver\n");
}

TEST(NfoCliTest, PrintsTheRecordAsJson) {
    test::TempDir home;
    const auto file = home.path() / "电影.nfo";
    test::WriteFile(file, kAlien);
    const auto result = RunCliSeparately(home.path(), "nfo --json " + ShellQuote(file.string()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto nfo = nlohmann::json::parse(result.out);
    EXPECT_EQ(nfo, nlohmann::json({{"title", "Alien"},
                                   {"premiered", "1979-05-25"},
                                   {"runtime", "117"},
                                   {"plot", "In space."},
                                   {"studio", "Brandywine"},
                                   {"genres", "Horror,Science Fiction"},
                                   {"actors", {"Tom Skerritt", "Sigourney Weaver"}}}));
}

TEST(NfoCliTest, NoReadableNfoIsOneLineThatSaysWhyAndExitOne) {
    test::TempDir home;
    test::WriteFile(home.path() / "links.nfo", "https://www.imdb.com/title/tt0078748/\n");
    test::WriteFile(home.path() / "empty-root.nfo", "<?xml version=\"1.0\"?>\n<movie/>\n");
    std::filesystem::create_directory(home.path() / "folder.nfo");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"links.nfo", "不是 XML 文档, 没有根元素: No document element found"},
        {"missing.nfo", "文件不存在"},
        {"folder.nfo", "不是普通文件"},
        {"empty-root.nfo", "根元素 <movie> 下没有内容"},
    };
    for (const auto& [name, reason] : cases) {
        for (const std::string json : {"", "--json "}) {
            const auto result = RunCliSeparately(
                home.path(), "nfo " + json + ShellQuote((home.path() / name).string()));
            EXPECT_EQ(result.exitCode, 1) << name;
            EXPECT_EQ(result.out, "") << name;
            const std::string start =
                "cineshelf-cli: 没有可读的 NFO 文档: " + (home.path() / name).string() + ": " +
                reason;
            EXPECT_TRUE(result.err.starts_with(start)) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

TEST(NfoCliTest, MissingArgumentIsAUsageError) {
    test::TempDir home;
    EXPECT_EQ(RunCli(home.path(), "nfo").exitCode, 2);
    EXPECT_EQ(RunCli(home.path(), "sidecars").exitCode, 2);
}

TEST(SidecarsCliTest, PrintsTheFileDataAndCachesTheSidecar) {
    test::TempDir home;
    test::TempDir library;
    const auto video = library.path() / "Alien.1979.1080P.mkv";
    test::WriteFile(video, "video");
    test::WriteFile(library.path() / "alien.1979.1080p.NFO", kAlien);
    test::WriteFile(library.path() / "poster.jpg", "jpeg");

    const auto result =
        RunCliSeparately(home.path(), "--json sidecars " + ShellQuote(video.string()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto file = nlohmann::json::parse(result.out);
    const auto data = fs::path(home.path()) / "Data";
    EXPECT_EQ(file["video"], video.string());
    EXPECT_EQ(file["title"], "Alien");
    EXPECT_EQ(file["extension"], "");
    EXPECT_EQ(file["poster"], (library.path() / "poster.jpg").string());
    EXPECT_EQ(file["date"], "1979-05-25");
    EXPECT_EQ(file["actors"], "Tom Skerritt|Sigourney Weaver");
    const std::string thumbnail = file["thumbnail"];
    const std::string nfo = file["nfo"];
    EXPECT_TRUE(thumbnail.starts_with((data / "海报").string() + "/")) << thumbnail;
    EXPECT_TRUE(thumbnail.ends_with(".jpg"));
    EXPECT_TRUE(nfo.starts_with((data / "元数据").string() + "/")) << nfo;
    EXPECT_TRUE(fs::exists(nfo)) << "the sidecar was copied into the cache";
    EXPECT_EQ(file.size(), 8u);
}

TEST(SidecarsCliTest, TextUsesTheSettingsKeywordsAndAnAbsolutePath) {
    test::TempDir home;
    test::WriteFile(home.path() / "设置.ini", "[过滤]\n忽略关键字=1080P;x264\n");
    test::TempDir library;
    test::WriteFile(library.path() / "Heat.1995.1080P.x264.mkv", "video");

    // Given relative to the working folder the tool inherits (through ".." steps); the cache
    // name is made from the plain absolute path, as the library stores it.
    const auto video = (library.path() / "Heat.1995.1080P.x264.mkv").string();
    const auto relative = fs::relative(video, fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    const auto result = RunCliSeparately(home.path(), "sidecars " + ShellQuote(relative.string()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("video = " + video + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("title = Heat\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("date = 1995\n"), std::string::npos) << result.out;
    EXPECT_NE(
        result.out.find("nfo = " + (library.path() / "Heat.1995.1080P.x264.Nfo").string() + "\n"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("poster = \n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace cineshelf
