#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cineshelf {

struct MatchRunSummary;  // online/library_match.h

// A film as the library shows it: the record each poster-wall item carries.
struct WallItem {
    std::string path;        // the video path
    std::string title;       // the title shown
    std::string thumbnail;   // the thumbnail, or empty for the placeholder picture
    std::string date;        // the premiere date, or "暂无信息"
    std::string info;        // the technical text, or empty before the probe
    bool isPrivate = false;  // kept private (shown with a lock mark while unlocked)
};

// The two groups of films the library shows: the whole library, and the results of a search,
// an actor or a filter.
inline constexpr int kLibraryGroup = 0;
inline constexpr int kSearchGroup = 1;

// How a film came into a group.
enum class FilmArrival {
    kListed,    // a listing of the group
    kImported,  // an import stored it just now (the latest film of the library)
    kWatched,   // the library watcher stored it while the user may look elsewhere
};

// What happens to the films the library shows, told as it happens. Subscribe through
// ShownFilms. Each event is told on the thread that caused it (a worker's, or the caller's);
// a window hands them to its UI thread in order. Every event has an empty default, so a
// subscriber takes only those it needs.
class FilmEvents {
  public:
    virtual ~FilmEvents() = default;

    // A group was emptied; a listing of it follows.
    virtual void GroupEmptied(int group) { (void)group; }
    // A film came in as the last of `group`.
    virtual void FilmAdded(int group, const WallItem& film, FilmArrival arrival) {
        (void)group;
        (void)film;
        (void)arrival;
    }
    // A run of added films is complete (a listing's or an import's).
    virtual void FilmsAddedComplete() {}
    // The stored film's title and date changed (its NFO changed, read by another program).
    virtual void FilmChanged(const std::string& path, const std::string& title,
                             const std::string& date) {
        (void)path;
        (void)title;
        (void)date;
    }
    // The film's file moved to `to`; it has `thumbnail` there (empty for the placeholder).
    virtual void FilmMoved(const std::string& from, const std::string& to,
                           const std::string& thumbnail) {
        (void)from;
        (void)to;
        (void)thumbnail;
    }
    // The film's NFO or poster changed: its thumbnail is `thumbnail` now.
    virtual void FilmRefreshed(const std::string& path, const std::string& thumbnail) {
        (void)path;
        (void)thumbnail;
    }
    // The film's technical text (the probe's) is known now.
    virtual void FilmProbed(const std::string& path, const std::string& info) {
        (void)path;
        (void)info;
    }
    // The film left the library (both groups).
    virtual void FilmRemoved(const std::string& path) { (void)path; }

    // Which group is in front: `shown` true for the group the user now looks at.
    virtual void GroupShown(int group, bool shown) {
        (void)group;
        (void)shown;
    }
    // The film at `index` of `group` is the current one (a listing's first, an import's last).
    virtual void CurrentFilmChosen(int group, int index) {
        (void)group;
        (void)index;
    }
    // No film is current any more.
    virtual void CurrentFilmCleared() {}

    // A listing started, and ended.
    virtual void ListingStarted() {}
    virtual void ListingFinished() {}
    // Whether results are shown that the way back leaves.
    virtual void ResultsShown(bool shown) { (void)shown; }
    // The way back left the results: the search text is over.
    virtual void SearchLeft() {}

    // The one-line status of the library's work.
    virtual void StatusChanged(const std::string& text) { (void)text; }
    // A notice the user must acknowledge.
    virtual void Notice(const std::string& text, const std::string& caption) {
        (void)text;
        (void)caption;
    }

    // Matching films against the movie database (FilmLibrary::MatchFilms): film `index` (from
    // 0) of the `total` to look at is being looked at now. A film it saves is told as any
    // change (FilmChanged, FilmRefreshed).
    virtual void MatchProgress(std::size_t index, std::size_t total, const std::string& video) {
        (void)index;
        (void)total;
        (void)video;
    }
    // The matching run is over (also after a stop or a failure): how it ended, and what went
    // wrong in the saves of the films it matched, one text each, in order.
    virtual void MatchFinished(const MatchRunSummary& summary,
                               const std::vector<std::string>& problems) {
        (void)summary;
        (void)problems;
    }
};

}  // namespace cineshelf
