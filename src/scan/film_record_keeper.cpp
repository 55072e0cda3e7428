#include "scan/film_record_keeper.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "library/executor.h"
#include "metadata/cache_paths.h"
#include "metadata/film_layout.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "scan/library_scanner.h"

namespace cineshelf {
namespace {

constexpr std::int64_t kMissing = -1;
// A time this close to now may still change within the same clock tick without the time
// moving: such a record is not kept, so the next listing looks again.
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;
// Up to this many films (a search, the window's first page), a listing reads their own records;
// more read the whole table in one go.
constexpr std::size_t kFewFilms = 1000;
// From this many films on, the records are checked on every core: the checks are one or two
// stat calls per film, most of a large listing's time.
constexpr std::size_t kParallelCheckFrom = 512;
constexpr unsigned kMostCheckThreads = 8;

std::int64_t ModifiedNanoseconds(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return kMissing;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The folder of a film's side files ("/a/b" of "/a/b/c.mkv", "/a" of "/a/BDMV/index.bdmv"),
// without building a path object: a listing asks it once per film.
std::string_view ParentFolder(std::string_view path) { return SideFileFolder(path); }

// A folder's time asked once for the films of that folder that come one after another, as
// they do in most listings. (A folder met again later is asked again: one stat more, where
// remembering every folder would cost an allocation per film in the usual one-film folders.)
class FolderTimes {
  public:
    std::int64_t Of(std::string_view folder) {
        if (folder != last_) {
            last_.assign(folder);
            lastTime_ = ModifiedNanoseconds(last_);
        }
        return lastTime_;
    }

  private:
    std::string last_;
    std::int64_t lastTime_ = kMissing;
};

// The cache folders change (an entry added, replaced or removed) whenever a copy or a
// thumbnail is written or deleted: copies and thumbnails are only ever renamed into place.
std::int64_t CacheState() {
    const std::int64_t copies = ModifiedNanoseconds(NfoCacheFolder().native());
    const std::int64_t thumbnails = ModifiedNanoseconds(PosterCacheFolder().native());
    return copies * 31 + thumbnails;
}

enum class Freshness { kStale, kFresh, kFreshChecked };

// `folderTime`: the time of the folder holding the record's video.
Freshness Check(const FilmRecord& record, std::int64_t folderTime, std::int64_t cacheState) {
    if (folderTime != record.folderTime) return Freshness::kStale;
    if (!record.nfo.empty() && ModifiedNanoseconds(record.nfo) != record.nfoTime) {
        return Freshness::kStale;
    }
    if (record.cacheState == cacheState) return Freshness::kFresh;
    if (ModifiedNanoseconds(NfoCachePath(record.path).native()) != record.copyTime) {
        return Freshness::kStale;
    }
    if (!record.thumbnail.empty() && ModifiedNanoseconds(record.thumbnail) == kMissing) {
        return Freshness::kStale;
    }
    return Freshness::kFreshChecked;
}

// The folder times of a large listing's rows, asked on a pool thread while the
// records are read from the store: the two take about as long.
class RowFolderTimes {
  public:
    explicit RowFolderTimes(const FilmList& rows) {
        if (rows.paths.size() < kParallelCheckFrom) return;
        times_.resize(rows.paths.size(), kMissing);
        asking_ = Executor::Shared().Start([this, &rows](std::stop_token) {
            FolderTimes folders;
            for (std::size_t i = 0; i < rows.paths.size(); ++i) {
                times_[i] = folders.Of(ParentFolder(rows.paths[i]));
            }
        });
    }

    // One time per row once they have all been asked, or none for a short listing.
    const std::vector<std::int64_t>& Times() {
        asking_.Wait();
        return times_;
    }

  private:
    std::vector<std::int64_t> times_;
    Job asking_;
};

// The freshness of each row's record (kStale where there is none), checked in slices on every
// core for a large listing. `folderTimes` holds the rows' folder times when they were asked
// ahead; else each slice asks them itself.
std::vector<Freshness> CheckAll(const std::vector<FilmRecord*>& records,
                                const std::vector<std::int64_t>& folderTimes,
                                std::int64_t cacheState) {
    std::vector<Freshness> freshness(records.size(), Freshness::kStale);
    auto checkSlice = [&](std::size_t begin, std::size_t end) {
        FolderTimes folders;
        for (std::size_t i = begin; i < end; ++i) {
            if (!records[i]) continue;
            const std::int64_t folderTime = i < folderTimes.size()
                                                ? folderTimes[i]
                                                : folders.Of(ParentFolder(records[i]->path));
            freshness[i] = Check(*records[i], folderTime, cacheState);
        }
    };
    const unsigned slices =
        records.size() < kParallelCheckFrom ? 1 : std::min(Executor::Cores(), kMostCheckThreads);
    const std::size_t sliceSize = (records.size() + slices - 1) / slices;
    Executor::Shared().ParallelFor(slices, slices, [&](std::size_t slice) {
        const std::size_t begin = slice * sliceSize;
        checkSlice(begin, std::min(records.size(), begin + sliceSize));
    });
    return freshness;
}

// Whether a record made now may be kept: no time so recent that a change could hide in the
// same tick, no copy the library has not taken in yet (modification time zero), and no
// poster whose thumbnail could not be made (the next listing tries again, as it always did).
bool Keepable(const FilmRecord& record) {
    const std::int64_t settled = NowNanoseconds() - kSettleNanoseconds;
    if (record.folderTime > settled || record.nfoTime > settled || record.copyTime > settled) {
        return false;
    }
    if (record.copyTime == 0) return false;
    return record.poster.empty() || !record.thumbnail.empty();
}

// The minutes of an NFO's <runtime> ("125", "125 min"), as the detail panel reads them; 0
// for none.
int RuntimeMinutes(std::string_view text) {
    int minutes = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || minutes > 100'000) break;
        minutes = minutes * 10 + (c - '0');
    }
    return minutes;
}

// An NFO beside the video that names the film: one holding only links or pictures does not
// count, as it gives matching nothing to keep either.
bool HasNfo(const FilmRecord& record) { return !record.nfo.empty() && record.nfoTitled; }

ListedFilm FromRecord(const FilmRecord& record, std::string title, std::string info) {
    ListedFilm film;
    film.item = {record.path, std::move(title), record.thumbnail,
                 record.date.empty() ? std::string(kNoDateText) : record.date, std::move(info)};
    film.genres = record.genres;
    film.runtimeMinutes = record.runtimeMinutes;
    film.hasNfo = HasNfo(record);
    film.hasPoster = !record.thumbnail.empty();
    return film;
}

// The same from a record that is not needed afterwards.
ListedFilm FromRecord(FilmRecord&& record, std::string title, std::string info) {
    ListedFilm film;
    film.hasNfo = HasNfo(record);
    film.hasPoster = !record.thumbnail.empty();
    film.runtimeMinutes = record.runtimeMinutes;
    film.item = {std::move(record.path), std::move(title), std::move(record.thumbnail),
                 record.date.empty() ? std::string(kNoDateText) : std::move(record.date),
                 std::move(info)};
    film.genres = std::move(record.genres);
    return film;
}

}  // namespace

void FilmRecordKeeper::TakeNameFromFile(const std::string& path, const Sidecars& file,
                                        std::string& title) {
    // Films stored before the names were read keep their file name, its tags and all, as their
    // title (and no date); a user's rename differs from it and stays.
    const std::filesystem::path video(path);
    const std::string fileName = StripIgnoredKeywords(video.stem().native());
    if ((title != fileName && title != StripIgnoredKeywords(FilmLayoutOf(video).base)) ||
        file.title == title) {
        return;
    }
    try {
        store_.UpdateItem(path, FilmColumn::kName, file.title);
        if (!file.date.empty() && store_.GetItem(path, FilmColumn::kRunTime).empty()) {
            store_.UpdateItem(path, FilmColumn::kRunTime, file.date);
        }
        title = file.title;
    } catch (const std::exception&) {
        // The store is busy: the next listing offers it again.
    }
}

FilmRecordKeeper::FilmRecordKeeper(VideoDatabase& store, ThumbnailMaker makeThumbnail,
                                   FollowNfo followNfo)
    : store_(store), makeThumbnail_(std::move(makeThumbnail)), followNfo_(std::move(followNfo)) {}

std::vector<ListedFilm> FilmRecordKeeper::List(FilmList rows) {
    lastLookUps_ = 0;
    RowFolderTimes folderTimes(rows);
    auto records =
        rows.paths.size() <= kFewFilms ? store_.FilmRecordsOf(rows.paths) : store_.FilmRecords();
    std::unordered_map<std::string_view, FilmRecord*> recordOf;
    recordOf.reserve(records.size());
    for (auto& record : records) recordOf.emplace(record.path, &record);
    // A row without a title shows what the side files say: looked up every time.
    std::vector<FilmRecord*> rowRecords(rows.paths.size(), nullptr);
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        const auto found = recordOf.find(rows.paths[i]);
        if (found != recordOf.end() && !rows.titles[i].empty()) rowRecords[i] = found->second;
    }
    const auto privatePaths = store_.PrivatePaths();
    const std::unordered_set<std::string> privateFilms(privatePaths.begin(), privatePaths.end());
    // Only a listing that shows them asks which films have no video track.
    std::unordered_set<std::string> noVideoFilms;
    if (!store_.NoVideoHidden()) {
        for (auto& path : store_.NoVideoPaths()) noVideoFilms.insert(std::move(path));
    }
    const std::int64_t cacheState = CacheState();
    const std::vector<Freshness> freshness = CheckAll(rowRecords, folderTimes.Times(), cacheState);
    std::vector<FilmRecord> keep;
    std::vector<ListedFilm> films;
    films.reserve(rows.paths.size());
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        const std::string& path = rows.paths[i];
        if (path.empty()) continue;
        std::string& title = rows.titles[i];
        std::string info = i < rows.infoTexts.size() ? std::move(rows.infoTexts[i])
                                                     : store_.GetItem(path, FilmColumn::kInfo);
        FilmRecord* record = rowRecords[i];
        // A record is moved into its film: a path listed twice is looked up the second time.
        if (freshness[i] == Freshness::kStale || record->path.empty()) {
            films.push_back(LookUp(path, title, std::move(info), cacheState, keep));
        } else if (freshness[i] == Freshness::kFreshChecked) {
            record->cacheState = cacheState;
            keep.push_back(*record);
            films.push_back(FromRecord(*record, std::move(title), std::move(info)));
        } else {
            films.push_back(FromRecord(std::move(*record), std::move(title), std::move(info)));
        }
        if (i < rows.actors.size()) films.back().actors = std::move(rows.actors[i]);
        films.back().item.isPrivate = privateFilms.contains(path);
        films.back().noVideo = noVideoFilms.contains(path);
    }
    store_.KeepFilmRecords(keep);
    return films;
}

