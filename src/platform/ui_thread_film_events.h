#pragma once

#include "platform/ui_thread_hand_over.h"
#include "scan/film_events.h"

namespace cineshelf {

// Tells every film event to `target` on the UI thread through `handOver`, in the order the
// events came, with copies of their texts; never waits. Subscribe it to the ShownFilms the
// workers change, and `target` (the window's side) sees every event on the UI thread.
class UiThreadFilmEvents : public FilmEvents {
  public:
    UiThreadFilmEvents(FilmEvents& target, UiThreadHandOver& handOver);

    void GroupEmptied(int group) override;
    void FilmAdded(int group, const WallItem& film, FilmArrival arrival) override;
    void FilmsAddedComplete() override;
    void FilmChanged(const std::string& path, const std::string& title,
                     const std::string& date) override;
    void FilmMoved(const std::string& from, const std::string& to,
                   const std::string& thumbnail) override;
    void FilmRefreshed(const std::string& path, const std::string& thumbnail) override;
    void FilmProbed(const std::string& path, const std::string& info) override;
    void FilmRemoved(const std::string& path) override;
    void GroupShown(int group, bool shown) override;
    void CurrentFilmChosen(int group, int index) override;
    void CurrentFilmCleared() override;
    void ListingStarted() override;
    void ListingFinished() override;
    void ResultsShown(bool shown) override;
    void SearchLeft() override;
    void StatusChanged(const std::string& text) override;
    void Notice(const std::string& text, const std::string& caption) override;
    void MatchProgress(std::size_t index, std::size_t total, const std::string& video) override;
    void MatchFinished(const MatchRunSummary& summary,
                       const std::vector<std::string>& problems) override;

  private:
    FilmEvents& target_;
    UiThreadHandOver& handOver_;
};

}  // namespace cineshelf
