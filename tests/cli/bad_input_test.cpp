// Hostile and broken inputs through cineshelf-cli: each must end, promptly, with a clear
// message or the documented fallback. Every run has a time limit, so a hang fails the case
// instead of the suite. docs/robustness.md lists these and the manual ones.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/case_names.h"
#include "support/loopback_http_server.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::WriteFile;

// timeout(1) reports a run it had to end with this code.
constexpr int kHung = 124;

// Runs cineshelf-cli for at most 30 s; stderr goes to stdout.
test::CliResult RunLimited(const fs::path& home, const std::string& arguments) {
    // The CLI path from CINESHELF_CLI is wrapped in single quotes, but the arguments are pasted
    // into the shell line as they are, so callers must quote paths with Quoted. 2>&1 puts error
    // messages into out, where the tests search for them.
    return test::detail::RunShell("timeout 30 env CINESHELF_HOME=" + ShellQuote(home.string()) +
                                  " '" CINESHELF_CLI "' " + arguments + " 2>&1");
}

std::string Quoted(const fs::path& path) { return ShellQuote(path.string()); }

// Reserving text.size() * times bytes first makes a single allocation even for the 100000-fold
// repeats.
std::string Repeat(std::string_view text, int times) {
    std::string out;
    out.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Builds a chain of nine entities in which each one holds ten references to the one before;
// expanding lol9 would give 10^9 copies of "lol", about 3 GB, which is why the tests expect the
// literal reference.
std::string BillionLaughs() {
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE movie [\n<!ENTITY lol \"lol\">\n";
    std::string previous = "lol";
    // Levels 1 to 9: lol1 expands to 10 "lol", lol2 to 100, and so on up to lol9.
    for (int i = 1; i <= 9; ++i) {
        const std::string name = "lol" + std::to_string(i);
        dtd += "<!ENTITY " + name + " \"" + Repeat("&" + previous + ";", 10) + "\">\n";
        previous = name;
    }
    return dtd + "]>\n<movie><title>&lol9;</title></movie>\n";
}

// ---------------------------------------------------------------------------------------------
// NFO documents

struct NfoCase {
    // Shown by PrintTo and turned into the test's name by CaseName.
    const char* name;
    std::function<void(const fs::path&)> make;
    int exitCode;
    // Searched for anywhere in the merged output, not matched against all of it.
    const char* shown;  // a text the output must hold
};

// gtest calls this to print the parameter in failure messages, so a failing case is named rather
// than dumped as bytes.
void PrintTo(const NfoCase& c, std::ostream* out) { *out << c.name; }

class BadNfoTest : public testing::TestWithParam<NfoCase> {};

// Every case must end before the time limit, exit with its own code and print its text; the last
// check makes sure the output holds no "root:", which would mean /etc/passwd was read.
TEST_P(BadNfoTest, EndsWithTheRecordOrAPlainRefusal) {
    test::TempDir home;
    const auto file = home.path() / "film.nfo";
    GetParam().make(file);
    const auto result = RunLimited(home.path(), "nfo " + Quoted(file));
    ASSERT_NE(result.exitCode, kHung) << "hung";
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.out;
    EXPECT_NE(result.out.find(GetParam().shown), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("root:"), std::string::npos) << "a file outside was read";
}

// The refusal every case that cannot be read as an NFO must print.
constexpr char kRefused[] = "没有可读的 NFO 文档";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadNfoTest,
    testing::Values(
        NfoCase{"NestedAHundredThousandDeep",
                [](const fs::path& f) {
                    // Nesting 100000 deep but well formed: it must parse without exhausting the
                    // stack and still give the title.
                    WriteFile(f, "<movie><title>Deep</title>" + Repeat("<a>", 100000) +
                                     Repeat("</a>", 100000) + "</movie>");
                },
                0, "title = Deep"},
        NfoCase{"UnclosedNesting",
                [](const fs::path& f) { WriteFile(f, "<movie>" + Repeat("<actor>", 100000)); }, 1,
                "title = \n"},
        // Entities of a DTD are never expanded: the title stays the literal reference.
        NfoCase{"BillionLaughs", [](const fs::path& f) { WriteFile(f, BillionLaughs()); }, 0,
                "title = &lol9;"},
        NfoCase{"ExternalEntity",
                [](const fs::path& f) {
                    // The entity names a file outside the NFO; if the file were read, its text
                    // would replace &x; and "root:" would show in the output.
                    WriteFile(f,
                              "<?xml version=\"1.0\"?>\n<!DOCTYPE m [<!ENTITY x SYSTEM "
                              "\"file:///etc/passwd\">]>\n<movie><title>&x;</title></movie>\n");
                },
                0, "title = &x;"},
        NfoCase{"NotXml",
                [](const fs::path& f) { WriteFile(f, "https://www.imdb.com/title/tt0078748/\n"); },
                1, kRefused},
        NfoCase{"Binary",
                [](const fs::path& f) {
                    std::string bytes;
                    // 131 is odd, so each run of 256 bytes holds every byte value once, NUL and
                    // control bytes included.
                    for (int i = 0; i < 65536; ++i) bytes += static_cast<char>((i * 131) % 256);
                    WriteFile(f, bytes);
                },
                1, kRefused},
        NfoCase{"Empty", [](const fs::path& f) { WriteFile(f, ""); }, 1, kRefused},
        NfoCase{"OddLengthUtf16", [](const fs::path& f) { WriteFile(f, "\xFF\xFE<\0m\0o"); }, 1,
                kRefused},
        NfoCase{"Folder", [](const fs::path& f) { fs::create_directories(f); }, 1, kRefused},
        NfoCase{"Fifo", [](const fs::path& f) { ::mkfifo(f.c_str(), 0644); }, 1, kRefused},
        NfoCase{"EndlessDevice", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, 1,
                kRefused},
        NfoCase{"LinkToItself", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, 1,
                kRefused}),
    test::CaseName());

// ---------------------------------------------------------------------------------------------
// A library full of odd files, names and folders: one scan stores what is a film and ends.

TEST(BadLibraryTest, AScanOfOddFilesNamesAndFoldersEndsAndStoresTheFilms) {
    // Each test gets its own home folder, so the settings and stored library start empty.
    test::TempDir home;
    const auto films = home.path() / "films";
    std::set<std::string> expected;
    // Writes a file and records its path as one the scan must store; the files left out of this
    // are expected to be skipped.
    const auto film = [&](const fs::path& path, std::string_view bytes = {}) {
        WriteFile(path, bytes);
        expected.insert(path.string());
    };
    film(films / "new\nline.mkv");
    film(films / "tab\there.mkv");
    film(films / "bad\xFF\xFEutf8.mkv");
    // 251 characters plus ".mkv" make 255 bytes; the folder on the next line is 255 bytes long as
    // well.
    film(films / (std::string(251, 'a') + ".mkv"));  // 255 bytes, the longest name
    film(films / (std::string(255, 'f')) / (std::string(251, 'g') + ".mkv"));
    film(films / "quote'and\"dq.mkv");
    film(films / "\x1b[31mred.mkv");
    film(films / "empty.mkv");
    film(films / "garbage.mkv", std::string(4096, '\x5a'));
    // Odd side files: the films are still stored, with the fallback title.
    film(films / "deep" / "deep.mkv");
    // Side files that are unclosed, entity bombs, FIFOs, /dev/zero links or HTML posing as a JPEG
    // must not keep their film out of the store.
    WriteFile(films / "deep" / "deep.nfo", "<movie>" + Repeat("<a>", 100000));
    film(films / "laughs" / "laughs.mkv");
    WriteFile(films / "laughs" / "laughs.nfo", BillionLaughs());
    film(films / "fifo" / "fifo.mkv");
    ::mkfifo((films / "fifo" / "fifo.nfo").c_str(), 0644);
    ::mkfifo((films / "fifo" / "fifo-poster.jpg").c_str(), 0644);
    film(films / "zero" / "zero.mkv");
    fs::create_symlink("/dev/zero", films / "zero" / "zero.nfo");
    fs::create_symlink("/dev/zero", films / "zero" / "zero-poster.jpg");
    film(films / "poster" / "poster.mkv");
    WriteFile(films / "poster" / "poster-poster.jpg", "<html>404</html>");
    // A FIFO and an endless device named like videos are stored as files are, and the probe
    // neither blocks on them nor reads for ever.
    ::mkfifo((films / "pipe.mkv").c_str(), 0644);
    // A FIFO must be stored without being opened for reading, since an open with no writer would
    // block.
    expected.insert((films / "pipe.mkv").string());
    fs::create_symlink("/dev/zero", films / "endless.mkv");
    expected.insert((films / "endless.mkv").string());
    // Link cycles end; a dangling link is no film.
    fs::create_directory_symlink(films, films / "cycle");
    fs::create_directory_symlink(".", films / "self");
    // Points at a file that does not exist, so it is neither stored nor in expected.
    fs::create_symlink(films / "nowhere.mkv", films / "dangling.mkv");
    // The settings file names films as the only library folder.
    WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + films.string() + "\n");

    const auto scan = RunLimited(home.path(), "scan");
    ASSERT_NE(scan.exitCode, kHung) << "hung";
    EXPECT_EQ(scan.exitCode, 0) << scan.out;
    // --json makes the listing machine-readable, so the stored paths can be compared byte for
    // byte.
    const auto listed = RunLimited(home.path(), "--json list");
    ASSERT_EQ(listed.exitCode, 0) << listed.out;

    std::set<std::string> stored;
    const auto listing = nlohmann::json::parse(listed.out);
    for (const auto& item : listing["items"]) {
        stored.insert(item["path"].get<std::string>());
        // A non-empty info means each item was probed, even the FIFO and the endless device.
        EXPECT_FALSE(item["info"].get<std::string>().empty()) << "not probed: " << item;
        // No item has a usable poster, so every thumbnail must be empty.
        EXPECT_EQ(item["thumbnail"], "") << "no usable poster, so no thumbnail: " << item;
    }
    // JSON shows the invalid UTF-8 name with U+FFFD; every other path comes back as it is.
    std::set<std::string> shown;
    for (std::string path : expected) {
        if (const auto bad = path.find("\xFF\xFE"); bad != std::string::npos) {
            // Each of the two invalid bytes is replaced by U+FFFD in UTF-8, three bytes each, to
            // match what the JSON output holds.
            path.replace(bad, 2, "\xEF\xBF\xBD\xEF\xBF\xBD");
        }
        shown.insert(path);
    }
    // Checked both ways: every expected path was stored, and nothing else was.
    for (const auto& path : shown) EXPECT_TRUE(stored.contains(path)) << "not stored: " << path;
    for (const auto& path : stored) EXPECT_TRUE(shown.contains(path)) << "stored: " << path;
}

