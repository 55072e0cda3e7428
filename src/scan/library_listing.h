#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/video_db.h"
#include "scan/film_filter.h"
#include "scan/library_scanner.h"
#include "scan/shown_films.h"

namespace cineshelf {

// What ListLibrary lists.
enum class ListingMode : int {
    kSearch = 0,           // text search; an empty text lists the whole library
    kActor = 1,            // films with the actor
    kBack = 2,             // leave the search results
    kSortTitle = 3,        // library by title
    kSortDate = 4,         // library by release date, newest first
    kSortRandom = 5,       // library in random order
    kSortAdded = 6,        // library in the order the films were added, oldest first
    kSortRunningTime = 7,  // library by the NFO's running time, shortest first
};
// (Filtered listings are made by LibraryListing::FilterLibrary.)

// How the library group is ordered: one of the sorts, maybe turned round. Films without a
// running time stay last in either direction of kSortRunningTime. Unless told otherwise the
// library is listed in the store's order, the order the films were added in.
struct LibraryOrder {
    ListingMode sort = ListingMode::kSortAdded;
    bool reversed = false;

    bool operator==(const LibraryOrder&) const = default;
};

// The order after the user chose `chosen`: the same sort again turns it round (but draws a
// random order anew), another sort starts in its own direction.
LibraryOrder NextOrder(LibraryOrder current, ListingMode chosen);

// The order as the settings file keeps it ("标题", "添加时间,倒序"…), and back; a text
// that names no sort gives the window's default order, by title.
std::string OrderSettingText(LibraryOrder order);
LibraryOrder OrderFromSetting(std::string_view text);

// "共%d个结果,耗时%s秒。" with the seconds in the shortest general form (0, 0.016, 1.5).
std::string ListingStatusText(int count, unsigned elapsedMilliseconds);
// The status line of a listing that leaves the library group empty: "媒体库中还没有影片", or
// "没有可显示的影片" while private films are hidden (there may be some, and the line must
// not tell).
std::string_view EmptyLibraryText(bool privateHidden);

// The status line after an actor's films were listed: "演员“…”:" and ListingStatusText.
std::string ActorStatusText(std::string_view actor, int count, unsigned elapsedMilliseconds);
// The status line while the window's first listing shows its first page only.
inline constexpr std::string_view kListingMoreText = "正在列出影片…";

// Fills the two groups of shown films from the store: the whole library, a text or actor search,
// the way back from results, and the three sorts. Runs on the caller's (the UI) thread.
class LibraryListing {
  public:
    LibraryListing(VideoDatabase& store, LibraryScanner& scanner, ShownFilms& shown);

    void ListLibrary(std::string_view text, ListingMode mode);
    void ListLibrary(std::string_view text, int mode) {
        ListLibrary(text, static_cast<ListingMode>(mode));
    }

    const std::string& LastSearchText() const { return lastSearchText_; }
    // The text whose search (or actor's) results are shown with no filter over them; empty
    // while the library or a filter's results are shown.
    std::string ShownSearchText() const {
        return (searchShown_ || actorShown_) && filter_.Empty() ? lastSearchText_ : std::string();
    }

    // Lists the whole library in `order` and keeps it for every later listing of the library.
    void SortLibrary(LibraryOrder order);
    // Keeps `order` for the next listing of the library without listing now (the order kept
    // in the settings, before the first listing).
    void SetLibraryOrder(LibraryOrder order) { libraryOrder_ = order; }
    LibraryOrder Order() const { return libraryOrder_; }

    // The window's first listing, in two steps so that its first posters paint at once: the
    // first `pageSize` films of the library as ListLibrary({}, kSearch) lists them, then the
    // rest below them by ListRestOfLibrary. True when a rest is waiting; a library that fits
    // the page is listed whole, as ListLibrary would.
    bool ListFirstPage(std::size_t pageSize);
    // Lists the rest of the library after ListFirstPage, or the library again as a whole when
    // the store changed since. Nothing when no rest is waiting (a whole listing came between).
    void ListRestOfLibrary();
    bool RestOfLibraryWaiting() const { return restOfLibrary_.has_value(); }

    // Lists the films that pass `filter` (among the results of the search text shown, when
    // there is one) in the search group, the status line saying the filter in words; an empty
    // filter goes back to the library. The filter stays on for later searches until the way
    // back (or an actor search) leaves it.
    void FilterLibrary(const FilmFilter& filter);
    const FilmFilter& ActiveFilter() const { return filter_; }
    // Lists again what is shown (the library in its order, and the search, actor or filter
    // results over it) after the films the store lists changed: the lock, an undone delete.
    void RelistShown();
    // The facets' values with their counts over the films the filter chooses from (the whole
    // library, or the results of the search text shown).
    std::array<std::vector<FacetCount>, kFacetCount> Facets();

  private:
    struct RestOfLibrary {
        std::size_t pageSize;   // the films of the first page
        std::int64_t change;    // the store's change count after the page
        bool hidePrivate;       // private films hidden for the page
        unsigned milliseconds;  // the page's own listing time
        FilmList rows;          // the rows after the page, in the library's order
    };

    // The library's rows in its order (a random order is drawn anew); by running time, in
    // the order added, for ArrangeFilms to sort once the films' records are read.
    FilmList LibraryRows();
    // Sorts the films of a whole listing by running time when that is the order.
    void ArrangeFilms(std::vector<ListedFilm>& films) const;
    // Empties both groups and lists `rows` as the whole library; returns the count.
    int RefillLibrary(FilmList rows, bool reorder);
    // Appends `films` to the library group and to the films kept of it, which then count as
    // current.
    void AppendLibraryFilms(std::vector<ListedFilm> films);
    // Lists the library group again, leaving a search or filter shown as it is.
    void RelistLibraryGroup();
    // Lists the films with an actor of exactly this name in the search group; their count.
    int ListActor(std::string_view text);
    // Expands and selects the result group and sets the bar text at a listing's end.
    void ShowResult(int resultGroup, const std::string& barText);
    // The films a filter chooses from, in library order.
    std::vector<ListedFilm> FilterBase();
    const std::vector<ListedFilm>& LibraryFilms();
    bool LibraryFilmsCurrent();
    // The films of `rows` taken from the last whole listing when it is current, else listed.
    std::vector<ListedFilm> Reordered(const FilmList& rows);
    int AppendFiltered(std::vector<ListedFilm> films);
    VideoDatabase& store_;
    LibraryScanner& scanner_;
    ShownFilms& shown_;
    std::string lastSearchText_;
    FilmFilter filter_;
    // How the library group is ordered.
    LibraryOrder libraryOrder_;
    bool searchShown_ = false;  // the search group holds the results of lastSearchText_
    bool actorShown_ = false;   // the search group holds the films of the actor lastSearchText_
    // The whole library as last listed, for the filter: valid while the store has not changed
    // since and private films are hidden or shown as they were.
    std::vector<ListedFilm> libraryFilms_;
    std::int64_t libraryFilmsChange_ = -1;
    bool libraryFilmsHidePrivate_ = false;
    std::optional<RestOfLibrary> restOfLibrary_;
};

}  // namespace cineshelf
