/*
 * Forwards each film event from the worker threads to a target FilmEvents on the UI thread,
 * wrapping it in a call posted through a UiThreadHandOver. Every method captures its arguments by
 * value, so the queued call owns copies of strings, items and summaries whose originals may be
 * gone when it runs. Each method returns without waiting, and the calls reach the target in the
 * order they were posted. Once the hand-over is closed, new events and events still in the queue
 * are dropped.
 */
#include "platform/ui_thread_film_events.h"

#include "online/library_match.h"

namespace cineshelf {

// Both are held by reference and not owned. This object and target must stay alive until every
// posted call has run or the hand-over is closed, because each call reaches target_ through the
// captured this.
UiThreadFilmEvents::UiThreadFilmEvents(FilmEvents& target, UiThreadHandOver& handOver)
    : target_(target), handOver_(handOver) {}

void UiThreadFilmEvents::GroupEmptied(int group) {
    // On the UI thread Post runs the call at once, so an event raised there reaches the target
    // before this method returns.
    handOver_.Post([this, group] { target_.GroupEmptied(group); });
}

void UiThreadFilmEvents::FilmAdded(int group, const WallItem& film, FilmArrival arrival) {
    // The WallItem is copied into the call, so the worker may change or drop its own item as soon
    // as this returns.
    handOver_.Post([this, group, film, arrival] { target_.FilmAdded(group, film, arrival); });
}

void UiThreadFilmEvents::FilmsAddedComplete() {
    handOver_.Post([this] { target_.FilmsAddedComplete(); });
}

void UiThreadFilmEvents::FilmChanged(const std::string& path, const std::string& title,
                                     const std::string& date) {
    handOver_.Post([this, path, title, date] { target_.FilmChanged(path, title, date); });
}

void UiThreadFilmEvents::FilmMoved(const std::string& from, const std::string& to,
                                   const std::string& thumbnail) {
    handOver_.Post([this, from, to, thumbnail] { target_.FilmMoved(from, to, thumbnail); });
}

void UiThreadFilmEvents::FilmRefreshed(const std::string& path, const std::string& thumbnail) {
    handOver_.Post([this, path, thumbnail] { target_.FilmRefreshed(path, thumbnail); });
}

void UiThreadFilmEvents::FilmProbed(const std::string& path, const std::string& info) {
    handOver_.Post([this, path, info] { target_.FilmProbed(path, info); });
}

void UiThreadFilmEvents::FilmRemoved(const std::string& path) {
    handOver_.Post([this, path] { target_.FilmRemoved(path); });
}

void UiThreadFilmEvents::GroupShown(int group, bool shown) {
    handOver_.Post([this, group, shown] { target_.GroupShown(group, shown); });
}

void UiThreadFilmEvents::CurrentFilmChosen(int group, int index) {
    handOver_.Post([this, group, index] { target_.CurrentFilmChosen(group, index); });
}

void UiThreadFilmEvents::CurrentFilmCleared() {
    handOver_.Post([this] { target_.CurrentFilmCleared(); });
}

void UiThreadFilmEvents::ListingStarted() {
    handOver_.Post([this] { target_.ListingStarted(); });
}

void UiThreadFilmEvents::ListingFinished() {
    handOver_.Post([this] { target_.ListingFinished(); });
}

void UiThreadFilmEvents::ResultsShown(bool shown) {
    handOver_.Post([this, shown] { target_.ResultsShown(shown); });
}

void UiThreadFilmEvents::SearchLeft() {
    handOver_.Post([this] { target_.SearchLeft(); });
}

void UiThreadFilmEvents::StatusChanged(const std::string& text) {
    handOver_.Post([this, text] { target_.StatusChanged(text); });
}

void UiThreadFilmEvents::Notice(const std::string& text, const std::string& caption) {
    handOver_.Post([this, text, caption] { target_.Notice(text, caption); });
}

void UiThreadFilmEvents::MatchProgress(std::size_t index, std::size_t total,
                                       const std::string& video) {
    handOver_.Post([this, index, total, video] { target_.MatchProgress(index, total, video); });
}

void UiThreadFilmEvents::MatchFinished(const MatchRunSummary& summary,
                                       const std::vector<std::string>& problems) {
    // The summary and the whole problem list are copied into the queued call.
    handOver_.Post([this, summary, problems] { target_.MatchFinished(summary, problems); });
}

}  // namespace cineshelf