// ---------------------------------------------------------------------------------------------
// Settings files

TEST(BadSettingsTest, GarbageOrAnOddFileGivesTheDefaults) {
    // Unreadable settings: 200000 bytes of every value, a FIFO, an endless device, and a library
    // folder line of 3 MiB.
    const std::function<void(const fs::path&)> makers[] = {
        [](const fs::path& f) {
            std::string bytes;
            // 7919 is odd, so the bytes cycle through all 256 values.
            for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7919) % 256);
            WriteFile(f, bytes);
        },
        [](const fs::path& f) { ::mkfifo(f.c_str(), 0644); },
        [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
        [](const fs::path& f) { WriteFile(f, "[过滤]\n媒体库=" + std::string(3 << 20, 'x')); },
    };
    for (const auto& make : makers) {
        test::TempDir home;
        make(home.path() / "设置.ini");
        const auto result = RunLimited(home.path(), "--json settings");
        ASSERT_NE(result.exitCode, kHung) << "hung";
        ASSERT_EQ(result.exitCode, 0) << result.out;
        const auto settings = nlohmann::json::parse(result.out);
        // The defaults: no library folders and the gap as the string "12".
        EXPECT_EQ(settings["libraryFolders"], nlohmann::json::array());
        EXPECT_EQ(settings["horizontalGap"], "12");
    }
}

