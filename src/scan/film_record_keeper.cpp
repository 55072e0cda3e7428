#include "scan/film_record_keeper.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "scan/library_scanner.h"

namespace cineshelf {
namespace {

constexpr std::int64_t kMissing = -1;
// A time this close to now may still change within the same clock tick without the time
// moving: such a record is not kept, so the next listing looks again.
constexpr std::int64_t kSettleNanoseconds = 2'000'000'000;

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

// The folder part of a video path ("/a/b" of "/a/b/c.mkv"), without building a path object:
// a listing asks it once per film.
std::string_view ParentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

// Folder times asked once per listing: films often share a folder.
class FolderTimes {
  public:
    std::int64_t Of(std::string_view folder) {
        // Films of one folder come together in most listings.
        if (folder == last_) return lastTime_;
        auto [entry, added] = times_.try_emplace(std::string(folder), 0);
        if (added) entry->second = ModifiedNanoseconds(entry->first);
        last_ = entry->first;
        lastTime_ = entry->second;
        return lastTime_;
    }

  private:
    std::unordered_map<std::string, std::int64_t> times_;
    std::string_view last_;
    std::int64_t lastTime_ = 0;
};

// The cache folders change (an entry added, replaced or removed) whenever a copy or a
// thumbnail is written or deleted: copies and thumbnails are only ever renamed into place.
std::int64_t CacheState() {
    const std::int64_t copies = ModifiedNanoseconds(NfoCacheFolder().native());
    const std::int64_t thumbnails = ModifiedNanoseconds(PosterCacheFolder().native());
    return copies * 31 + thumbnails;
}

enum class Freshness { kStale, kFresh, kFreshChecked };

Freshness Check(const FilmRecord& record, FolderTimes& folders, std::int64_t cacheState) {
    if (folders.Of(ParentFolder(record.path)) != record.folderTime) return Freshness::kStale;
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

ListedFilm FromRecord(const FilmRecord& record, std::string title, std::string info) {
    ListedFilm film;
    film.item = {record.path, std::move(title), record.thumbnail,
                 record.date.empty() ? std::string(kNoDateText) : record.date, std::move(info)};
    film.genres = record.genres;
    film.hasNfo = !record.nfo.empty();
    film.hasPoster = !record.poster.empty();
    return film;
}

// The same from a record that is not needed afterwards.
ListedFilm FromRecord(FilmRecord&& record, std::string title, std::string info) {
    ListedFilm film;
    film.hasNfo = !record.nfo.empty();
    film.hasPoster = !record.poster.empty();
    film.item = {std::move(record.path), std::move(title), std::move(record.thumbnail),
                 record.date.empty() ? std::string(kNoDateText) : std::move(record.date),
                 std::move(info)};
    film.genres = std::move(record.genres);
    return film;
}

}  // namespace

FilmRecordKeeper::FilmRecordKeeper(VideoDatabase& store, ThumbnailMaker makeThumbnail,
                                   FollowNfo followNfo)
    : store_(store), makeThumbnail_(std::move(makeThumbnail)), followNfo_(std::move(followNfo)) {}

std::vector<ListedFilm> FilmRecordKeeper::List(const FilmList& rows) {
    lastLookUps_ = 0;
    auto records = store_.FilmRecords();
    const auto privatePaths = store_.PrivatePaths();
    const std::unordered_set<std::string> privateFilms(privatePaths.begin(), privatePaths.end());
    const std::int64_t cacheState = CacheState();
    FolderTimes folders;
    std::vector<FilmRecord> keep;
    std::vector<ListedFilm> films;
    films.reserve(rows.paths.size());
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        const std::string& path = rows.paths[i];
        if (path.empty()) continue;
        const std::string& title = rows.titles[i];
        std::string info =
            i < rows.infoTexts.size() ? rows.infoTexts[i] : store_.GetItem(path, "INFO");
        const auto record = records.find(path);
        // A row without a title shows what the side files say: looked up every time.
        const Freshness freshness = record != records.end() && !title.empty()
                                        ? Check(record->second, folders, cacheState)
                                        : Freshness::kStale;
        if (freshness == Freshness::kStale) {
            films.push_back(LookUp(path, title, std::move(info), cacheState, keep));
        } else if (freshness == Freshness::kFreshChecked) {
            record->second.cacheState = cacheState;
            keep.push_back(record->second);
            films.push_back(FromRecord(record->second, title, std::move(info)));
        } else {
            films.push_back(FromRecord(std::move(record->second), title, std::move(info)));
        }
        if (i < rows.actors.size()) films.back().actors = rows.actors[i];
        films.back().item.isPrivate = privateFilms.contains(path);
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
    const std::string sidecar = SidecarNfoPath(path).native();
    record.nfoTime = ModifiedNanoseconds(sidecar);
    if (record.nfoTime != kMissing) record.nfo = sidecar;

    const std::string title = followNfo_ ? followNfo_(path, storedTitle) : std::string(storedTitle);
    Sidecars file = LookupSidecars(path);
    if (makeThumbnail_) makeThumbnail_(file.poster, file.thumbnail);
    record.date = file.date;
    record.poster = file.poster;
    if (ModifiedNanoseconds(file.thumbnail) != kMissing) record.thumbnail = file.thumbnail;
    NfoData nfo;
    if (!file.nfo.empty() && ReadNfo(file.nfo, nfo)) record.genres = nfo.genres;
    // The copy is written by the look-up itself: its time is read after it.
    record.copyTime = ModifiedNanoseconds(NfoCachePath(path).native());
    // Checked against the folders' state from before the look-up, which may itself write.
    record.cacheState = cacheState;

    ListedFilm film = FromRecord(record, title.empty() ? file.title : title, std::move(info));
    if (Keepable(record)) keep.push_back(std::move(record));
    return film;
}

}  // namespace cineshelf
