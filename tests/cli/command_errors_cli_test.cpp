// What cineshelf-cli says when a command cannot run: the word it took for a command, a path
// that names nothing. Each refusal has its exit code, says why on stderr, prints nothing on
// stdout and leaves the data folder alone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using testing::HasSubstr;
using testing::Not;

// The data folder is passed to arguments and said because each case builds paths inside its own
// temporary home. arguments may also create files there (a folder with a video, a symlink), and
// the test calls it before said.
struct RefusalCase {
    const char* name;
    // The arguments, given the data folder (where a case makes its files).
    std::function<std::string(const fs::path& home)> arguments;
    int exitCode;
    // Texts stderr must hold, given the data folder.
    std::function<std::vector<std::string>(const fs::path& home)> said;
};

// gtest prints the case's name in failure messages instead of dumping the bytes of the struct and
// its std::function members.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Shell-quotes a path so that spaces or special characters stay inside one argument.
std::string Quoted(const fs::path& path) { return ShellQuote(path.string()); }

// A folder with a video in it, inside the data folder.
fs::path FolderWithAVideo(const fs::path& home) {
    // The folder lies under the home but outside Data, so the test's later check that no Data
    // folder was made still holds.
    test::WriteFile(home / "films" / "Alien.1979.mkv", "video");
    return home / "films";
}

// kCommandList holds fragments of the command list that follows each refusal. The spaces around
// each name make it match as a whole word in that list.
const std::vector<std::string> kCommandList = {"可用的命令: ", " list ", " scan ", " sidecars "};

std::vector<std::string> With(std::vector<std::string> texts,
                              const std::vector<std::string>& more) {
    // With takes texts by value and appends more to it; With({"a"}, {"b", "c"}) gives {"a", "b",
    // "c"}.
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
}

class CommandRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(CommandRefusalTest, SaysWhyAndChangesNothing) {
    const RefusalCase& c = GetParam();
    test::TempDir home;
    // The result keeps stdout and stderr apart, so the assertions below can require an empty
    // stdout and look for the reason on stderr alone.
    const auto result = test::RunCliSeparately(home.path(), c.arguments(home.path()));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    for (const std::string& text : c.said(home.path())) {
        EXPECT_THAT(result.err, HasSubstr(text));
    }
    // No refusal message may contain the word "required".
    EXPECT_THAT(result.err, Not(HasSubstr("required")));
    EXPECT_EQ(result.out, "");
    // Even the refusals with exit code 1 must not create the store or the settings file.
    EXPECT_FALSE(fs::exists(home.path() / "Data")) << "nothing stored, no store made";
    EXPECT_FALSE(fs::exists(home.path() / "设置.ini"));
}