// ---------------------------------------------------------------------------------------------
// Posters

TEST(BadPosterTest, RefusedWithAReasonAndNoThumbnail) {
    test::TempDir home;
    // A whole JPEG made from a picture; cut in half as a broken download would leave it; with a
    // frame header that claims 30000 x 30000 pixels (far more than its data can hold); and one
    // that claims more pixels than any poster has.
    std::string ppm = "P6\n300 450\n255\n" + std::string(300 * 450 * 3, '\x60');
    WriteFile(home.path() / "source.ppm", ppm);
    // The CLI's own thumb command turns the PPM into a valid JPEG, which the broken variants below
    // are cut from.
    ASSERT_EQ(RunLimited(home.path(), "thumb " + Quoted(home.path() / "source.ppm") + " " +
                                          Quoted(home.path() / "whole.jpg"))
                  .exitCode,
              0);
    const std::string whole = test::ReadFile(home.path() / "whole.jpg");
    WriteFile(home.path() / "half.jpg", whole.substr(0, whole.size() / 2));
    std::string declared = whole;
    // FF C0 is the JPEG start-of-frame marker for baseline images.
    const auto frame = declared.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Five bytes after the marker (two for the marker, two for the length, one for the precision)
    // come the two-byte height and width, which are overwritten here.
    declared.replace(frame + 5, 4, "\x75\x30\x75\x30");
    WriteFile(home.path() / "declared.jpg", declared);
    declared.replace(frame + 5, 4, "\xEA\x60\xEA\x60");  // 60000 x 60000
    WriteFile(home.path() / "huge.jpg", declared);
    WriteFile(home.path() / "html.jpg", "<html><body>502 Bad Gateway</body></html>");
    ::mkfifo((home.path() / "fifo.jpg").c_str(), 0644);
    fs::create_symlink("/dev/zero", home.path() / "zero.jpg");

    // Each broken poster must exit with 1 and print its own reason.
    const struct {
        const char* source;
        const char* reason;
    } cases[] = {{"declared.jpg", "不是可读的图片, 或文件已损坏"},
                 {"huge.jpg", "图片太大"},
                 {"half.jpg", "不是可读的图片, 或文件已损坏"},
                 {"html.jpg", "不是可读的图片, 或文件已损坏"},
                 {"fifo.jpg", "源文件不存在或不是普通文件"},
                 {"zero.jpg", "源文件不存在或不是普通文件"}};
    for (const auto& c : cases) {
        // The target sits in an out folder nobody creates, and the last check makes sure that no
        // thumbnail appears there.
        const auto target = home.path() / "out" / (std::string(c.source) + ".thumb.jpg");
        const auto result = RunLimited(
            home.path(), "thumb " + Quoted(home.path() / c.source) + " " + Quoted(target));
        ASSERT_NE(result.exitCode, kHung) << c.source << " hung";
        EXPECT_EQ(result.exitCode, 1) << c.source;
        EXPECT_NE(result.out.find(c.reason), std::string::npos) << c.source << ": " << result.out;
        EXPECT_FALSE(fs::exists(target)) << c.source;
    }
}

