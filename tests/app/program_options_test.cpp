// The window program answers --help and --version before its window system starts: they work
// where no display is (a terminal over ssh, a build machine) and touch no data folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cineshelf_version.h"
#include "support/case_names.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::HasSubstr;

// One run of the window program: a case name, the argument text put into the shell command as is,
// and text that stdout must hold.
struct OptionCase {
    const char* name;
    const char* arguments;
    std::string shown;  // a text stdout must hold
};

// Makes gtest name each case by its name field.
void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class WindowProgramOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(WindowProgramOptionsTest, AnswerWithoutADisplay) {
    test::TempDir home;
    test::TempDir scratch;
    const auto errFile = scratch.path() / "stderr";
    // Runs the program under a 60 second timeout with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // removed, so no display can be found. CINESHELF_HOME points at an empty home, and stderr goes
    // to a file.
    const auto result = test::detail::RunShell(
        "timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM CINESHELF_HOME=" +
        test::ShellQuote(home.path().string()) + " '" CINESHELF_WINDOW_PROGRAM "' " +
        GetParam().arguments + " 2>" + test::ShellQuote(errFile.string()));
    // On failure, stderr is printed to show why.
    EXPECT_EQ(result.exitCode, 0) << test::ReadFile(errFile);
    EXPECT_THAT(result.out, HasSubstr(GetParam().shown));
    EXPECT_EQ(test::ReadFile(errFile), "");
    // The home folder must still be empty after the run.
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "nothing written in the data folder";
}

// The version answer must hold this whole line, newline included.
const std::string kVersionLine = std::string("CineShelf ") + kCineShelfVersion + "\n";

// With both --help and --version the version line is expected; help next to paths or a window
// system option is still answered.
INSTANTIATE_TEST_SUITE_P(
    Options, WindowProgramOptionsTest,
    testing::Values(OptionCase{"Help", "--help", "--screenshot-delay <MS>"},
                    OptionCase{"ShortHelp", "-h", "[路径...]"},
                    OptionCase{"HelpAll", "--help-all", "--screenshot <FILE>"},
                    OptionCase{"HelpBesidePaths", "/films/a.mkv --help", "CINESHELF_HOME"},
                    OptionCase{"HelpBesideAWindowSystemOption", "-platform xcb --help",
                               "--screenshot"},
                    OptionCase{"Version", "--version", kVersionLine},
                    OptionCase{"ShortVersion", "-v", kVersionLine},
                    OptionCase{"VersionBeforeHelp", "--help --version", kVersionLine}),
    test::CaseName());

}  // namespace
}  // namespace cineshelf
