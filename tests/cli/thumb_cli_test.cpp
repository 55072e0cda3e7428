/*
 * Exercises the CLI's thumb command in its single form (one source, one target) and its batch form
 * (--out folder followed by sources), using one-colour PPM posters written by WritePpm as input.
 * Results are judged by reading the JPEG frame header, because a real thumbnail is 300 x 450
 * whatever the source size. The tests check four things: an existing target is never overwritten,
 * each failure prints one stderr line naming the source and sets exit code 1, batch output is
 * named after the source stem, and usage mistakes exit with 2.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunCliSeparately;
using test::ShellQuote;

// A binary PPM of one colour: a format the thumbnailer reads, written without an image library.
void WritePpm(const fs::path& file, int width, int height, unsigned char r = 200,
              unsigned char g = 40, unsigned char b = 90) {
    // The header is the magic, width, height and maximum sample value, followed by width * height
    // RGB triples; for example, 2 x 3 gives 18 sample bytes.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
        bytes += static_cast<char>(r);
        bytes += static_cast<char>(g);
        bytes += static_cast<char>(b);
    }
    test::WriteFile(file, bytes);
}

struct JpegFrame {
    int width = 0;
    int height = 0;
};

// The size in the frame header of a JPEG file, or 0 x 0 when it is not a JPEG.
JpegFrame JpegSize(const fs::path& file) {
    const std::string bytes = test::ReadFile(file);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // A JPEG begins with the start-of-image marker FF D8; anything shorter than four bytes or with
    // another start is treated as no JPEG.
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {};
    std::size_t at = 2;
    // Walks the marker segments from just after FF D8; the test at + 9 < size keeps every read, up
    // to byte(at + 8), inside the string.
    while (at + 9 < bytes.size() && byte(at) == 0xFF) {
        const unsigned char marker = byte(at + 1);
        // Markers C0 to C2 are frame headers, which hold the height at offsets 5-6 and the width
        // at 7-8, both big-endian, so the returned pair is {width, height}.
        if (marker >= 0xC0 && marker <= 0xC2) {
            return {byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6)};
        }
        // Other segments are skipped by their two-byte big-endian length, which counts itself but
        // not the marker; a length of 16 at offset 2 moves at to 20.
        at += 2 + (std::size_t{byte(at + 2)} << 8 | byte(at + 3));
    }
    return {};
}

bool IsThumbnail(const fs::path& file) {
    const auto frame = JpegSize(file);
    // Every thumbnail is expected at exactly 300 x 450, even from a 1920 x 1080 or 30 x 20 source.
    return frame.width == 300 && frame.height == 450;
}

std::string Quoted(const fs::path& path) { return ShellQuote(path.string()); }

TEST(ThumbCliTest, SingleFormMakesTheThumbnail) {
    test::TempDir home;
    const auto source = home.path() / "Film (2001)-poster.ppm";
    WritePpm(source, 1920, 1080);
    // The Data/海报 folders do not exist yet, so success also shows that the command creates the
    // target's parent folders.
    const auto target = home.path() / "Data" / "海报" / "0123.jpg";

    const auto result =
        RunCliSeparately(home.path(), "thumb " + Quoted(source) + " " + Quoted(target));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "已生成: " + target.string() + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(IsThumbnail(target));
}

TEST(ThumbCliTest, SingleFormNeverReplacesTheTarget) {
    test::TempDir home;
    const auto source = home.path() / "poster.ppm";
    WritePpm(source, 100, 150);
    const auto target = home.path() / "thumb.jpg";
    // Any existing file blocks the write, even one that is not a picture, and its content must
    // survive the refused run.
    test::WriteFile(target, "older thumbnail");

    const auto result =
        RunCliSeparately(home.path(), "thumb " + Quoted(source) + " " + Quoted(target));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cineshelf-cli: 目标已存在, 不会替换: " + target.string() + "\n");
    EXPECT_EQ(test::ReadFile(target), "older thumbnail");
}

TEST(ThumbCliTest, SingleFormFailuresNameTheSourceAndLeaveNoFile) {
    test::TempDir home;
    // A text file with a .jpg name, whose name byte 0xFE is not valid UTF-8, so the expected error
    // must show the replacement character instead.
    test::WriteFile(home.path() / "\xFE.jpg", "plain text named like a poster");
    const struct {
        fs::path source;
        const char* reason;
    } cases[] = {{home.path() / "\xFE.jpg", "不是可读的图片, 或文件已损坏"},
                 {home.path() / "missing.jpg", "源文件不存在或不是普通文件"}};
    for (const auto& c : cases) {
        const auto target = home.path() / "out" / "thumb.jpg";
        const auto result =
            RunCliSeparately(home.path(), "thumb " + Quoted(c.source) + " " + Quoted(target));
        EXPECT_EQ(result.exitCode, 1);
        std::string shown = c.source.string();
        if (const auto bad = shown.find('\xFE'); bad != std::string::npos) {
            shown.replace(bad, 1, "\xEF\xBF\xBD");  // printed as U+FFFD
        }
        EXPECT_EQ(result.err, "cineshelf-cli: " + shown + ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST(ThumbCliTest, SingleFormJson) {
    test::TempDir home;
    const auto source = home.path() / "poster.ppm";
    WritePpm(source, 30, 20);
    const auto target = home.path() / "thumb.jpg";
    const auto made =
        RunCliSeparately(home.path(), "--json thumb " + Quoted(source) + " " + Quoted(target));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(nlohmann::json::parse(made.out),
              (nlohmann::json{
                  {"source", source.string()}, {"target", target.string()}, {"result", "made"}}));

    // A second run on the same target, with --json after the subcommand, reports the existing JPEG
    // as exists and exits with 1.
    const auto again =
        RunCliSeparately(home.path(), "thumb --json " + Quoted(source) + " " + Quoted(target));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(again.out)["result"], "exists");
}

TEST(ThumbCliTest, BatchFormConvertsEverySourceAndSummarises) {
    test::TempDir home;
    const auto in = home.path() / "in";
    WritePpm(in / "a.ppm", 1000, 1500);
    // Output names drop only the last extension: b.poster.ppm becomes b.poster.jpg, and c d.ppm
    // keeps its space.
    WritePpm(in / "b.poster.ppm", 600, 1200);
    WritePpm(in / "c d.ppm", 1920, 1080);
    test::WriteFile(in / "broken.jpg", "not a picture");
    const auto out = home.path() / "out";

    const auto result = RunCliSeparately(
        home.path(), "thumb --out " + Quoted(out) + " " + Quoted(in / "a.ppm") + " " +
                         Quoted(in / "b.poster.ppm") + " " + Quoted(in / "broken.jpg") + " " +
                         Quoted(in / "c d.ppm") + " " + Quoted(in / "missing.png"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(IsThumbnail(out / "a.jpg"));
    EXPECT_TRUE(IsThumbnail(out / "b.poster.jpg"));
    EXPECT_TRUE(IsThumbnail(out / "c d.jpg"));
    EXPECT_FALSE(fs::exists(out / "broken.jpg"));
    EXPECT_FALSE(fs::exists(out / "missing.jpg"));
    // Exactly the three good sources produce files; the two failures leave nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);

    // Failures in the order given, then one summary line.
    EXPECT_EQ(result.err, "cineshelf-cli: " + (in / "broken.jpg").string() +
                              ": 不是可读的图片, 或文件已损坏\n" + "cineshelf-cli: " +
                              (in / "missing.png").string() + ": 源文件不存在或不是普通文件\n");
    // The thread count is 1 or 2 depending on the machine and the seconds vary, so the summary is
    // matched by a pattern; the total of 5 is 3 made + 0 existing + 2 failed.
    EXPECT_TRUE(std::regex_match(
        result.out,
        std::regex("缩略图: 生成 3, 已存在 0, 失败 2 \\(共 5 个, [12] 个线程, [0-9.]+ 秒\\)\n")))
        << result.out;
}

TEST(ThumbCliTest, BatchFormRunAgainKeepsWhatIsThere) {
    test::TempDir home;
    WritePpm(home.path() / "one.ppm", 40, 60, 10, 10, 10);
    WritePpm(home.path() / "two.ppm", 40, 60);
    const std::string arguments = "thumb --out " + Quoted(home.path() / "out") + " " +
                                  Quoted(home.path() / "one.ppm") + " " +
                                  Quoted(home.path() / "two.ppm");
    ASSERT_EQ(RunCli(home.path(), arguments).exitCode, 0);
    const std::string first = test::ReadFile(home.path() / "out" / "one.jpg");

    // The source now has another colour, and the rerun must still keep the first JPEG byte for
    // byte, counting both targets as existing and exiting with 0.
    WritePpm(home.path() / "one.ppm", 40, 60, 250, 250, 250);
    const auto again = RunCli(home.path(), arguments);
    EXPECT_EQ(again.exitCode, 0);
    // rfind with position 0 can only match at the start, so this is a starts-with check on the
    // summary.
    EXPECT_EQ(again.out.rfind("缩略图: 生成 0, 已存在 2, 失败 0 (共 2 个, ", 0), 0u) << again.out;
    EXPECT_EQ(test::ReadFile(home.path() / "out" / "one.jpg"), first);
}

TEST(ThumbCliTest, BatchFormJsonReportsEachSourceInOrder) {
    test::TempDir home;
    WritePpm(home.path() / "x" / "poster.ppm", 40, 60);
    WritePpm(home.path() / "y" / "poster.ppm", 40, 60);  // same output name: refused
    WritePpm(home.path() / "z.ppm", 40, 60);
    const auto out = home.path() / "out";
    const auto result = RunCliSeparately(
        home.path(),
        "--json thumb --out " + Quoted(out) + " " + Quoted(home.path() / "x" / "poster.ppm") + " " +
            Quoted(home.path() / "y" / "poster.ppm") + " " + Quoted(home.path() / "z.ppm"));
    EXPECT_EQ(result.exitCode, 1);
    const auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report["made"], 2);
    EXPECT_EQ(report["existing"], 0);
    EXPECT_EQ(report["failed"], 1);
    // hardware_concurrency may return 0, hence the clamp to 1; the thread count is then capped by
    // the two distinct outputs, giving 2 on an eight-core machine and 1 on a single core.
    const auto cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(report["threads"], std::min(2u, cores));  // two distinct outputs
    ASSERT_EQ(report["items"].size(), 3u);
    EXPECT_EQ(report["items"][0]["result"], "made");
    EXPECT_EQ(report["items"][0]["target"], (out / "poster.jpg").string());
    // The second poster.ppm maps to the same out/poster.jpg as the first and is refused rather
    // than written; the earlier source in argument order keeps the name.
    EXPECT_EQ(report["items"][1]["result"], "duplicate-name");
    EXPECT_EQ(report["items"][1]["source"], (home.path() / "y" / "poster.ppm").string());
    EXPECT_EQ(report["items"][2]["result"], "made");
    EXPECT_TRUE(IsThumbnail(out / "z.jpg"));
}

// Enough posters to keep both workers busy: every one comes out whole.
TEST(ThumbCliTest, BatchFormWithManyPostersMakesThemAll) {
    test::TempDir home;
    std::string arguments = "thumb --out " + Quoted(home.path() / "out");
    for (int i = 0; i < 24; ++i) {
        const auto source = home.path() / "in" / ("p" + std::to_string(i) + ".ppm");
        // Widths 500 to 523 and red values 0 to 230 give every poster distinct content, and i * 10
        // stays within unsigned char for all 24.
        WritePpm(source, 500 + i, 750, static_cast<unsigned char>(i * 10));
        arguments += " " + Quoted(source);
    }
    const auto result = RunCli(home.path(), arguments);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(IsThumbnail(home.path() / "out" / ("p" + std::to_string(i) + ".jpg"))) << i;
    }
}

TEST(ThumbCliTest, UsageErrorsExitWithTwo) {
    test::TempDir home;
    // No source, one path without a target, three paths, --out without a folder, and --out with a
    // folder but no sources.
    for (const std::string arguments :
         {"thumb", "thumb one.jpg", "thumb a.jpg b.jpg c.jpg", "thumb --out", "thumb --out dir"}) {
        const auto result = RunCli(home.path(), arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments << "\n" << result.out;
        EXPECT_NE(result.out.find("cineshelf-cli"), std::string::npos) << result.out;
    }
}

}  // namespace
}  // namespace cineshelf
