// cineshelf-cli scan counts the videos before it stores them, so its progress shows N/M.
#include <gtest/gtest.h>

#include <string>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::RunCli;
using test::ShellQuote;
using test::WriteFile;

TEST(ScanProgressCli, TheProgressShowsTheTotalFoundByTheWalk) {
    test::TempHome home;
    const auto films = home.path() / "films";
    for (const char* name : {"a.mkv", "b.mkv", "deep/c.mp4"}) WriteFile(films / name, "");
    WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + films.string() + "\n");

    // Not a terminal: every status text is a line of its own.
    const auto scan = RunCli(home.path(), "scan --no-probe");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    for (const char* line : {"正在存入 0/3 …\n", "正在存入 1/3 …\n", "正在存入 3/3 …\n",
                             "扫描完毕,已导入 3 部影片\n"}) {
        EXPECT_NE(scan.out.find(line), std::string::npos) << line << " in:\n" << scan.out;
    }

    // Given folders count the same way.
    WriteFile(home.path() / "more" / "d.mkv", "");
    const auto drop =
        RunCli(home.path(), "scan --no-probe " + ShellQuote((home.path() / "more").string()));
    ASSERT_EQ(drop.exitCode, 0) << drop.out;
    EXPECT_NE(drop.out.find("正在存入 1/1 …\n"), std::string::npos) << drop.out;
}

}  // namespace
}  // namespace cineshelf