// ---------------------------------------------------------------------------------------------
// Replies of the movie database

struct ReplyCase {
    const char* name;
    test::HttpReply reply;
    const char* shown;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class BadReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(BadReplyTest, SearchFailsWithAPlainMessage) {
    test::TempDir home;
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.listening());
    // Points the database address at the loopback server, so every request reaches the canned
    // reply.
    WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=" + server.base() + "\n");
    // Only the search path is served, and it gets the case's reply.
    server.Route("/3/search/movie", GetParam().reply);
    const auto result = RunLimited(home.path(), "tmdb search Alien");
    ASSERT_NE(result.exitCode, kHung) << "hung";
    // Every bad reply must fail the search with exit code 1 and a plain message.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find(GetParam().shown), std::string::npos) << result.out;
}

// The cases cover replies that cannot be read (HTML, binary garbage, brackets nested 100000 deep,
// an empty body) and replies over the size limit (one that announces 5 GB and one that streams 6
// MiB in 64 KiB pieces without a length).
INSTANTIATE_TEST_SUITE_P(
    Cases, BadReplyTest,
    testing::Values(
        ReplyCase{
            "HtmlPage",
            test::Reply("<html><body><h1>502 Bad Gateway</h1></body></html>").Type("text/html"),
            "影片数据库的回复无法读取"},
        ReplyCase{"Garbage", test::Reply(std::string("\x00\xff{[\x01", 5) + std::string(2000, 'z')),
                  "影片数据库的回复无法读取"},
        ReplyCase{"NestedTooDeep", test::Reply(Repeat("[", 100000) + Repeat("]", 100000)),
                  "影片数据库的回复无法读取"},
        ReplyCase{"Empty", test::Reply(""), "影片数据库的回复无法读取"},
        // Announces 5 GB: refused before anything is read.
        ReplyCase{"FiveGigabytesAnnounced",
                  test::Reply("{}").NoLength().Header("Content-Length", "5368709120"),
                  "服务器的回复超过了大小上限"},
        ReplyCase{"EndlessWithoutLength",
                  test::Reply(std::string(6 << 20, ' ')).NoLength().Pieces(65536, {}),
                  "服务器的回复超过了大小上限"}),
    test::CaseName());

}  // namespace
}  // namespace cineshelf
