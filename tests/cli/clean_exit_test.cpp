// An import with posters ends with a clean heap. The image codecs that the import's threads
// load must not outlive, or point into, a thread that has ended: at exit that broke the heap
// in a few runs out of many, and only where timing and the allocator allowed. Memcheck sees
// the bad access every time, so the import runs under valgrind here.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCliSeparately;
using test::ShellQuote;
using test::WriteFile;

bool HaveValgrind() { return std::system("command -v valgrind >/dev/null 2>&1") == 0; }

// A binary PPM: the command line turns it into the JPEG poster the films share.
std::string Ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height * 3; ++i) bytes += static_cast<char>((i * 13) % 251);
    return bytes;
}

TEST(CleanExit, ImportWithJpegPostersLeavesNoBadHeapAccess) {
    if (!HaveValgrind()) GTEST_SKIP() << "valgrind is not installed";
    test::TempHome home;
    const fs::path library = home.path() / "library";
    const fs::path source = home.path() / "poster.ppm";
    const fs::path jpeg = home.path() / "poster.jpg";
    WriteFile(source, Ppm(400, 600));
    // The JPEG codec is a plugin; a poster in a built-in format would not load it.
    const auto made =
        RunCliSeparately(home.path(), "thumb " + ShellQuote(source) + " " + ShellQuote(jpeg));
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (int i = 1; i <= 6; ++i) {
        const fs::path folder = library / ("Film " + std::to_string(i) + " (2001)");
        WriteFile(folder / ("Film " + std::to_string(i) + " (2001).mkv"), "not really a video");
        fs::create_directories(folder);
        fs::copy_file(jpeg, folder / "poster.jpg");
    }

    const std::string command =
        "CINESHELF_HOME=" + ShellQuote(home.path()) +
        " valgrind --quiet --error-exitcode=99 --exit-on-first-error=yes '" CINESHELF_CLI
        "' scan --no-probe " +
        ShellQuote(library);
    const auto result = test::detail::RunShell(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find("已导入 6 部影片"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace cineshelf
