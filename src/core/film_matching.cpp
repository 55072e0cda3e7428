#include "core/film_matching.h"

#include <filesystem>

#include "core/film_saved.h"

namespace cineshelf {

// What the run tells, on the worker: the saves applied at once, the rest kept or told.
class FilmMatching::Observer : public MatchRunObserver {
  public:
    explicit Observer(FilmMatching& owner) : owner_(owner) {}

    void Progress(std::size_t index, std::size_t total, const std::string& video) override {
        owner_.shown_.TellMatchProgress(index, total, video);
    }
    void Saved(const FilmSaved& saved, const std::vector<std::string>& notices) override {
        ApplyFilmSaved(saved, owner_.store_, owner_.shown_);
        problems_.insert(problems_.end(), notices.begin(), notices.end());
    }
    void SaveFailed(const std::string& video, const std::string& why) override {
        problems_.push_back(std::filesystem::path(video).filename().string() + ": " + why);
    }
    void Doubtful(const DoubtfulFilm& film) override {
        const std::lock_guard lock(owner_.mutex_);
        owner_.doubtful_.push_back(film);
    }
    void Finished(const MatchRunSummary& summary) override {
        {
            const std::lock_guard lock(owner_.mutex_);
            owner_.summary_ = summary;
        }
        owner_.shown_.TellMatchFinished(summary, problems_);
    }

  private:
    FilmMatching& owner_;
    std::vector<std::string> problems_;  // of this run, told at its end
};

FilmMatching::FilmMatching(VideoDatabase& store, ShownFilms& shown, ThumbnailMaker makeThumbnail)
    : store_(store), shown_(shown), makeThumbnail_(std::move(makeThumbnail)) {}

bool FilmMatching::Start(std::vector<std::string> videos, MatchRunOptions options) {
    const std::lock_guard lock(mutex_);
    if (slot_.IsRunning()) return false;
    if (!options.makeThumbnail) options.makeThumbnail = makeThumbnail_;
    // A new run starts a new review: films of an earlier run still waiting come again when
    // they are in this run too.
    doubtful_.clear();
    summary_ = {};
    runStop_ = std::stop_source();
    return slot_.Start([this, videos = std::move(videos), options = std::move(options),
                        runStop = runStop_.get_token()](std::stop_token shutdown) {
        // The slot's stop (the library closing) stops the run as Stop() does.
        std::stop_source both;
        const std::stop_callback onShutdown(shutdown, [&both] { both.request_stop(); });
        const std::stop_callback onStop(runStop, [&both] { both.request_stop(); });
        Run(videos, options, both.get_token());
        slot_.Release();
    });
}

void FilmMatching::Run(const std::vector<std::string>& videos, const MatchRunOptions& options,
                       std::stop_token stop) {
    Observer observer(*this);
    RunLibraryMatch(videos, options, observer, std::move(stop));
}

void FilmMatching::Stop() {
    const std::lock_guard lock(mutex_);
    runStop_.request_stop();
}

void FilmMatching::StopAndWait() {
    Stop();
    slot_.StopAndJoin();
}

std::vector<DoubtfulFilm> FilmMatching::Doubtful() const {
    const std::lock_guard lock(mutex_);
    return doubtful_;
}

void FilmMatching::KeepDoubtful(std::vector<DoubtfulFilm> left) {
    const std::lock_guard lock(mutex_);
    doubtful_ = std::move(left);
}

MatchRunSummary FilmMatching::LastSummary() const {
    const std::lock_guard lock(mutex_);
    return summary_;
}

}  // namespace cineshelf
