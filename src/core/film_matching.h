#pragma once

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "online/library_match.h"
#include "scan/shown_films.h"
#include "scan/worker_slot.h"

namespace cineshelf {

// The library's matching of films against the movie database: one run at a time on its
// worker, told as film events (MatchProgress, then each sure match saved to the store and told
// as a change, MatchFinished); the doubtful films are kept for the user to choose for, and
// the last run's summary. Safe on any thread.
class FilmMatching {
  public:
    // `makeThumbnail` makes the saved films' thumbnails unless a run's options name another.
    FilmMatching(VideoDatabase& store, ShownFilms& shown, ThumbnailMaker makeThumbnail);
    ~FilmMatching() { StopAndWait(); }
    FilmMatching(const FilmMatching&) = delete;
    FilmMatching& operator=(const FilmMatching&) = delete;

    // Starts a run over `videos` in order (RunLibraryMatch); the doubtful films of an earlier
    // run are forgotten. False while a run goes on.
    bool Start(std::vector<std::string> videos, MatchRunOptions options);
    // The run ends after the request under way; what is saved stays.
    void Stop();
    bool IsRunning() const { return slot_.IsRunning(); }
    // Stops the run and waits for its worker.
    void StopAndWait();

    std::vector<DoubtfulFilm> Doubtful() const;
    // The doubtful films left once the user has chosen for some (the review window's).
    void KeepDoubtful(std::vector<DoubtfulFilm> left);
    MatchRunSummary LastSummary() const;

  private:
    class Observer;
    void Run(const std::vector<std::string>& videos, const MatchRunOptions& options,
             std::stop_token stop);

    VideoDatabase& store_;
    ShownFilms& shown_;
    ThumbnailMaker makeThumbnail_;

    mutable std::mutex mutex_;
    std::vector<DoubtfulFilm> doubtful_;
    MatchRunSummary summary_;
    std::stop_source runStop_;
    WorkerSlot slot_;  // last: joined before anything above goes
};

}  // namespace cineshelf
