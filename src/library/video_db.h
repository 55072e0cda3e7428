#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "library/sqlite_statement.h"
#include "library/title_sort.h"

namespace cineshelf {

// The result of a listing: parallel lists, element i of each filled list belonging to row i.
struct FilmList {
    std::vector<std::string> paths;
    std::vector<std::string> titles;
    std::vector<std::string> actors;     // the actors joined with "|"
    std::vector<std::string> infoTexts;  // the technical texts
};

// The columns of testTable the program reads and writes (Show is never used).
enum class FilmColumn { kName, kPath, kActor, kRunTime, kInfo };

// The column's name as testTable spells it: "Name", "Path", "Actor", "RunTime", "INFO".
std::string_view SqlName(FilmColumn column);

// The column a text from outside the program names, in any letter case of SqlName. Throws
// StoreError ("未知的数据列: " and the text) for any other text.
FilmColumn FilmColumnNamed(std::string_view name);

// A request to change one column of one row.
struct ColumnUpdate {
    std::string path;   // the row's Path
    FilmColumn column;  // the column
    std::string text;   // the new text
};

// One whole row of the table (Show is never used and left out).
struct VideoRow {
    std::string Name;
    std::string Path;
    std::string Actor;
    std::string RunTime;
    std::string INFO;

    bool operator==(const VideoRow&) const = default;
};

// What the poster wall shows of a film besides the row's own columns, kept beside testTable so
// that a listing need not look at the film's folder again. It stays valid while the film's
// folder, its NFO and its cached NFO copy keep the modification times recorded here.
struct FilmRecord {
    std::string path;             // the video (testTable's Path)
    std::string date;             // the NFO's premiere date, or empty
    std::string poster;           // the poster beside the video, or empty
    std::string thumbnail;        // the thumbnail when it existed, else empty
    std::string nfo;              // the sidecar NFO when it existed, else empty
    std::string genres;           // the NFO's genres joined with ","
    std::int64_t folderTime = 0;  // modification times in nanoseconds; 0 for a missing file
    std::int64_t nfoTime = 0;
    std::int64_t copyTime = 0;
    // The state of the cache folders (Data/元数据, Data/海报) when the copy and the thumbnail
    // were last checked: while it stays, neither needs checking again.
    std::int64_t cacheState = 0;
    bool nfoTitled = false;  // the NFO (copy or sidecar) gives the film a title
    int runtimeMinutes = 0;  // the NFO's running time in minutes, 0 when it gives none

