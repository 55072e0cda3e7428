#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/video_db.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "scan/film_events.h"

namespace cineshelf {

// A film as a listing shows it, with what the filters ask of it.
struct ListedFilm {
    WallItem item;
    std::string genres;      // the NFO's genres joined with ","
    std::string actors;      // the row's actors joined with "|" (when the listing read them)
    bool hasNfo = false;     // an NFO document that gives a title lies beside the video
    bool hasPoster = false;  // a thumbnail was made from a poster (beside it or downloaded)
    bool noVideo = false;    // the probe found no video track (listed only when asked for)
    int runtimeMinutes = 0;  // the NFO's running time in minutes, 0 when it gives none
};

// Gives a listing the wall items a full look-up of each film's side files would give, without
// looking at the film folders again: each film's FilmRecord is used while its folder, its NFO
// and its cached NFO copy keep their modification times, and is made again (and kept) when
// any of them changed. Runs on the listing's thread.
class FilmRecordKeeper {
  public:
    // `followNfo(path, storedTitle)` takes an NFO changed by another program into the row and
    // returns the title to show (LibraryScanner's listing step).
    using FollowNfo = std::function<std::string(const std::string&, std::string_view)>;

    FilmRecordKeeper(VideoDatabase& store, ThumbnailMaker makeThumbnail, FollowNfo followNfo);

    // The films of `rows` (paths, titles, and INFO texts where the listing read them), in
    // their order. The rows' texts move into the films.
    std::vector<ListedFilm> List(FilmList rows);

    // How many films the last List looked up again (for tests and the benchmark).
    int LastLookUps() const { return lastLookUps_; }

  private:
    ListedFilm LookUp(const std::string& path, std::string_view storedTitle, std::string info,
                      std::int64_t cacheState, std::vector<FilmRecord>& keep);

    // A stored title that is still the bare file name becomes the title the names give.
    void TakeNameFromFile(const std::string& path, const Sidecars& file, std::string& title);

    VideoDatabase& store_;
    ThumbnailMaker makeThumbnail_;
    FollowNfo followNfo_;
    int lastLookUps_ = 0;
};

}  // namespace cineshelf
