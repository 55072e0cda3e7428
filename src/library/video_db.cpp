/*
 * Keeps the film library in an SQLite file, Video.db: testTable holds the films, RemovedFilms
 * remembers removals for restoring, and side tables mark private, renamed and videoless films,
 * record folder devices and cache wall records. Create opens the file and makes the tables,
 * setting haveRemovedTable_ and haveSideTables_ so a store that cannot be written still lists with
 * those features off. Writes of several statements hold ConnectionLock inside a WriteTransaction;
 * listings build their SQL with ListingSql and read rows through Query.
 */
#include "library/video_db.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "library/ascii_case.h"
#include "library/program_folder.h"
#include "library/search_fold.h"
#include "library/text_fold.h"
#include "library/title_sort.h"

namespace cineshelf {
namespace {

constexpr std::array kColumns = {FilmColumn::kName, FilmColumn::kPath, FilmColumn::kActor,
                                 FilmColumn::kRunTime, FilmColumn::kInfo};

// Holds the connection's mutex, so a multi-statement operation runs as one step.
class ConnectionLock {
  public:
    // The connection's mutex exists because the connection is opened with SQLITE_OPEN_FULLMUTEX;
    // it is recursive, so the statements run while it is held still take it, and no other thread's
    // statement lands between them, such as inside a transaction.
    explicit ConnectionLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) {
        sqlite3_mutex_enter(mutex_);
    }
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