    bool operator==(const FilmRecord&) const = default;
};

// The store cannot be used: its folder or file could not be opened, or it is not open.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The exact statement that creates the library table.
inline constexpr std::string_view kCreateTableSql =
    "CREATE TABLE testTable ( [Name]VARCHAR (255),[Path]VARCHAR (255) UNIQUE,[Actor] TEXT,"
    "[RunTime] DATE,[Show] BOOLEAN,[INFO] VARCHAR)";

// Films the user removed from the library, kept beside testTable (whose layout other programs
// rely on). The columns other than Path carry no type, so restored values keep theirs.
inline constexpr std::string_view kCreateRemovedTableSql =
    "CREATE TABLE IF NOT EXISTS RemovedFilms (Path TEXT PRIMARY KEY, Name, Actor, RunTime, INFO, "
    "RemovedAt INTEGER, Place INTEGER)";

// The kept wall records (FilmRecord) and the films kept private, both beside testTable. A
// change of the record's layout changes kFilmRecordVersion; older tables are dropped and the
// records made again.
inline constexpr int kFilmRecordVersion = 3;
inline constexpr std::string_view kCreateFilmRecordsSql =
    "CREATE TABLE IF NOT EXISTS FilmRecords (Path TEXT PRIMARY KEY, Date TEXT, Poster TEXT, "
    "Thumbnail TEXT, Nfo TEXT, Genres TEXT, FolderTime INTEGER, NfoTime INTEGER, "
    "CopyTime INTEGER, CacheState INTEGER, Version INTEGER, NfoTitled INTEGER, Runtime INTEGER)";
inline constexpr std::string_view kCreatePrivateFilmsSql =
    "CREATE TABLE IF NOT EXISTS PrivateFilms (Path TEXT PRIMARY KEY)";
// Films the user gave a title of their own: an NFO seen afresh (the cached copies deleted by
// hand) does not take it back. Beside testTable.
inline constexpr std::string_view kCreateRenamedFilmsSql =
    "CREATE TABLE IF NOT EXISTS RenamedFilms (Path TEXT PRIMARY KEY)";
// The device each library folder's films were stored from: an empty library folder on that
// device was emptied; on another, it is a mount point whose disk is away. Beside testTable.
inline constexpr std::string_view kCreateLibraryFoldersSql =
    "CREATE TABLE IF NOT EXISTS LibraryFolders (Folder TEXT PRIMARY KEY, Device INTEGER)";
// Stored files the probe found no video track in (music, a soundtrack, subtitles alone): kept,
// so that scans do not take them in again, but off the wall. Beside testTable.
inline constexpr std::string_view kCreateNoVideoFilmsSql =
    "CREATE TABLE IF NOT EXISTS NoVideoFilms (Path TEXT PRIMARY KEY)";

// The library store: one SQLite connection to Data/Video.db, shared by the UI thread and the
// workers (SQLite's serialized mode; each operation holds the connection's mutex while it runs).
// Every value is bound as a parameter; column names come only from FilmColumn's SqlName.
class VideoDatabase {
  public:
    std::filesystem::path dataFolder;    // the Data folder
    std::filesystem::path databaseFile;  // the database file

    // Makes Data/ below the program folder (or `dataFolder`), opens or creates Video.db and
    // the table. Throws StoreError when the folder cannot be made or the file is not a SQLite
    // database; the user's file is never replaced.
    void Create();
    void Create(const std::filesystem::path& folder);

    bool IsOpen() const { return connection_ != nullptr; }

    // Adds a row unless Path is stored already (then returns false and changes nothing).
    bool AddItem(std::string_view name, std::string_view path, std::string_view actor,
                 std::string_view runTime);
    // Whether a row with this Path exists.
    bool HasItem(std::string_view path);
    // The user's removal of a film: deletes its row and remembers it in RemovedFilms with its
    // title, date, actors and technical text, so that scans of the library folders leave the
    // file out until it is added again explicitly (RestoreItem). A path without a row is not
    // an error.
    void DeleteItem(std::string_view path);
    // Deletes the row of `path` without remembering it (the clean-up of films whose file is
    // gone), and forgets an earlier removal of the path.
    void ForgetItem(std::string_view path);
    // Column `column` of the row of `path`, or "" when there is no such row.
    std::string GetItem(std::string_view path, FilmColumn column);
    void UpdateItem(std::string_view path, FilmColumn column, std::string_view text);

    // The listings fill every list of FilmList. While private films are hidden they leave
    // them out.
    // Rows whose Name, Path or Actor contains `text`, letter case, accents, width and the
    // Chinese script ignored (FoldText), every character taken as it is; every row for an
    // empty text.
    FilmList Search(std::string_view text);
    // The paths of the rows of Search({}) without technical text yet, in the same order.
    FilmList Unprobed();
    // Rows whose Actor contains `text` as it is, or every row for an empty text.
    FilmList SearchActors(std::string_view text);
    // Every row by its title as a reader of the titles' language expects (TitleSortKey),
    // equal titles in the order they were added.
    FilmList SortName();
    // Every row in the order the films were added (oldest first).
    FilmList SortAdded();
    // Every row by its release date, newest first.
    FilmList SortRunTime();
    FilmList SortRandom();
    // The language SortName collates in: the interface's unless told otherwise.
    void SetTitleLanguage(std::string language) { titleLanguage_ = std::move(language); }
    // Every row in table order.
    std::vector<VideoRow> AllRows();
    // The Path of every row, in table order.
    std::vector<std::string> AllPaths();

