#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scan/film_events.h"

namespace cineshelf {

// The films the library shows, group by group, and the news of its work: each change is
// kept here and told to every subscriber as a FilmEvents event. The listing, the import
// workers, the watcher and the purge change it; windows and the command line subscribe.
// Safe on any thread. A change to the groups is told while it is kept, so subscribers see
// the changes in the order they were made; news that changes nothing here (status, notices,
// the current film) is told without holding anything, since a subscriber may answer it with
// a dialog.
class ShownFilms {
  public:
    ShownFilms() = default;
    explicit ShownFilms(FilmEvents& subscriber) { Subscribe(subscriber); }
    ShownFilms(const ShownFilms&) = delete;
    ShownFilms& operator=(const ShownFilms&) = delete;

    // Subscribers are told from the next event on; unsubscribe before one is destroyed.
    void Subscribe(FilmEvents& subscriber);
    void Unsubscribe(FilmEvents& subscriber);

    int Count(int group) const;
    bool Holds(int group, std::string_view path) const;

    // Changes to the groups.
    void Empty(int group);
    // Adds `film` as the last of `group` when the group does not hold it yet: an import or the
    // watcher that stored a film while a listing ran, and the listing that found it stored,
    // show it once whichever comes first.
    void Add(int group, const WallItem& film, FilmArrival arrival);
    void AddComplete();
    void Change(const std::string& path, const std::string& title, const std::string& date);
    void Move(const std::string& from, const std::string& to, const std::string& thumbnail);
    void Refresh(const std::string& path, const std::string& thumbnail);
    void Remove(const std::string& path);
    void SetInfo(const std::string& path, const std::string& info);

    // News.
    void Show(int group, bool shown);
    void ChooseCurrent(int group, int index);
    void ClearCurrent();
    void StartListing();
    void FinishListing();
    void SetResultsShown(bool shown);
    void LeaveSearch();
    void SetStatus(const std::string& text);
    void Notify(const std::string& text, const std::string& caption);
    void TellMatchProgress(std::size_t index, std::size_t total, const std::string& video);
    void TellMatchFinished(const MatchRunSummary& summary,
                           const std::vector<std::string>& problems);

  private:
    template <typename Event>
    void TellKept(Event&& event);
    template <typename Event>
    void Tell(Event&& event);
    // A film is kept by its path's hash: 8 bytes where the path would take about a hundred
    // (a large library lists 100,000 films); two paths of one hash are not to be met.
    using PathKey = std::size_t;
    static PathKey KeyOf(std::string_view path);
    std::unordered_set<PathKey>& Keys(int group);

    // Recursive: a subscriber told of a change may make another on the same thread.
    mutable std::recursive_mutex mutex_;
    std::vector<FilmEvents*> subscribers_;
    std::unordered_set<PathKey> keys_[2];
};

}  // namespace cineshelf
