// The library database and the cache folders shared with another program: the window and the
// command line at once, a database another SQLite tool made, files a killed process left.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "library/atomic_file.h"
#include "library/video_db.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

// A second connection to the same database file, as another program holds it.
class OtherConnection {
  public:
    explicit OtherConnection(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    }
    ~OtherConnection() { sqlite3_close(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    void Run(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }
    std::string Text(const std::string& sql) {
        SqliteStatement statement(db_, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }

  private:
    sqlite3* db_ = nullptr;
};

TEST(StoreSharingTest, ADatabaseInRollbackJournalModeOpensAndKeepsItsRows) {
    test::TempDir home;
    const auto file = home.path() / "Data" / "Video.db";
    fs::create_directories(file.parent_path());
    {
        OtherConnection other(file);  // as another program or an older copy made it
        other.Run(std::string(kCreateTableSql));
        other.Run("INSERT INTO testTable(Name,Path) VALUES ('Alien','/f/alien.mkv')");
        ASSERT_EQ(other.Text("PRAGMA journal_mode"), "delete");
    }

    VideoDatabase store;
    ASSERT_NO_THROW(store.Create(file.parent_path()));
    EXPECT_EQ(store.GetItem("/f/alien.mkv", FilmColumn::kName), "Alien");
    EXPECT_TRUE(store.AddItem("B", "/f/b.mkv", "", ""));
    store.Close();
    OtherConnection after(file);
    EXPECT_EQ(after.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(after.Text("SELECT count(*) FROM testTable"), "2");
}

TEST(StoreSharingTest, RollbackJournalDatabaseBeingWrittenOpensAsItIs) {
    test::TempDir home;
    const auto file = home.path() / "Data" / "Video.db";
    fs::create_directories(file.parent_path());
    OtherConnection other(file);
    other.Run(std::string(kCreateTableSql));
    other.Run("BEGIN IMMEDIATE");
    other.Run("INSERT INTO testTable(Name,Path) VALUES ('held','/f/held.mkv')");

    VideoDatabase store;
    ASSERT_NO_THROW(store.Create(file.parent_path()));
    EXPECT_TRUE(store.AllRows().empty()) << "the other program's row is not committed yet";
    other.Run("COMMIT");
    EXPECT_EQ(store.AllRows().size(), 1u);
}

// Holding the write lock past the busy timeout: the user gets a plain message, the refused
// change is not half made, and everything stored before and by the other program stays.
TEST(StoreSharingTest, AWriteLockHeldPastTheTimeoutGivesAPlainMessage) {
    test::TempDir home;
    VideoDatabase store;
    store.Create(home.path() / "Data");
    ASSERT_TRUE(store.AddItem("Before", "/f/before.mkv", "", ""));
    OtherConnection other(store.databaseFile);
    other.Run("BEGIN IMMEDIATE");
    other.Run("INSERT INTO testTable(Name,Path) VALUES ('held','/f/held.mkv')");

    const auto start = std::chrono::steady_clock::now();
    try {
        store.AddItem("New", "/f/new.mkv", "", "");
        ADD_FAILURE() << "the insert went through a held write lock";
    } catch (const StoreBusyError& e) {
        EXPECT_STREQ(e.what(), "媒体库正被其他程序使用, 这次操作未完成, 请稍后再试");
        EXPECT_EQ(e.code() & 0xFF, SQLITE_BUSY);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4))
        << "the busy timeout was not waited for";
    EXPECT_EQ(store.AllRows().size(), 1u) << "reading goes on while the other program writes";

    other.Run("COMMIT");
    EXPECT_TRUE(store.AddItem("New", "/f/new.mkv", "", ""));
    std::vector<std::string> paths;
    for (const auto& row : store.AllRows()) paths.push_back(row.Path);
    EXPECT_THAT(paths, testing::ElementsAre("/f/before.mkv", "/f/held.mkv", "/f/new.mkv"));
}

// A full disk and a database that cannot be written reach the user in words, not as SQLite's
// English text with the statement.
TEST(StoreSharingTest, AFullDiskAndAReadOnlyDatabaseAreSaidInWords) {
    test::TempDir home;
    const auto file = home.path() / "Video.db";
    OtherConnection setup(file);
    setup.Run(std::string(kCreateTableSql));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const struct {
        const char* pragma;
        std::string_view text;
    } cases[] = {{"PRAGMA max_page_count=2", kStoreFullText},
                 {"PRAGMA query_only=1", kStoreReadOnlyText}};
    for (const auto& c : cases) {
        SqliteStatement(db, c.pragma).Step();
        try {
            SqliteStatement insert(db, "INSERT INTO testTable(Name,Path) VALUES (?,?)");
            insert.Bind(1, std::string(100000, 'x')).Bind(2, "/f/a.mkv").Step();
            ADD_FAILURE() << c.pragma << ": the insert went through";
        } catch (const StoreWriteError& e) {
            EXPECT_EQ(e.what(), c.text) << c.pragma;
        }
    }
    sqlite3_close(db);
    EXPECT_EQ(setup.Text("SELECT count(*) FROM testTable"), "0");
}

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(RemoveStaleTemporariesTest, RemovesOnlyWhatEndedWritersLeft) {
    test::TempDir dir;
    const std::string dead = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const std::string stale[] = {"." + std::string("ab.jpg.tmp-") + dead + "-0",
                                 ".设置.ini.tmp-" + dead + "-12",
                                 ".x.tmp-y.NFO.tmp-" + dead + "-3"};
    const std::string kept[] = {
        "ab.jpg",
        ".ab.jpg.tmp-" + self + "-0",  // this process may be writing it right now
        ".ab.jpg.tmp-1-0",             // init never ends
        "ab.jpg.tmp-" + dead + "-0",   // not a name we make: no leading dot
        ".ab.jpg.tmp-" + dead,         // no counter
        ".ab.jpg.tmp-x" + dead + "-0",
        ".hidden",
    };
    for (const auto& name : stale) WriteFile(dir.path() / name, "half");
    for (const auto& name : kept) WriteFile(dir.path() / name, "keep");

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), std::size(stale));
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    EXPECT_EQ(RemoveStaleTemporaries(dir.path() / "missing"), 0u);
}

TEST(RemoveStaleTemporariesTest, TheNamesItRemovesAreTheOnesTemporarySiblingMakes) {
    const auto name = TemporarySibling("/d/0123abcd.jpg").filename().string();
    EXPECT_TRUE(name.starts_with(".0123abcd.jpg.tmp-" + std::to_string(::getpid()) + "-")) << name;
}

}  // namespace
}  // namespace cineshelf