    // Whether the user removed `path` from the library (and has not added it again).
    bool IsRemoved(std::string_view path);
    // The removed films with the rows they had, oldest removal first.
    std::vector<VideoRow> RemovedItems();
    // Puts a removed film back with the row it had (its renamed title, date, actors, technical
    // text), in its old place in table order while that place is free, and forgets the
    // removal; a path stored again meanwhile keeps its present row.
    // False when the path was not removed.
    bool RestoreItem(std::string_view path);
    // RestoreItem for every removed film; returns how many rows came back.
    int RestoreAllItems();

    // The kept wall records of the current layout.
    std::vector<FilmRecord> FilmRecords();
    // The kept records of these paths only (those that have one), for a listing of a few films.
    std::vector<FilmRecord> FilmRecordsOf(const std::vector<std::string>& paths);
    // Keeps these records (replacing older ones of the same paths) in one transaction. A store
    // that cannot be written keeps none, silently: the listing then looks the films up again.
    void KeepFilmRecords(const std::vector<FilmRecord>& records);

    // The user's own title for a film: the name column, and the mark that keeps it (IsRenamed)
    // when the library next meets the film's NFO without a copy of its own.
    void RenameByUser(std::string_view path, std::string_view title);
    bool IsRenamed(std::string_view path);
    // The film's NFO has since been changed by another program: its title counts again.
    void ForgetRename(std::string_view path);

    // The device (st_dev) a library folder was last seen holding films on; none when unknown.
    void RememberFolderDevice(std::string_view folder, std::uint64_t device);
    std::optional<std::uint64_t> FolderDevice(std::string_view folder);

    // Private films: left out of every listing and count while hidden (the window locked).
    void SetPrivate(std::string_view path, bool isPrivate);
    bool IsPrivate(std::string_view path);
    std::vector<std::string> PrivatePaths();
    void SetPrivateHidden(bool hidden) { privateHidden_ = hidden; }
    bool PrivateHidden() const { return privateHidden_; }

    // Files without a video track (NoVideoFilms; the mark goes with ForgetItem, and stays
    // through a removal so that a restored file stays off the wall): left out of every listing and
    // count while hidden, as they are unless a caller asks for them (cineshelf-cli list).
    void SetNoVideo(std::string_view path, bool noVideo);
    std::vector<std::string> NoVideoPaths();
    void SetNoVideoHidden(bool hidden) { noVideoHidden_ = hidden; }
    bool NoVideoHidden() const { return noVideoHidden_; }
    // The number of rows listed (private ones left out while hidden).
    int CountItems();
    // Grows with every row this connection inserts, changes or deletes (in any table).
    std::int64_t ChangeCount();

    void Close();

  private:
    enum Fill : unsigned { kPath = 1, kName = 2, kActor = 4, kInfo = 8 };
    // `expectedRows` (when known) is reserved up front, so the lists grow once.
    FilmList Query(std::string_view sql, const std::vector<std::string>& parameters, unsigned fill,
                   std::size_t expectedRows = 0);
    // The rows a whole-library listing returns, at most.
    std::size_t LibraryRowsBound();
    sqlite3* Connection() const;

    SqliteConnection connection_;
    // "SELECT * FROM testTable", with `condition`, and the private films and the files without
    // a video track left out while hidden.
    std::string ListingSql(std::string_view condition, std::string_view order = {}) const;
    void DropFilmRecord(sqlite3* db, std::string_view path);
    void ForgetNoVideo(sqlite3* db, std::string_view path);

    bool haveRemovedTable_ = false;  // RemovedFilms exists (not in a read-only database)
    bool haveSideTables_ = false;    // FilmRecords and PrivateFilms exist
    std::atomic<bool> privateHidden_{false};
    std::atomic<bool> noVideoHidden_{true};
    std::string titleLanguage_{kInterfaceLanguage};
};

}  // namespace cineshelf
