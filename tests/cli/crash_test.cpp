// cineshelf-cli scan killed at random moments, the library database held by another program,
// and two scans of one library at once. Every check reads only what is on disk afterwards.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/run_cli.h"
#include "support/temp_home.h"

extern char** environ;

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunCli;
using test::RunCliSeparately;
using test::ShellQuote;
using test::WriteFile;

constexpr char kBusyText[] = "媒体库正被其他程序使用, 这次操作未完成, 请稍后再试";

// A binary PPM, a poster format the thumbnailer reads, written without an image library.
std::string Ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<std::size_t>(width) * height * 3);
    for (int i = 0; i < width * height * 3; ++i) bytes += static_cast<char>((i * 7) % 251);
    return bytes;
}

struct Film {
    std::string title;
    std::string date;
};

// A library of `count` films in nested folders: a small video file, an NFO with title, date
// and actor, and a 600 x 900 poster (hard links to one file, as encoding each would be slow).
std::map<std::string, Film> MakeLibrary(const fs::path& root, int count) {
    const auto pool = root / "poster-pool.ppm";
    WriteFile(pool, Ppm(600, 900));
    std::map<std::string, Film> films;
    for (int i = 0; i < count; ++i) {
        const auto folder = root / "films" / std::to_string(i % 7) / ("Film " + std::to_string(i));
        const auto base = folder / ("Film " + std::to_string(i));
        Film film{"影片 " + std::to_string(i), "20" + std::to_string(10 + i % 10) + "-01-02"};
        WriteFile(base.string() + ".mkv", std::string("\x1A\x45\xDF\xA3") + std::string(500, '\0'));
        WriteFile(base.string() + ".nfo",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>" + film.title +
                      "</title><premiered>" + film.date + "</premiered><actor><name>演员 " +
                      std::to_string(i) + "</name></actor></movie>\n");
        fs::create_hard_link(pool, base.string() + "-poster.jpg");
        films.emplace(base.string() + ".mkv", film);
    }
    return films;
}

