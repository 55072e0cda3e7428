/*
 * Keeps, for two groups, the hashed paths of the films shown, and passes every change and piece of
 * news on to the subscribed FilmEvents. Group changes (Empty, Add, Move, Remove and the rest) lock
 * the recursive mutex and tell subscribers while still holding it, through TellKept, so events
 * arrive in the order the changes were made. News calls go through Tell instead, which copies the
 * subscriber list under the lock and calls the subscribers unlocked. Keys folds any group number
 * other than kSearchGroup into kLibraryGroup, so Count, Holds and the changes all agree on which
 * set a group means.
 */
#include "scan/shown_films.h"

#include <algorithm>
#include <functional>

namespace cineshelf {

void ShownFilms::Subscribe(FilmEvents& subscriber) {
    std::lock_guard lock(mutex_);
    subscribers_.push_back(&subscriber);
}

void ShownFilms::Unsubscribe(FilmEvents& subscriber) {
    std::lock_guard lock(mutex_);
    std::erase(subscribers_, &subscriber);
}

ShownFilms::PathKey ShownFilms::KeyOf(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

// Callers must hold mutex_. Any group other than kSearchGroup, an unknown number included, lands
// in the library group's set.
std::unordered_set<ShownFilms::PathKey>& ShownFilms::Keys(int group) {
    return keys_[group == kSearchGroup ? kSearchGroup : kLibraryGroup];
}

int ShownFilms::Count(int group) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(keys_[group == kSearchGroup ? kSearchGroup : kLibraryGroup].size());
}

bool ShownFilms::Holds(int group, std::string_view path) const {
    std::lock_guard lock(mutex_);
    return keys_[group == kSearchGroup ? kSearchGroup : kLibraryGroup].contains(KeyOf(path));
}

template <typename Event>
void ShownFilms::TellKept(Event&& event) {
    // Called only with mutex_ held, so Subscribe and Unsubscribe from other threads wait until
    // every subscriber has been told.
    for (FilmEvents* subscriber : subscribers_) event(*subscriber);
}

template <typename Event>
void ShownFilms::Tell(Event&& event) {
    // A copy, so subscribers are called without the lock: one that answers with a dialog does not
    // block other threads meanwhile.
    std::vector<FilmEvents*> subscribers;
    {
        std::lock_guard lock(mutex_);
        subscribers = subscribers_;
    }
    for (FilmEvents* subscriber : subscribers) event(*subscriber);
}

void ShownFilms::Empty(int group) {
    std::lock_guard lock(mutex_);
    Keys(group).clear();
    TellKept([&](FilmEvents& s) { s.GroupEmptied(group); });
}

void ShownFilms::Add(int group, const WallItem& film, FilmArrival arrival) {
    std::lock_guard lock(mutex_);
    // A path already in the group makes insert report false, and then no event is sent, so a film
    // found by both a listing and an import appears once.
    if (!Keys(group).insert(KeyOf(film.path)).second) return;
    TellKept([&](FilmEvents& s) { s.FilmAdded(group, film, arrival); });
}

void ShownFilms::AddComplete() {
    std::lock_guard lock(mutex_);
    TellKept([](FilmEvents& s) { s.FilmsAddedComplete(); });
}

void ShownFilms::Change(const std::string& path, const std::string& title,
                        const std::string& date) {
    std::lock_guard lock(mutex_);
    TellKept([&](FilmEvents& s) { s.FilmChanged(path, title, date); });
}

void ShownFilms::Move(const std::string& from, const std::string& to,
                      const std::string& thumbnail) {
    std::lock_guard lock(mutex_);
    for (auto& keys : keys_) {
        // Only a group that held `from` gains `to`. A move of a film that no group shows changes
        // no set, but subscribers are still told.
        if (keys.erase(KeyOf(from)) > 0) keys.insert(KeyOf(to));
    }
    TellKept([&](FilmEvents& s) { s.FilmMoved(from, to, thumbnail); });
}

void ShownFilms::Refresh(const std::string& path, const std::string& thumbnail) {
    std::lock_guard lock(mutex_);
    TellKept([&](FilmEvents& s) { s.FilmRefreshed(path, thumbnail); });
}

void ShownFilms::SetInfo(const std::string& path, const std::string& info) {
    std::lock_guard lock(mutex_);
    TellKept([&](FilmEvents& s) { s.FilmProbed(path, info); });
}

void ShownFilms::Remove(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Erased from both groups; subscribers hear of the removal even when no group held the path.
    for (auto& keys : keys_) keys.erase(KeyOf(path));
    TellKept([&](FilmEvents& s) { s.FilmRemoved(path); });
}

void ShownFilms::Show(int group, bool shown) {
    Tell([&](FilmEvents& s) { s.GroupShown(group, shown); });
}

void ShownFilms::ChooseCurrent(int group, int index) {
    Tell([&](FilmEvents& s) { s.CurrentFilmChosen(group, index); });
}

void ShownFilms::ClearCurrent() {
    Tell([](FilmEvents& s) { s.CurrentFilmCleared(); });
}

void ShownFilms::StartListing() {
    Tell([](FilmEvents& s) { s.ListingStarted(); });
}

void ShownFilms::FinishListing() {
    Tell([](FilmEvents& s) { s.ListingFinished(); });
}

void ShownFilms::SetResultsShown(bool shown) {
    Tell([&](FilmEvents& s) { s.ResultsShown(shown); });
}

void ShownFilms::LeaveSearch() {
    Tell([](FilmEvents& s) { s.SearchLeft(); });
}

void ShownFilms::SetStatus(const std::string& text) {
    Tell([&](FilmEvents& s) { s.StatusChanged(text); });
}

void ShownFilms::Notify(const std::string& text, const std::string& caption) {
    Tell([&](FilmEvents& s) { s.Notice(text, caption); });
}

void ShownFilms::TellMatchProgress(std::size_t index, std::size_t total, const std::string& video) {
    Tell([&](FilmEvents& s) { s.MatchProgress(index, total, video); });
}

void ShownFilms::TellMatchFinished(const MatchRunSummary& summary,
                                   const std::vector<std::string>& problems) {
    Tell([&](FilmEvents& s) { s.MatchFinished(summary, problems); });
}

}  // namespace cineshelf
