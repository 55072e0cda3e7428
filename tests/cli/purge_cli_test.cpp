#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunCliSeparately;
using test::ShellQuote;
using test::WriteFile;

// A library folder on a disk that is not mounted: its films stay, and purge says how many.
class PurgeCliTest : public testing::Test {
  protected:
    void SetUp() override {
        WriteFile(present / "here.mkv", "");
        WriteFile(present / "gone.mkv", "");
        WriteFile(unplugged / "away.mkv", "");
        WriteFile(home.path() / "dropped.mkv", "");
        WriteFile(home.path() / "设置.ini",
                  "[过滤]\n媒体库=" + present.string() + "|" + unplugged.string() + "\n");
        ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
        ASSERT_EQ(RunCli(home.path(), "scan --no-probe " + ShellQuote(home.path() / "dropped.mkv"))
                      .exitCode,
                  0);
        fs::remove(present / "gone.mkv");
        fs::remove(home.path() / "dropped.mkv");
        fs::remove_all(unplugged);  // the disk is taken away
    }

    std::string Listed() { return RunCli(home.path(), "list").out; }

    test::TempDir home;
    fs::path present = home.path() / "films";
    fs::path unplugged = home.path() / "usb";
};

TEST_F(PurgeCliTest, TextSaysWhatWentAndWhatWasKept) {
    const auto result = RunCliSeparately(home.path(), "purge");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "已移除 2 部文件已不存在的影片\n有1部影片所在的媒体库文件夹无法访问,已保留\n");
    EXPECT_EQ(result.err, "");
    const auto listed = Listed();
    EXPECT_NE(listed.find((present / "here.mkv").string()), std::string::npos);
    EXPECT_NE(listed.find((unplugged / "away.mkv").string()), std::string::npos);
    EXPECT_EQ(listed.find("gone.mkv"), std::string::npos);
    EXPECT_EQ(listed.find("dropped.mkv"), std::string::npos);
}

TEST_F(PurgeCliTest, JsonGivesBothCounts) {
    const auto result = RunCliSeparately(home.path(), "--json purge");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out),
              nlohmann::json::parse(R"({"removed": 2, "kept": 1, "error": null})"));
}

// A library folder that held one loose video, deleted: the folder is empty but it is the one
// the film was stored from, so the film goes; the film of a disk taken away stays.
TEST(PurgeEmptiedFolderCliTest, TheLastVideoOfALibraryFolderGoesWithIt) {
    test::TempDir home;
    const fs::path films = home.path() / "films";
    const fs::path unplugged = home.path() / "usb";
    WriteFile(films / "Lone.mkv", "");
    WriteFile(unplugged / "Away.mkv", "");
    WriteFile(home.path() / "设置.ini",
              "[过滤]\n媒体库=" + films.string() + "|" + unplugged.string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    fs::remove(films / "Lone.mkv");
    fs::remove_all(unplugged);

    const auto result = RunCliSeparately(home.path(), "purge");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "已移除 1 部文件已不存在的影片\n有1部影片所在的媒体库文件夹无法访问,已保留\n");
    const auto listed = RunCli(home.path(), "list").out;
    EXPECT_EQ(listed.find("Lone.mkv"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Away.mkv"), std::string::npos) << listed;
}

}  // namespace
}  // namespace cineshelf