// Starts cineshelf-cli with CINESHELF_HOME set and its output thrown away.
pid_t StartCli(const fs::path& home, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment = {"CINESHELF_HOME=" + home.string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("CINESHELF_HOME="))
            environment.emplace_back(*entry);
    }
    std::vector<std::string> words = {CINESHELF_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (auto& text : strings) list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    auto argv = pointers(words);
    auto envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, CINESHELF_CLI, &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool IsTemporaryName(const std::string& name) {
    return name.starts_with(".") && name.find(".tmp-") != std::string::npos;
}

bool IsDigestName(const std::string& name, const std::string& extension) {
    static const std::regex digest("[0-9a-f]{40}");
    return name.size() == 40 + extension.size() && name.ends_with(extension) &&
           std::regex_match(name.substr(0, 40), digest);
}

// A whole JPEG: its start marker first and its end marker last.
bool IsWholeJpeg(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 &&
           bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

struct Row {
    std::string name, path, date, info;
};

// Opens the database as the next program run would (which replays its write-ahead log), checks
// it, and reads every row.
std::vector<Row> CheckedRows(const fs::path& database) {
    std::vector<Row> rows;
    if (!fs::exists(database)) {
        return rows;  // killed before the first program run made it
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    EXPECT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Name, Path, RunTime, INFO FROM testTable", -1, &select, nullptr);
    const auto text = [&](int column) {
        const auto* value = sqlite3_column_text(select, column);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : "";
    };
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back({text(0), text(1), text(2), text(3)});
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

// What any reader may find after a kill: whole rows of real films, whole thumbnails and NFO
// copies under their own names, and at most temporary files no reader looks for.
void ExpectNothingHalfWritten(const fs::path& home, const std::map<std::string, Film>& films,
                              int& temporaries) {
    for (const auto& row : CheckedRows(home / "Data" / "Video.db")) {
        const auto film = films.find(row.path);
        ASSERT_NE(film, films.end()) << "a row for no film: " << row.path;
        EXPECT_TRUE(fs::is_regular_file(row.path)) << row.path;
        EXPECT_EQ(row.name, film->second.title) << row.path;
        EXPECT_EQ(row.date, film->second.date) << row.path;
    }
    const auto thumbnails = home / "Data" / "海报";
    for (const auto& entry : fs::directory_iterator(thumbnails, fs::directory_options::none)) {
        const auto name = entry.path().filename().string();
        if (IsTemporaryName(name)) {
            ++temporaries;
            continue;
        }
        EXPECT_TRUE(IsDigestName(name, ".jpg")) << name;
        EXPECT_TRUE(IsWholeJpeg(entry.path())) << "half a thumbnail: " << name;
    }
    const auto nfos = home / "Data" / "元数据";
    for (const auto& entry : fs::directory_iterator(nfos, fs::directory_options::none)) {
        const auto name = entry.path().filename().string();
        if (IsTemporaryName(name)) {
            ++temporaries;
            continue;
        }
        EXPECT_TRUE(IsDigestName(name, ".NFO")) << name;
        const std::string text = ReadFile(entry.path());
        EXPECT_NE(text.find("<title>影片 "), std::string::npos) << name;
        EXPECT_NE(text.find("</movie>"), std::string::npos) << "half an NFO copy: " << name;
    }
}

TEST(CrashTest, KilledScansLeaveAWholeLibraryThatTheNextScanCompletes) {
    test::TempDir library;
    test::TempDir home;
    const auto films = MakeLibrary(library.path(), 240);
    const std::string settings = "[过滤]\n媒体库=" + (library.path() / "films").string() + "\n";
    WriteFile(home.path() / "设置.ini", settings);
    fs::create_directories(home.path() / "Data" / "海报");
    fs::create_directories(home.path() / "Data" / "元数据");

    // CINESHELF_CRASH_SEED repeats a run's kill moments.
    const char* given = std::getenv("CINESHELF_CRASH_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("CINESHELF_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to 1.2 s: the ten runs together get about as far as one whole scan and part of its probe.
    std::uniform_int_distribution<int> moment(10, 1200);

    int temporaries = 0;
    int killed = 0;
    for (int run = 0; run < 10; ++run) {
        const int delay = moment(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) +
                     " ms");
        const pid_t pid = StartCli(home.path(), {"scan"});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        killed += WIFSIGNALED(status) ? 1 : 0;
        ExpectNothingHalfWritten(home.path(), films, temporaries);
        EXPECT_EQ(ReadFile(home.path() / "设置.ini"), settings);
    }
    // Once a run has stored the whole library the later ones finish quickly, and on a fast
    // machine before their kill; the first runs are the ones that matter.
    EXPECT_GE(killed, 1) << "no run was killed mid-way";
    std::size_t storedBeforeTheEnd = 0, probedBeforeTheEnd = 0;
    for (const auto& row : CheckedRows(home.path() / "Data" / "Video.db")) {
        ++storedBeforeTheEnd;
        probedBeforeTheEnd += row.info.empty() ? 0 : 1;
    }

    // A scan that runs to its end stores every film, probes it and clears what the killed
    // runs left; the listing makes any thumbnail a kill cut short.
    const auto scan = RunCli(home.path(), "scan");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    const auto listing = RunCli(home.path(), "--json list");
    ASSERT_EQ(listing.exitCode, 0) << listing.out;
    int ignored = 0;
    ExpectNothingHalfWritten(home.path(), films, ignored);
    const auto rows = CheckedRows(home.path() / "Data" / "Video.db");
    EXPECT_EQ(rows.size(), films.size());
    for (const auto& row : rows) EXPECT_FALSE(row.info.empty()) << "not probed: " << row.path;
    const auto items = nlohmann::json::parse(listing.out)["items"];
    ASSERT_EQ(items.size(), films.size());
    for (const auto& item : items) {
        const std::string thumbnail = item["thumbnail"];
        EXPECT_TRUE(!thumbnail.empty() && IsWholeJpeg(thumbnail)) << item.dump();
    }
    for (const char* folder : {"海报", "元数据"}) {
        for (const auto& entry : fs::directory_iterator(home.path() / "Data" / folder)) {
            EXPECT_FALSE(IsTemporaryName(entry.path().filename().string())) << entry.path();
        }
    }
    std::cout << "seed " << seed << ": " << killed << " of 10 runs killed mid-way, " << temporaries
              << " temporary files seen after kills, " << storedBeforeTheEnd << " films stored and "
              << probedBeforeTheEnd << " probed by then\n";
}

// A second connection holding the write lock, as the window or another command line would
// while it writes.
class HeldWriteLock {
  public:
    explicit HeldWriteLock(const fs::path& database) {
        EXPECT_EQ(sqlite3_open(database.c_str(), &db_), SQLITE_OK);
        Run("BEGIN IMMEDIATE");
        Run("INSERT INTO testTable(Name,Path) VALUES ('theirs','/elsewhere/theirs.mkv')");
    }
    ~HeldWriteLock() { sqlite3_close(db_); }
    HeldWriteLock(const HeldWriteLock&) = delete;
    HeldWriteLock& operator=(const HeldWriteLock&) = delete;

    void Commit() { Run("COMMIT"); }

  private:
    void Run(const char* sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3* db_ = nullptr;
};

std::set<std::string> StoredPaths(const fs::path& home) {
    std::set<std::string> paths;
    for (const auto& row : CheckedRows(home / "Data" / "Video.db")) paths.insert(row.path);
    return paths;
}

TEST(BusyStoreCliTest, ScanAndPurgeSayTheLibraryIsInUseAndLoseNothing) {
    test::TempHome home;
    const auto films = home.path() / "films";
    WriteFile(films / "a.mkv", "");
    WriteFile(films / "gone.mkv", "");
    WriteFile(films / "gone-poster.jpg", Ppm(60, 90));
    WriteFile(home.path() / "设置.ini", "[过滤]\n媒体库=" + films.string() + "\n");
    ASSERT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    fs::remove(films / "gone.mkv");
    WriteFile(films / "new.mkv", "");
    const auto a = (films / "a.mkv").string();
    const auto gone = (films / "gone.mkv").string();
    const auto added = (films / "new.mkv").string();
    const auto thumbnails = home.path() / "Data" / "海报";
    ASSERT_EQ(std::distance(fs::directory_iterator(thumbnails), fs::directory_iterator()), 1);

    {
        HeldWriteLock other(home.path() / "Data" / "Video.db");
        for (const char* command : {"scan --no-probe", "purge"}) {
            const auto result = RunCliSeparately(home.path(), command);
            EXPECT_EQ(result.exitCode, 1) << command << ": " << result.err;
            EXPECT_NE(result.err.find(kBusyText), std::string::npos)
                << command << ": " << result.err;
            EXPECT_EQ(result.err.find("SQLite"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("locked"), std::string::npos) << result.err;
        }
        // Reading goes on meanwhile.
        const auto list = RunCli(home.path(), "list");
        EXPECT_EQ(list.exitCode, 0) << list.out;
        EXPECT_NE(list.out.find(gone), std::string::npos);
        EXPECT_EQ(std::distance(fs::directory_iterator(thumbnails), fs::directory_iterator()), 1)
            << "the refused clean-up kept the thumbnail of the row it could not delete";
        other.Commit();
    }
    EXPECT_EQ(StoredPaths(home.path()), (std::set<std::string>{a, gone, "/elsewhere/theirs.mkv"}));

    // Once the other program is done, both run through.
    EXPECT_EQ(RunCli(home.path(), "scan --no-probe").exitCode, 0);
    const auto purge = RunCli(home.path(), "purge");
    EXPECT_EQ(purge.exitCode, 0) << purge.out;
    EXPECT_EQ(purge.out, "已移除 2 部文件已不存在的影片\n");
    EXPECT_EQ(StoredPaths(home.path()), (std::set<std::string>{a, added}));
}

TEST(BusyStoreCliTest, TwoScansOfOneLibraryAtOnceStoreEachFilmOnce) {
    test::TempHome home;
    const auto films = home.path() / "films";
    for (int i = 0; i < 400; ++i) WriteFile(films / ("f" + std::to_string(i) + ".mkv"), "");
    ASSERT_EQ(RunCli(home.path(), "list").exitCode, 0);

    test::CliResult results[2];
    const std::string command = "scan --no-probe " + ShellQuote(films.string());
    std::thread other([&] { results[1] = RunCliSeparately(home.path(), command); });
    results[0] = RunCliSeparately(home.path(), command);
    other.join();

    int stored = 0;
    const std::regex done("扫描完毕,(?:已导入 ([0-9]+) 部影片|没有新的影片)");
    for (const auto& result : results) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("扫描中断"), std::string::npos) << result.err;
        std::smatch match;
        const std::string all = result.out + result.err;
        ASSERT_TRUE(std::regex_search(all, match, done)) << all;
        stored += match[1].matched ? std::stoi(match[1]) : 0;
    }
    EXPECT_EQ(stored, 400) << "each film counted by exactly one of the scans";
    EXPECT_EQ(StoredPaths(home.path()).size(), 400u);
}

}  // namespace
}  // namespace cineshelf
