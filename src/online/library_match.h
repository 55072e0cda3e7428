#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "metadata/thumbnail.h"
#include "online/film_match.h"
#include "online/film_save.h"
#include "online/tmdb.h"

// A matching run over many films, as the window runs it on a worker: each film's name read
// and matched, the sure ones saved at once, the doubtful ones kept for the user to choose.
namespace cineshelf {

// One film whose match needs the user: its video and the candidates, best first.
struct DoubtfulFilm {
    std::string video;
    FilmMatch match;
};

// How a run ended.
struct MatchRunSummary {
    std::size_t total = 0;  // the films the run was given
    int accepted = 0;       // matched surely and saved
    int review = 0;         // left for the user
    int none = 0;           // nothing found
    int kept = 0;           // skipped: they have an NFO the run was not to overwrite
    int saveFailed = 0;     // matched surely, but their details could not be saved
    bool stopped = false;   // stopped before the last film
    std::string failure;    // why the service could not be asked (the run ended there)
};

// What a run tells, on the worker's thread, in this order per film.
class MatchRunObserver {
  public:
    virtual ~MatchRunObserver() = default;
    // Film `index` (from 0) of `total` is being looked at now.
    virtual void Progress(std::size_t index, std::size_t total, const std::string& video) = 0;
    // A surely matched film was saved: what the window applies to the store and the wall, and
    // what went wrong on the way (the save went on).
    virtual void Saved(const FilmSaved& saved, const std::vector<std::string>& notices) = 0;
    // A surely matched film whose details could not be saved; nothing of it changed.
    virtual void SaveFailed(const std::string& video, const std::string& why) = 0;
    // A film left for the user.
    virtual void Doubtful(const DoubtfulFilm& film) = 0;
    // The run is over (also after a stop or a failure).
    virtual void Finished(const MatchRunSummary& summary) = 0;
};

struct MatchRunOptions {
    TmdbSettings settings;
    std::string ignoredWords;  // the 忽略关键字 setting, for reading names
    double minScore = kDefaultMinMatchScore;
    // Films with an NFO beside them are skipped (counted as kept) unless this is set.
    bool overwriteNfo = false;
    ThumbnailMaker makeThumbnail;
};

// Matches `videos` in order and saves the sure matches; a stop ends the run after the request
// under way, keeping what was saved. A service that cannot be asked (no network, a refused
// key) ends the run with `failure` set; a film whose save fails is counted and the run goes on.
void RunLibraryMatch(const std::vector<std::string>& videos, const MatchRunOptions& options,
                     MatchRunObserver& observer, std::stop_token stop);

}  // namespace cineshelf