ListedFilm FilmRecordKeeper::LookUp(const std::string& path, std::string_view storedTitle,
                                    std::string info, std::int64_t cacheState,
                                    std::vector<FilmRecord>& keep) {
    ++lastLookUps_;
    FilmRecord record;
    record.path = path;
    // The folder's and the NFO's times are read before the look-up: a change made while it
    // runs then shows as a different time at the next listing.
    record.folderTime = ModifiedNanoseconds(std::string(ParentFolder(path)));
    const std::string sidecar = ReadSidecarNfoPath(path).native();
    record.nfoTime = ModifiedNanoseconds(sidecar);
    if (record.nfoTime != kMissing) record.nfo = sidecar;

    std::string title = followNfo_ ? followNfo_(path, storedTitle) : std::string(storedTitle);
    Sidecars file = LookupSidecars(path);
    TakeNameFromFile(path, file, title);
    if (makeThumbnail_) makeThumbnail_(file.poster, file.thumbnail);
    record.date = file.date;
    record.poster = file.poster;
    if (ModifiedNanoseconds(file.thumbnail) != kMissing) record.thumbnail = file.thumbnail;
    NfoData nfo;
    if (!file.nfo.empty() && ReadNfo(file.nfo, nfo)) {
        record.genres = nfo.genres;
        record.nfoTitled = !nfo.title.empty();
        record.runtimeMinutes = RuntimeMinutes(nfo.runtimeMinutes);
    }
    // The copy is written by the look-up itself: its time is read after it.
    record.copyTime = ModifiedNanoseconds(NfoCachePath(path).native());
    // Checked against the folders' state from before the look-up, which may itself write.
    record.cacheState = cacheState;

    ListedFilm film = FromRecord(record, title.empty() ? file.title : title, std::move(info));
    if (Keepable(record)) keep.push_back(std::move(record));
    return film;
}

}  // namespace cineshelf