// Each RefusalCase below becomes one instance of SaysWhyAndChangesNothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusalTest,
    testing::Values(
        RefusalCase{"UnknownCommand", [](const fs::path&) { return "frobnicate"; }, 2,
                    [](const fs::path&) {
                        return With({"cineshelf-cli: 未知命令 \"frobnicate\"\n"}, kCommandList);
                    }},
        RefusalCase{"UnknownCommandAfterAnOption",
                    [](const fs::path&) { return "--json frobnicate --password-stdin"; }, 2,
                    [](const fs::path&) {
                        // The first word that is not an option is taken as the command, and the
                        // unknown option after it is never reached.
                        return With({"cineshelf-cli: 未知命令 \"frobnicate\"\n"}, kCommandList);
                    }},
        RefusalCase{"UnknownCommandNotUtf8", [](const fs::path&) { return ShellQuote("scan\xFF"); },
                    2,
                    [](const fs::path&) {
                        // The byte 0xFF in the command word is echoed as U+FFFD (EF BF BD in
                        // UTF-8).
                        return std::vector<std::string>{"未知命令 \"scan\xEF\xBF\xBD\"\n"};
                    }},
        RefusalCase{
            "NoCommand", [](const fs::path&) { return ""; }, 2,
            [](const fs::path&) { return With({"cineshelf-cli: 缺少命令\n"}, kCommandList); }},
        RefusalCase{
            "OptionsButNoCommand", [](const fs::path&) { return "--json"; }, 2,
            [](const fs::path&) { return With({"cineshelf-cli: 缺少命令\n"}, kCommandList); }},
        RefusalCase{"ScanOfAMissingFile",
                    [](const fs::path& home) { return "scan " + Quoted(home / "missing.mkv"); }, 1,
                    [](const fs::path& home) {
                        // A path that names nothing is a failed run with exit 1, not a usage
                        // error.
                        return std::vector<std::string>{
                            "cineshelf-cli: " + (home / "missing.mkv").string() +
                            ": 文件或文件夹不存在\n"};
                    }},
        RefusalCase{"ScanWithOneOfItsPathsMissing",
                    [](const fs::path& home) {
                        // One folder exists and two paths are missing, including a file inside the
                        // existing folder. Both missing paths are reported in the order given, and
                        // the run exits 1.
                        return "scan --no-probe " + Quoted(FolderWithAVideo(home)) + " " +
                               Quoted(home / "gone") + " " + Quoted(home / "films" / "x.mkv");
                    },
                    1,
                    [](const fs::path& home) {
                        return std::vector<std::string>{
                            "cineshelf-cli: " + (home / "gone").string() +
                            ": 文件或文件夹不存在\ncineshelf-cli: " +
                            (home / "films" / "x.mkv").string() + ": 文件或文件夹不存在\n"};
                    }},
        RefusalCase{"ScanOfABrokenLink",
                    [](const fs::path& home) {
                        // A symlink whose target does not exist counts as missing and gets the
                        // same message as an absent file.
                        fs::create_symlink(home / "nowhere.mkv", home / "link.mkv");
                        return "scan " + Quoted(home / "link.mkv");
                    },
                    1,
                    [](const fs::path& home) {
                        return std::vector<std::string>{(home / "link.mkv").string() +
                                                        ": 文件或文件夹不存在\n"};
                    }},
        RefusalCase{"SidecarsOfAMissingFile",
                    [](const fs::path& home) { return "sidecars " + Quoted(home / "gone.mkv"); }, 1,
                    [](const fs::path& home) {
                        return std::vector<std::string>{
                            "cineshelf-cli: " + (home / "gone.mkv").string() + ": 文件不存在\n"};
                    }},
        RefusalCase{
            "SidecarsOfAMissingFileAsJson",
            [](const fs::path& home) { return "--json sidecars " + Quoted(home / "gone.mkv"); }, 1,
            [](const fs::path& home) {
                // In JSON mode the refusal is still plain text on stderr, and stdout stays empty.
                return std::vector<std::string>{(home / "gone.mkv").string() + ": 文件不存在\n"};
            }},
        RefusalCase{"SidecarsOfAFolder",
                    [](const fs::path& home) { return "sidecars " + Quoted(home); }, 1,
                    [](const fs::path& home) {
                        // A folder given to `sidecars` gets its own message, different from a
                        // missing file's, but the same exit code 1.
                        return std::vector<std::string>{"cineshelf-cli: " + home.string() +
                                                        ": 是文件夹, 不是视频文件\n"};
                    }}),
    test::CaseName());

// Each listed command must appear in the help output and, with a leading space, in the list
// printed when a command is unknown.
TEST(CommandListTest, NamesEveryCommandOfTheHelp) {
    test::TempDir home;
    const auto help = test::RunCliSeparately(home.path(), "--help");
    const auto refusal = test::RunCliSeparately(home.path(), "frobnicate");
    ASSERT_EQ(help.exitCode, 0);
    for (const char* command : {"settings", "list", "scan", "probe", "sidecars", "nfo", "thumb",
                                "tmdb", "match", "delete", "rename", "purge", "watch"}) {
        EXPECT_THAT(help.out, HasSubstr(command));
        EXPECT_THAT(refusal.err, HasSubstr(std::string(" ") + command)) << command;
    }
}

}  // namespace
}  // namespace cineshelf
