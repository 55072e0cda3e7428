/*
 * Runs the CLI's probe command on real video fixtures inside a temporary home folder and checks
 * its text lines, JSON array, error lines and exit codes. Every test that needs videos skips when
 * the fixture folder is absent. Each file argument yields exactly one output line or JSON entry,
 * empty for a file that cannot be read, so the output stays aligned with the arguments. Any failed
 * file makes the exit code 1, and a call with no file gives the usage exit code 2.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::ShellQuote;

// Gives an empty path when the real fixtures are absent, rather than a path under an empty root;
// REQUIRE_VIDEOS skips before such a path is used.
std::filesystem::path Video(const char* name) {
    const auto real = test::RealFixtures();
    return real.empty() ? real : real / "video" / name;
}

// A macro rather than a function because GTEST_SKIP has to return from the test body itself.
#define REQUIRE_VIDEOS()                                                 \
    if (test::RealFixtures().empty()) {                                  \
        GTEST_SKIP() << "the real-world fixtures are not in this clone"; \
    }

TEST(ProbeCliTest, PrintsOneInfoTextPerFile) {
    REQUIRE_VIDEOS();
    test::TempDir home;
    const auto result = test::RunCliSeparately(
        home.path(), "probe " + ShellQuote(Video("androidx-mkv_sample.mkv").string()) + " " +
                         ShellQuote(Video("androidx-mp4_sample_audio_only.mp4").string()));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Eight comma-separated fields per file; the audio-only MP4 leaves the picture fields empty
    // but still reports its size, container and audio format.
    EXPECT_EQ(result.out,
              "1080,720,108536,Matroska,31.024,3:2,AC-3,740KBS\n"
              ",,10571,MPEG-4,,,AAC,\n");
    EXPECT_EQ(result.err, "");
    // Probing a file touches no store.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "Data"));
}

TEST(ProbeCliTest, UnreadableFilesSayWhyAndFail) {
    REQUIRE_VIDEOS();
    test::TempDir home;
    // The 0xFF byte is not valid UTF-8, so the expected error line below shows it as the
    // replacement character, encoded EF BF BD.
    const auto missing = home.path() / "gone \xFF.mkv";
    const auto result = test::RunCliSeparately(
        home.path(), "probe " + ShellQuote(missing.string()) + " " +
                         ShellQuote(Video("androidx-ts_sample_h264.ts").string()) + " " +
                         ShellQuote(home.path().string()));
    EXPECT_EQ(result.exitCode, 1);
    // Every file keeps its line, so the lines still match the arguments.
    EXPECT_EQ(result.out, ",,,,,,,\n854,480,48880,MPEG-TS,,16:9,,\n,,,,,,,\n");
    EXPECT_EQ(result.err, "cineshelf-cli: " + (home.path() / "gone \xEF\xBF\xBD.mkv").string() +
                              ": 文件不存在\n"
                              "cineshelf-cli: " +
                              home.path().string() + ": 是文件夹, 不是视频文件\n");
}

TEST(ProbeCliTest, JsonHasTheParsedFieldsAndThePath) {
    REQUIRE_VIDEOS();
    test::TempDir home;
    const auto mkv = Video("androidx-mkv_sample_with_chapters.mkv").string();
    const auto missing = (home.path() / "gone.mkv").string();
    // The global --json switch is accepted both before and after the subcommand, and both
    // spellings must give the same result.
    for (const std::string form : {"--json probe ", "probe --json "}) {
        const auto result =
            test::RunCliSeparately(home.path(), form + ShellQuote(mkv) + " " + ShellQuote(missing));
        EXPECT_EQ(result.exitCode, 1) << form;
        const auto films = nlohmann::json::parse(result.out);
        ASSERT_EQ(films.size(), 2u);
        EXPECT_EQ(films[0], (nlohmann::json{{"path", mkv},
                                            {"width", 320},
                                            {"height", 240},
                                            {"fileSize", "70976"},
                                            {"containerFormat", "Matroska"},
                                            {"audioFormat", "AAC"},
                                            {"frameRate", "30.000"},
                                            {"aspectRatio", "4:3"},
                                            {"videoBitRate", ""}}));
        EXPECT_EQ(films[1]["path"], missing);
        // A failed file still gets an entry, with zero width and empty strings, instead of being
        // left out.
        EXPECT_EQ(films[1]["width"], 0);
        EXPECT_EQ(films[1]["containerFormat"], "");
        EXPECT_NE(result.err.find("gone.mkv: 文件不存在"), std::string::npos) << result.err;
    }
}

TEST(ProbeCliTest, NeedsAtLeastOneFile) {
    test::TempDir home;
    const auto result = test::RunCli(home.path(), "probe");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.out.find("FILE"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace cineshelf