  private:
    sqlite3_mutex* mutex_;
};

// At least the number of rows of `table` (a constant name), so a listing's lists grow once.
std::size_t RowCountBound(sqlite3* db, std::string_view table) {
    // The table name is pasted into the SQL text, so only constant names may be passed; count(*)
    // yields one row, read as the bound.
    SqliteStatement statement(db, "SELECT count(*) FROM " + std::string(table));
    return statement.Step() ? static_cast<std::size_t>(statement.Int64(0)) : 0;
}

void Execute(sqlite3* db, std::string_view sql) {
    SqliteStatement statement(db, sql);
    while (statement.Step()) {
    }
}

// WAL lets the window read while the command line writes and the other way round. A database
// in rollback-journal mode that another program is writing to cannot switch now; it is used as
// it is (with full syncing) and switches at a later opening.
bool SwitchToWal(sqlite3* db) {
    try {
        SqliteStatement statement(db, "PRAGMA journal_mode=WAL");
        return statement.Step() && statement.Text(0) == "wal";
    } catch (const StoreBusyError&) {
        return false;
    }
}

// One write transaction on the connection (whose mutex the caller holds); rolled back unless
// committed.
class WriteTransaction {
  public:
    // BEGIN IMMEDIATE takes the write lock at the start, so a database another program is writing
    // fails here, after the busy timeout, before any statement of the operation has run.
    explicit WriteTransaction(sqlite3* db) : db_(db) { Execute(db_, "BEGIN IMMEDIATE"); }
    ~WriteTransaction() {
        // Also runs when a statement throws, undoing the half-done operation; the result is not
        // checked because a destructor must not throw.
        if (db_ != nullptr) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit() {
        Execute(db_, "COMMIT");
        // Cleared only after COMMIT succeeded: a failed COMMIT throws first and the destructor
        // rolls back.
        db_ = nullptr;
    }

  private:
    sqlite3* db_;
};

struct Restored {
    int rows = 0;       // rows that came back into testTable
    int forgotten = 0;  // removals forgotten (also of paths stored again meanwhile)
};

// Moves removed films back into testTable; `where` selects them in RemovedFilms.
Restored RestoreRemoved(sqlite3* db, std::string_view where,
                        const std::vector<std::string>& values) {
    ConnectionLock lock(db);
    WriteTransaction transaction(db);
    SqliteStatement insert(
        db,
        // The old rowid puts the film back where it was in table order, which is the order
        // the library lists; a place taken meanwhile gives a new one at the end. Films with a
        // place go first, so that no new rowid takes a place another film is given.
        "INSERT INTO testTable(rowid,Name,Path,Actor,RunTime,INFO) SELECT CASE WHEN Place IS "
        "NOT NULL AND NOT EXISTS (SELECT 1 FROM testTable WHERE testTable.rowid = Place) THEN "
        "Place END,Name,Path,Actor,RunTime,INFO FROM RemovedFilms WHERE " +
            std::string(where) +
            " AND NOT EXISTS (SELECT 1 FROM testTable WHERE testTable.Path = "
            "RemovedFilms.Path) ORDER BY Place IS NULL, RemovedAt, rowid");
    // `where` uses ? parameters numbered by `values`; the same text and values select the rows for
    // both the insert and the forgetting, so both statements see the same removals.
    for (std::size_t i = 0; i < values.size(); ++i) {
        insert.Bind(static_cast<int>(i + 1), values[i]);
    }
    // One step runs the whole INSERT … SELECT: a film removed from rowid 7 comes back at 7 if that
    // rowid is free, otherwise the CASE gives NULL and SQLite picks the rowid.
    insert.Step();
    Restored result;
    // sqlite3_changes counts the rows this INSERT added, read before the DELETE replaces the
    // count.
    result.rows = sqlite3_changes(db);
    SqliteStatement forget(db, "DELETE FROM RemovedFilms WHERE " + std::string(where));
    for (std::size_t i = 0; i < values.size(); ++i) {
        forget.Bind(static_cast<int>(i + 1), values[i]);
    }
    forget.Step();
    result.forgotten = sqlite3_changes(db);
    transaction.Commit();
    return result;
}

// RemovedFilms made before removals remembered their place gains the column.
void AddPlaceColumn(sqlite3* db) {
    // The probe is only prepared; preparing fails when RemovedFilms has no Place column, and the
    // column is then added, NULL for every existing row.
    try {
        SqliteStatement probe(db, "SELECT Place FROM RemovedFilms LIMIT 0");
    } catch (const SqliteError&) {
        Execute(db, "ALTER TABLE RemovedFilms ADD COLUMN Place INTEGER");
    }
}

// FilmRecords of an older layout is dropped and made again (its records are only a cache).
bool CreateSideTables(sqlite3* db) {
    // Any failure, such as a file that cannot be written, returns false, which turns off the
    // private, renamed, videoless, folder-device and record features instead of failing the
    // opening.
    try {
        Execute(db, kCreatePrivateFilmsSql);
        Execute(db, kCreateRenamedFilmsSql);
        Execute(db, kCreateLibraryFoldersSql);
        Execute(db, kCreateNoVideoFilmsSql);
        Execute(db, kCreateFilmRecordsSql);
        try {
            // The probe names every column the records are read and written with; preparing it
            // fails on a table that lacks one, and the table is then made again, empty.
            SqliteStatement probe(
                db,
                "SELECT Path,Date,Poster,Thumbnail,Nfo,Genres,FolderTime,"
                "NfoTime,CopyTime,CacheState,Version,NfoTitled,Runtime FROM FilmRecords "
                "LIMIT 0");
        } catch (const SqliteError&) {
            Execute(db, "DROP TABLE FilmRecords");
            Execute(db, kCreateFilmRecordsSql);
        }
        return true;
    } catch (const SqliteError&) {
        return false;
    }
}

}  // namespace

std::string_view SqlName(FilmColumn column) {
    switch (column) {
        case FilmColumn::kName:
            return "Name";
        case FilmColumn::kPath:
            return "Path";
        case FilmColumn::kActor:
            return "Actor";
        case FilmColumn::kRunTime:
            return "RunTime";
        case FilmColumn::kInfo:
            return "INFO";
    }
    throw StoreError("未知的数据列");
}

// Matches ignoring ASCII case, so "info" and "Info" both give kInfo; an unknown name throws.
FilmColumn FilmColumnNamed(std::string_view name) {
    for (const FilmColumn column : kColumns) {
        if (EqualsIgnoringAsciiCase(SqlName(column), name)) {
            return column;
        }
    }
    throw StoreError("未知的数据列: " + std::string(name));
}

void VideoDatabase::Create() { Create(DataFolder()); }

// Close comes first and connection_ is set only once every step succeeded, so a failed Create
// leaves the database closed, though dataFolder and databaseFile already name the new place.
void VideoDatabase::Create(const std::filesystem::path& folder) {
    Close();
    dataFolder = folder;
    databaseFile = folder / "Video.db";

    // Private when made here: the store lists the films, private ones included.
    if (!CreatePrivateFolder(dataFolder)) {
        throw StoreError("无法创建数据文件夹 " + dataFolder.string() + ": " +
                         std::generic_category().message(errno));
    }
    // sqlite3_threadsafe returns 1 only for the serialized mode, which SQLITE_OPEN_FULLMUTEX and
    // ConnectionLock rely on.
    if (sqlite3_threadsafe() != 1) {
        throw StoreError("SQLite 未以串行多线程模式编译");
    }

    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(
        databaseFile.c_str(), &raw,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Wrapped at once: sqlite3_open_v2 may give a handle even when it fails, and any throw below
    // then closes it.
    SqliteConnection connection(raw);
    if (code != SQLITE_OK) {
        throw StoreError("无法打开数据库 " + databaseFile.string() + ": " +
                         (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code)));
    }
    // A locked database is retried for up to 5000 ms before SQLITE_BUSY comes back and becomes a
    // StoreBusyError.
    sqlite3_busy_timeout(raw, 5000);
    RegisterSearchFold(raw);
    RegisterTitleSortKey(raw);
    try {
        // The first read fails with SQLITE_NOTADB for a file that is not a database;
        // nothing has been written to it at that point.
        bool haveTable = false;
        {
            // Finished before the journal mode changes: an open read keeps a database in
            // rollback-journal mode (as other SQLite tools leave one) from switching to WAL.
            SqliteStatement lookup(raw,
                                   "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                   "name = 'testTable' COLLATE NOCASE");
            // COLLATE NOCASE also finds the table under another letter case, such as "TESTTABLE",
            // as SQLite's table names ignore case.
            haveTable = lookup.Step();
        }
        if (SwitchToWal(raw)) {
            Execute(raw, "PRAGMA synchronous=NORMAL");
        }
        if (!haveTable) {
            Execute(raw, kCreateTableSql);
        }
        // A database that cannot be written (read-only, another user's) still lists; it just
        // remembers no removals.
        try {
            // Failing here only clears haveRemovedTable_, so DeleteItem then deletes without
            // remembering and the restore methods do nothing.
            Execute(raw, kCreateRemovedTableSql);
            AddPlaceColumn(raw);
            haveRemovedTable_ = true;
        } catch (const SqliteError&) {
            haveRemovedTable_ = false;
        }
        haveSideTables_ = CreateSideTables(raw);
    } catch (const SqliteError& e) {
        if (e.code() == SQLITE_NOTADB) {
            throw StoreError(databaseFile.string() + " 不是有效的数据库文件, 未作任何改动");
        }
        throw StoreError("无法打开数据库 " + databaseFile.string() + ": " + e.what());
    }
    connection_ = std::move(connection);
}

void VideoDatabase::Close() { connection_.reset(); }

// Methods reach the database through here, so one called on a store never opened, or closed,
// throws StoreError instead of using a null handle.
sqlite3* VideoDatabase::Connection() const {
    if (!connection_) {
        throw StoreError("影片数据库未打开");
    }
    return connection_.get();
}

// Returns false without writing when the path is stored already. Look-up and insert run under one
// lock, so no other thread of this process slips a row in between; another program still can,
// which the catch below handles.
bool VideoDatabase::AddItem(std::string_view name, std::string_view path, std::string_view actor,
                            std::string_view runTime) {
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    {
        SqliteStatement exists(db, "SELECT 1 FROM testTable WHERE Path = ?");
        if (exists.Bind(1, path).Step()) {
            return false;
        }
    }
    SqliteStatement insert(db, "INSERT INTO testTable(name,Path,Actor,Runtime) VALUES (?,?,?,?)");
    // A failing insert throws; the catch reads the extended code while the lock is still held, so
    // it belongs to this insert and not to another thread's statement.
    try {
        insert.Bind(1, name).Bind(2, path).Bind(3, actor).Bind(4, runTime).Step();
        // Any wall record already kept under this path is dropped, so the new film's record is
        // made afresh.
        DropFilmRecord(db, path);
    } catch (const SqliteError&) {
        // Another program (the window and the command line scanning at once) stored the same
        // path between the look-up and the insert: stored already, as the look-up would say.
        if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE) {
            return false;
        }
        throw;
    }
    return true;
}

bool VideoDatabase::HasItem(std::string_view path) {
    SqliteStatement statement(Connection(), "SELECT 1 FROM testTable WHERE Path = ?");
    return statement.Bind(1, path).Step();
}

// Remembers the film in RemovedFilms with the removal time in seconds and its rowid as Place
// before deleting it, since the rowid can be read only while the row exists. Example: removal A
// held place 12 and film B, now at rowid 12, is removed; A's Place becomes NULL and B takes 12. A
// path not stored changes nothing.
void VideoDatabase::DeleteItem(std::string_view path) {
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    WriteTransaction transaction(db);
    if (haveRemovedTable_) {
        // An earlier removal that held the same place gives it up, so no two share one.
        SqliteStatement release(db,
                                "UPDATE RemovedFilms SET Place = NULL WHERE Place = (SELECT rowid "
                                "FROM testTable WHERE Path = ?)");
        release.Bind(1, path).Step();
        // INSERT OR REPLACE lets this removal take over a row it conflicts with, such as an older
        // removal of the same path.
        SqliteStatement remember(
            db,
            "INSERT OR REPLACE INTO RemovedFilms(Path,Name,Actor,RunTime,INFO,RemovedAt,Place) "
            "SELECT Path,Name,Actor,RunTime,INFO,CAST(strftime('%s','now') AS INTEGER),rowid "
            "FROM testTable WHERE Path = ?");
        remember.Bind(1, path).Step();
    }
    SqliteStatement statement(db, "DELETE FROM testTable WHERE Path = ?");
    statement.Bind(1, path).Step();
    DropFilmRecord(db, path);
    transaction.Commit();
}

// Unlike DeleteItem, leaves no removal to restore and also drops the path's videoless mark; all
// steps commit together.
void VideoDatabase::ForgetItem(std::string_view path) {
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    WriteTransaction transaction(db);
    {
        SqliteStatement statement(db, "DELETE FROM testTable WHERE Path = ?");
        statement.Bind(1, path).Step();
    }
    if (haveRemovedTable_) {
        SqliteStatement statement(db, "DELETE FROM RemovedFilms WHERE Path = ?");
        statement.Bind(1, path).Step();
    }
    DropFilmRecord(db, path);
    ForgetNoVideo(db, path);
    transaction.Commit();
}

// Returns "" both for a path not stored and for a NULL value; only the first selected column is
// read.
std::string VideoDatabase::GetItem(std::string_view path, FilmColumn column) {
    sqlite3* db = Connection();
    SqliteStatement statement(
        db, "SELECT " + std::string(SqlName(column)) + ",Path FROM testTable WHERE Path = ?");
    if (!statement.Bind(1, path).Step()) {
        return {};
    }
    return statement.Text(0);
}

void VideoDatabase::UpdateItem(std::string_view path, FilmColumn column, std::string_view text) {
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    // A new path moves the film and, when a row moved, its private, videoless and renamed marks,
    // all in one transaction; the record kept under the old path is dropped.
    if (column == FilmColumn::kPath) {
        // A film moved on disk stays private where it went.
        WriteTransaction transaction(db);
        SqliteStatement move(db, "UPDATE testTable SET Path = ? WHERE Path = ?");
        move.Bind(1, text).Bind(2, path).Step();
        // sqlite3_changes is read right after the move, so the marks follow only a film that was
        // stored; UPDATE OR REPLACE replaces a mark already held by the new path instead of
        // failing on it.
        if (haveSideTables_ && sqlite3_changes(db) > 0) {
            SqliteStatement mark(db, "UPDATE OR REPLACE PrivateFilms SET Path = ? WHERE Path = ?");
            mark.Bind(1, text).Bind(2, path).Step();
            SqliteStatement noVideo(db,
                                    "UPDATE OR REPLACE NoVideoFilms SET Path = ? WHERE Path = ?");
            noVideo.Bind(1, text).Bind(2, path).Step();
            SqliteStatement renamed(db,
                                    "UPDATE OR REPLACE RenamedFilms SET Path = ? WHERE Path = ?");
            renamed.Bind(1, text).Bind(2, path).Step();
        }
        DropFilmRecord(db, path);
        transaction.Commit();
        return;
    }
    SqliteStatement statement(
        db, "UPDATE testTable SET " + std::string(SqlName(column)) + " = ? WHERE Path = ?");
    statement.Bind(1, text).Bind(2, path).Step();
    // Whatever changed the row's texts (an editor's save, a changed NFO taken in) may have
    // changed the film's files too: its wall record is made again at the next listing. The
    // probe's technical text is not part of the record.
    if (column != FilmColumn::kInfo) DropFilmRecord(db, path);
}

// The caller's condition is parenthesised before a filter is ANDed on, so an OR in it stays
// inside: "a OR b" becomes "(a OR b) AND Path NOT IN (…PrivateFilms)". Without the side tables
// nothing is hidden. `condition` and `order` are pasted into the SQL, so values belong in
// parameters.
std::string VideoDatabase::ListingSql(std::string_view condition, std::string_view order) const {
    std::string sql = "SELECT * FROM testTable";
    std::string where(condition);
    if (privateHidden_ && haveSideTables_) {
        where = (where.empty() ? std::string() : "(" + where + ") AND ") +
                "Path NOT IN (SELECT Path FROM PrivateFilms)";
    }
    if (noVideoHidden_ && haveSideTables_) {
        where = (where.empty() ? std::string() : "(" + where + ") AND ") +
                "Path NOT IN (SELECT Path FROM NoVideoFilms)";
    }
    if (!where.empty()) sql += " WHERE " + where;
    if (!order.empty()) sql += " ORDER BY " + std::string(order);
    return sql;
}

std::size_t VideoDatabase::LibraryRowsBound() { return RowCountBound(Connection(), "testTable"); }

// Both sides are folded alike, the typed text by FoldText here and the stored texts by search_fold
// in SQL; ?1 appears three times but is bound once. An empty text lists everything.
FilmList VideoDatabase::Search(std::string_view text) {
    if (text.empty()) {
        return Query(ListingSql({}), {}, kPath | kName | kActor | kInfo, LibraryRowsBound());
    }
    // instr, not LIKE: '%' and '_' typed by the user are plain characters.
    return Query(ListingSql("instr(search_fold(Name), ?1) > 0 OR instr(search_fold(Path), ?1) > 0 "
                            "OR instr(search_fold(Actor), ?1) > 0"),
                 {FoldText(text)}, kPath | kName | kActor | kInfo);
}

FilmList VideoDatabase::Unprobed() {
    // ifnull makes a NULL INFO count as length 0, so films never probed and those with an empty
    // text both come back.
    return Query(ListingSql("ifnull(length(INFO), 0) = 0"), {}, kPath);
}

FilmList VideoDatabase::SearchActors(std::string_view text) {
    if (text.empty()) {
        return Query(ListingSql({}), {}, kPath | kName | kActor | kInfo);
    }
    // Unlike Search, the text is matched as typed, without folding.
    return Query(ListingSql("instr(Actor, ?) > 0"), {std::string(text)},
                 kPath | kName | kActor | kInfo);
}

FilmList VideoDatabase::SortName() {
    // The key is made once per row while SQLite sorts; equal titles stay in the order added.
    return Query(ListingSql({}, "title_sort_key(Name, ?1), rowid"), {titleLanguage_},
                 kPath | kName | kActor | kInfo, LibraryRowsBound());
}

FilmList VideoDatabase::SortAdded() {
    return Query(ListingSql({}, "rowid"), {}, kPath | kName | kActor | kInfo, LibraryRowsBound());
}

FilmList VideoDatabase::SortRunTime() {
    // RunTime is declared DATE: a bare year is stored as a number, which SQLite would sort
    // apart from the text dates. As text, "2020" stands among the dates of 2020.
    return Query(ListingSql({}, "CAST(RunTime AS TEXT) DESC"), {}, kPath | kName | kActor | kInfo,
                 LibraryRowsBound());
}

FilmList VideoDatabase::SortRandom() {
    return Query(ListingSql({}, "random()"), {}, kPath | kName | kActor | kInfo,
                 LibraryRowsBound());
}

// sqlite3_total_changes64 counts rows changed through this connection since it opened; two
// readings that differ show that this store wrote in between.
std::int64_t VideoDatabase::ChangeCount() { return sqlite3_total_changes64(Connection()); }

int VideoDatabase::CountItems() {
    // Counts what a listing would show, so private and videoless films are left out when they are
    // hidden.
    SqliteStatement statement(Connection(), "SELECT count(*) FROM (" + ListingSql({}) + ")");
    return statement.Step() ? static_cast<int>(statement.Int64(0)) : 0;
}

// Takes the connection from the caller so it runs inside the caller's lock and transaction.
void VideoDatabase::ForgetNoVideo(sqlite3* db, std::string_view path) {
    if (!haveSideTables_) return;
    SqliteStatement statement(db, "DELETE FROM NoVideoFilms WHERE Path = ?");
    statement.Bind(1, path).Step();
}

void VideoDatabase::SetNoVideo(std::string_view path, bool noVideo) {
    if (!haveSideTables_) return;  // a read-only store: the file stays on the wall
    // OR IGNORE skips a row that would break a constraint instead of failing.
    SqliteStatement statement(Connection(),
                              noVideo ? "INSERT OR IGNORE INTO NoVideoFilms(Path) VALUES (?)"
                                      : "DELETE FROM NoVideoFilms WHERE Path = ?");
    statement.Bind(1, path).Step();
}

std::vector<std::string> VideoDatabase::NoVideoPaths() {
    std::vector<std::string> paths;
    if (!haveSideTables_) return paths;
    SqliteStatement statement(Connection(), "SELECT Path FROM NoVideoFilms ORDER BY Path");
    while (statement.Step()) paths.push_back(statement.Text(0));
    return paths;
}

void VideoDatabase::DropFilmRecord(sqlite3* db, std::string_view path) {
    if (!haveSideTables_) return;
    SqliteStatement statement(db, "DELETE FROM FilmRecords WHERE Path = ?");
    statement.Bind(1, path).Step();
}

namespace {

// Only records of the current kFilmRecordVersion are read; the column order is the one
// ReadFilmRecord reads by index.
constexpr std::string_view kFilmRecordColumns =
    "SELECT Path,Date,Poster,Thumbnail,Nfo,Genres,FolderTime,NfoTime,CopyTime,CacheState,"
    "NfoTitled,Runtime FROM FilmRecords WHERE Version = ?";

FilmRecord ReadFilmRecord(SqliteStatement& statement) {
    // Read by position: column 10, NfoTitled, is true when not 0, and column 11, Runtime, is
    // narrowed to int.
    return {statement.Text(0),  statement.Text(1),        statement.Text(2),
            statement.Text(3),  statement.Text(4),        statement.Text(5),
            statement.Int64(6), statement.Int64(7),       statement.Int64(8),
            statement.Int64(9), statement.Int64(10) != 0, static_cast<int>(statement.Int64(11))};
}

}  // namespace

std::vector<FilmRecord> VideoDatabase::FilmRecords() {
    std::vector<FilmRecord> records;
    if (!haveSideTables_) return records;
    // The count includes records of other versions, so the reservation may exceed what is read.
    records.reserve(RowCountBound(Connection(), "FilmRecords"));
    SqliteStatement statement(Connection(), kFilmRecordColumns);
    statement.Bind(1, std::int64_t{kFilmRecordVersion});
    while (statement.Step()) records.push_back(ReadFilmRecord(statement));
    return records;
}

std::vector<FilmRecord> VideoDatabase::FilmRecordsOf(const std::vector<std::string>& paths) {
    std::vector<FilmRecord> records;
    if (!haveSideTables_ || paths.empty()) return records;
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    // One statement serves every path: Reset clears both parameters, so each pass binds the
    // version and the path again. Paths without a current record are left out, so the result may
    // be shorter than `paths`, in their order.
    SqliteStatement statement(db, std::string(kFilmRecordColumns) + " AND Path = ?");
    for (const auto& path : paths) {
        statement.Reset();
        statement.Bind(1, std::int64_t{kFilmRecordVersion}).Bind(2, path);
        if (statement.Step()) records.push_back(ReadFilmRecord(statement));
    }
    return records;
}

void VideoDatabase::KeepFilmRecords(const std::vector<FilmRecord>& records) {
    if (!haveSideTables_ || records.empty()) return;
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    // The records commit together; a throw inside the try rolls the whole batch back before the
    // catch runs, as the transaction's destructor leaves its scope first.
    try {
        WriteTransaction transaction(db);
        // Only for films still stored: a row deleted meanwhile leaves no record behind.
        SqliteStatement insert(
            db,
            "INSERT OR REPLACE INTO FilmRecords(Path,Date,Poster,Thumbnail,Nfo,"
            "Genres,FolderTime,NfoTime,CopyTime,CacheState,Version,NfoTitled,Runtime) SELECT "
            "?,?,?,?,?,?,?,?,?,?,?,?,? WHERE EXISTS (SELECT 1 FROM testTable WHERE "
            "Path = ?1)");
        for (const auto& record : records) {
            insert.Reset();
            // Parameter 1 is both the Path stored and the ?1 of the EXISTS check, so one binding
            // serves both.
            insert.Bind(1, record.path)
                .Bind(2, record.date)
                .Bind(3, record.poster)
                .Bind(4, record.thumbnail)
                .Bind(5, record.nfo)
                .Bind(6, record.genres)
                .Bind(7, record.folderTime)
                .Bind(8, record.nfoTime)
                .Bind(9, record.copyTime)
                .Bind(10, record.cacheState)
                .Bind(11, std::int64_t{kFilmRecordVersion})
                .Bind(12, std::int64_t{record.nfoTitled ? 1 : 0})
                .Bind(13, std::int64_t{record.runtimeMinutes})
                .Step();
        }
        transaction.Commit();
    } catch (const SqliteError&) {
        // Busy or read-only: the records are a cache, the next listing tries again.
    }
}

// The mark is set only when a stored row changed, so renaming a path not stored leaves none;
// without the side tables the title still changes, unmarked.
void VideoDatabase::RenameByUser(std::string_view path, std::string_view title) {
    sqlite3* db = Connection();
    ConnectionLock lock(db);
    WriteTransaction transaction(db);
    SqliteStatement name(db, "UPDATE testTable SET Name = ? WHERE Path = ?");
    name.Bind(1, title).Bind(2, path).Step();
    if (haveSideTables_ && sqlite3_changes(db) > 0) {
        SqliteStatement mark(db, "INSERT OR IGNORE INTO RenamedFilms(Path) VALUES (?)");
        mark.Bind(1, path).Step();
    }
    transaction.Commit();
}

bool VideoDatabase::IsRenamed(std::string_view path) {
    if (!haveSideTables_) return false;
    SqliteStatement statement(Connection(), "SELECT 1 FROM RenamedFilms WHERE Path = ?");
    return statement.Bind(1, path).Step();
}

void VideoDatabase::ForgetRename(std::string_view path) {
    if (!haveSideTables_) return;
    SqliteStatement statement(Connection(), "DELETE FROM RenamedFilms WHERE Path = ?");
    statement.Bind(1, path).Step();
}

void VideoDatabase::RememberFolderDevice(std::string_view folder, std::uint64_t device) {
    if (!haveSideTables_) return;
    SqliteStatement statement(
        Connection(), "INSERT OR REPLACE INTO LibraryFolders(Folder, Device) VALUES (?, ?)");
    // The device number goes through int64 and is cast back in FolderDevice, so values above
    // INT64_MAX survive: 2^64-1 is stored as -1 and read back as 2^64-1.
    statement.Bind(1, folder).Bind(2, static_cast<std::int64_t>(device)).Step();
}

std::optional<std::uint64_t> VideoDatabase::FolderDevice(std::string_view folder) {
    if (!haveSideTables_) return std::nullopt;
    SqliteStatement statement(Connection(), "SELECT Device FROM LibraryFolders WHERE Folder = ?");
    if (!statement.Bind(1, folder).Step()) return std::nullopt;
    return static_cast<std::uint64_t>(statement.Int64(0));
}

void VideoDatabase::SetPrivate(std::string_view path, bool isPrivate) {
    // Unlike SetNoVideo, a store without side tables refuses with StoreError, so the caller learns
    // the mark was not made.
    if (!haveSideTables_) throw StoreError("影片数据库无法写入, 不能设为私密");
    SqliteStatement statement(Connection(),
                              isPrivate ? "INSERT OR IGNORE INTO PrivateFilms(Path) VALUES (?)"
                                        : "DELETE FROM PrivateFilms WHERE Path = ?");
    statement.Bind(1, path).Step();
}

bool VideoDatabase::IsPrivate(std::string_view path) {
    if (!haveSideTables_) return false;
    SqliteStatement statement(Connection(), "SELECT 1 FROM PrivateFilms WHERE Path = ?");
    return statement.Bind(1, path).Step();
}

std::vector<std::string> VideoDatabase::PrivatePaths() {
    std::vector<std::string> paths;
    if (!haveSideTables_) return paths;
    SqliteStatement statement(Connection(), "SELECT Path FROM PrivateFilms ORDER BY Path");
    while (statement.Step()) paths.push_back(statement.Text(0));
    return paths;
}

std::vector<std::string> VideoDatabase::AllPaths() {
    SqliteStatement statement(Connection(), "SELECT Path FROM testTable");
    std::vector<std::string> paths;
    while (statement.Step()) paths.push_back(statement.Text(0));
    return paths;
}

std::vector<VideoRow> VideoDatabase::AllRows() {
    SqliteStatement statement(Connection(), "SELECT Name,Path,Actor,RunTime,INFO FROM testTable");
    std::vector<VideoRow> rows;
    while (statement.Step()) {
        rows.push_back({statement.Text(0), statement.Text(1), statement.Text(2), statement.Text(3),
                        statement.Text(4)});
    }
    return rows;
}

bool VideoDatabase::IsRemoved(std::string_view path) {
    if (!haveRemovedTable_) return false;
    // True for any remembered removal, also of a path stored again since; RemovedItems leaves
    // those out.
    SqliteStatement statement(Connection(), "SELECT 1 FROM RemovedFilms WHERE Path = ?");
    return statement.Bind(1, path).Step();
}

std::vector<VideoRow> VideoDatabase::RemovedItems() {
    if (!haveRemovedTable_) return {};
    // Oldest removal first, the rowid ordering removals made in the same second.
    SqliteStatement statement(Connection(),
                              "SELECT Name,Path,Actor,RunTime,INFO FROM RemovedFilms WHERE Path "
                              "NOT IN (SELECT Path FROM testTable) ORDER BY RemovedAt, rowid");
    std::vector<VideoRow> rows;
    while (statement.Step()) {
        rows.push_back({statement.Text(0), statement.Text(1), statement.Text(2), statement.Text(3),
                        statement.Text(4)});
    }
    return rows;
}

bool VideoDatabase::RestoreItem(std::string_view path) {
    if (!haveRemovedTable_) return false;
    // True when a removal of the path was forgotten, even if the film was stored again meanwhile
    // and nothing came back.
    return RestoreRemoved(Connection(), "Path = ?", {std::string(path)}).forgotten > 0;
}

int VideoDatabase::RestoreAllItems() {
    if (!haveRemovedTable_) return 0;
    // The condition "1" selects every removal; the count is of films back in testTable.
    return RestoreRemoved(Connection(), "1", {}).rows;
}

// Columns are found by name, so the same code reads "SELECT *" listings; `fill` picks which lists
// are filled, all in step, so index i of each is the same film. Parameters bind in order from ?1.
FilmList VideoDatabase::Query(std::string_view sql, const std::vector<std::string>& parameters,
                              unsigned fill, std::size_t expectedRows) {
    sqlite3* db = Connection();
    SqliteStatement statement(db, sql);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        statement.Bind(static_cast<int>(i + 1), parameters[i]);
    }
    int path = -1, name = -1, actor = -1, info = -1;
    for (int column = 0; column < statement.ColumnCount(); ++column) {
        const auto columnName = statement.ColumnName(column);
        if (columnName == "Path") path = column;
        if (columnName == "Name") name = column;
        if (columnName == "Actor") actor = column;
        if (columnName == "INFO") info = column;
    }
    FilmList result;
    if (fill & kPath) result.paths.reserve(expectedRows);
    if (fill & kName) result.titles.reserve(expectedRows);
    if (fill & kActor) result.actors.reserve(expectedRows);
    if (fill & kInfo) result.infoTexts.reserve(expectedRows);
    while (statement.Step()) {
        if (fill & kPath) result.paths.push_back(statement.Text(path));
        if (fill & kName) result.titles.push_back(statement.Text(name));
        if (fill & kActor) result.actors.push_back(statement.Text(actor));
        if (fill & kInfo) result.infoTexts.push_back(statement.Text(info));
    }
    return result;
}

}  // namespace cineshelf
