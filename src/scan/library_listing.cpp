#include "scan/library_listing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "library/split_text.h"

namespace cineshelf {

std::string ListingStatusText(int count, unsigned elapsedMilliseconds) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.15g",
                  static_cast<double>(elapsedMilliseconds) / 1000.0);
    return "共" + std::to_string(count) + "个结果,耗时" + seconds + "秒。";
}

std::string_view EmptyLibraryText(bool privateHidden) {
    return privateHidden ? "没有可显示的影片" : "媒体库中还没有影片";
}

namespace {

unsigned MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

}  // namespace

LibraryListing::LibraryListing(VideoDatabase& store, LibraryScanner& scanner, ShownFilms& shown)
    : store_(store), scanner_(scanner), shown_(shown) {}

void LibraryListing::ListLibrary(std::string_view text, ListingMode mode) {
    if (!text.empty() && text == lastSearchText_) {
        return;
    }
    shown_.StartListing();
    const auto start = std::chrono::steady_clock::now();
    int resultCount = 0;
    int resultGroup = kLibraryGroup;
    shown_.SetResultsShown(true);

    auto append = [&](int group, std::vector<ListedFilm> films) {
        for (auto& film : films) shown_.Add(group, film.item, FilmArrival::kListed);
        return static_cast<int>(films.size());
    };
    auto refillLibrary = [&](FilmList rows, bool reorder = false) {
        resultCount = RefillLibrary(std::move(rows), reorder);
    };

    switch (mode) {
        case ListingMode::kSearch:
            lastSearchText_ = text;
            searchShown_ = !text.empty();
            actorShown_ = false;
            if (!text.empty()) {
                shown_.Empty(kSearchGroup);
                resultGroup = kSearchGroup;
                shown_.ClearCurrent();
                resultCount = filter_.Empty()
                                  ? append(kSearchGroup, scanner_.ListFilms(store_.Search(text)))
                                  : AppendFiltered(scanner_.ListFilms(store_.Search(text)));
            } else {
                // The library group stays collapsed while it is refilled.
                shown_.Show(kLibraryGroup, false);
                libraryOrder_ = ListingMode::kSearch;
                refillLibrary(store_.Search({}));
            }
            break;
        case ListingMode::kActor:
            resultGroup = kSearchGroup;
            resultCount = ListActor(text);
            break;
        case ListingMode::kBack:
            filter_ = {};
            searchShown_ = false;
            actorShown_ = false;
            shown_.SetResultsShown(false);
            shown_.Empty(kSearchGroup);
            shown_.ClearCurrent();
            lastSearchText_ = text;
            shown_.LeaveSearch();
            resultCount = shown_.Count(kLibraryGroup);
            break;
        case ListingMode::kSortTitle:
        case ListingMode::kSortDate:
        case ListingMode::kSortRandom:
            libraryOrder_ = mode;
            refillLibrary(LibraryRows(), true);
            break;
    }

    const unsigned elapsed = MillisecondsSince(start);
    const bool filtered = mode == ListingMode::kSearch && !text.empty() && !filter_.Empty();
    ShowResult(resultGroup, filtered ? FilterStatusText(filter_, resultCount, elapsed)
                                     : ListingStatusText(resultCount, elapsed));
}

int LibraryListing::ListActor(std::string_view text) {
    filter_ = {};
    searchShown_ = false;
    actorShown_ = true;
    shown_.Empty(kSearchGroup);
    shown_.ClearCurrent();
    lastSearchText_ = text;
    // The store finds the text inside any actor's name; only films with an actor of exactly
    // that name are listed, and counted.
    FilmList rows = store_.SearchActors(text);
    FilmList exact;
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        for (const auto& actor : SplitText(rows.actors[i], "|")) {
            if (actor == text) {
                exact.paths.push_back(std::move(rows.paths[i]));
                exact.titles.push_back(std::move(rows.titles[i]));
                exact.infoTexts.push_back(std::move(rows.infoTexts[i]));
                exact.actors.push_back(std::move(rows.actors[i]));
                break;
            }
        }
    }
    const auto films = scanner_.ListFilms(std::move(exact));
    for (const auto& film : films) shown_.Add(kSearchGroup, film.item, FilmArrival::kListed);
    return static_cast<int>(films.size());
}

void LibraryListing::ShowResult(int resultGroup, const std::string& barText) {
    shown_.Show(resultGroup, true);
    shown_.Show(resultGroup == kSearchGroup ? kLibraryGroup : kSearchGroup, false);
    const bool haveFilms = shown_.Count(resultGroup) > 0;
    if (haveFilms) {
        shown_.ChooseCurrent(resultGroup, 0);
    }
    // An empty library is no search that found nothing: "共0个结果" would not tell it.
    const bool emptyLibrary =
        !haveFilms && resultGroup == kLibraryGroup && store_.CountItems() == 0;
    shown_.SetStatus(emptyLibrary ? std::string(EmptyLibraryText(store_.PrivateHidden()))
                                  : barText);
    if (!haveFilms) {
        shown_.ClearCurrent();
    }
    shown_.FinishListing();
}

int LibraryListing::RefillLibrary(FilmList rows, bool reorder) {
    // The whole library is shown: no search or filter narrows what a filter chooses from.
    filter_ = {};
    searchShown_ = false;
    restOfLibrary_.reset();
    shown_.Empty(kLibraryGroup);
    shown_.Empty(kSearchGroup);
    shown_.ClearCurrent();
    shown_.SetResultsShown(false);
    // A sort only puts the films just listed in another order: their records were checked
    // by that listing and nothing has changed in the store since.
    auto films = reorder ? Reordered(rows) : scanner_.ListFilms(std::move(rows));
    libraryFilms_.clear();
    AppendLibraryFilms(std::move(films));
    return static_cast<int>(libraryFilms_.size());
}

void LibraryListing::AppendLibraryFilms(std::vector<ListedFilm> films) {
    for (const auto& film : films) shown_.Add(kLibraryGroup, film.item, FilmArrival::kListed);
    shown_.AddComplete();
    libraryFilms_.insert(libraryFilms_.end(), std::make_move_iterator(films.begin()),
                         std::make_move_iterator(films.end()));
    libraryFilmsChange_ = store_.ChangeCount();
    libraryFilmsHidePrivate_ = store_.PrivateHidden();
}

bool LibraryListing::ListFirstPage(std::size_t pageSize) {
    shown_.StartListing();
    const auto start = std::chrono::steady_clock::now();
    lastSearchText_.clear();
    shown_.Show(kLibraryGroup, false);
    FilmList rows = store_.FirstFilms(pageSize + 1);
    const bool more = rows.paths.size() > pageSize;
    if (more) {
        for (auto* column : {&rows.paths, &rows.titles, &rows.actors, &rows.infoTexts}) {
            if (column->size() > pageSize) column->resize(pageSize);
        }
    }
    const int count = RefillLibrary(std::move(rows), false);
    const unsigned elapsed = MillisecondsSince(start);
    if (!more) {
        ShowResult(kLibraryGroup, ListingStatusText(count, elapsed));
        return false;
    }
    // Until the rest is listed, the page is not the whole library a sort or filter may reuse.
    libraryFilmsChange_ = -1;
    restOfLibrary_ =
        RestOfLibrary{libraryFilms_.size(), store_.ChangeCount(), store_.PrivateHidden(), elapsed};
    ShowResult(kLibraryGroup, std::string(kListingMoreText));
    return true;
}

void LibraryListing::ListRestOfLibrary() {
    if (!restOfLibrary_) return;
    const RestOfLibrary rest = *restOfLibrary_;
    restOfLibrary_.reset();
    const auto start = std::chrono::steady_clock::now();
    // Nothing stored, removed or renamed since, and the page still alone on the wall: the rest
    // goes below it. Otherwise the library is listed again as a whole.
    bool pageStands = rest.change == store_.ChangeCount() &&
                      rest.hidePrivate == store_.PrivateHidden() &&
                      libraryFilms_.size() == rest.pageSize &&
                      shown_.Count(kLibraryGroup) == static_cast<int>(rest.pageSize);
    FilmList rows;
    if (pageStands) {
        rows = store_.Search({});
        pageStands = rows.paths.size() >= rest.pageSize;
        for (std::size_t i = 0; pageStands && i < rest.pageSize; ++i) {
            pageStands = rows.paths[i] == libraryFilms_[i].item.path;
        }
    }
    if (!pageStands) {
        if (!searchShown_ && filter_.Empty()) {
            ListLibrary({}, ListingMode::kSearch);
        } else {
            RelistLibraryGroup();
        }
        return;
    }
    for (auto* column : {&rows.paths, &rows.titles, &rows.actors, &rows.infoTexts}) {
        column->erase(column->begin(), column->begin() + static_cast<std::ptrdiff_t>(std::min(
                                                             rest.pageSize, column->size())));
    }
    AppendLibraryFilms(scanner_.ListFilms(std::move(rows)));
    // A search or filter shown meanwhile keeps its own status line.
    if (!searchShown_ && filter_.Empty()) {
        shown_.SetStatus(ListingStatusText(static_cast<int>(libraryFilms_.size()),
                                           rest.milliseconds + MillisecondsSince(start)));
    }
}

FilmList LibraryListing::LibraryRows() {
    switch (libraryOrder_) {
        case ListingMode::kSortTitle:
            return store_.SortName();
        case ListingMode::kSortDate:
            return store_.SortRunTime();
        case ListingMode::kSortRandom:
            return store_.SortRandom();
        default:
            return store_.Search({});
    }
}

void LibraryListing::RelistShown() {
    const std::string text = lastSearchText_;
    const bool searchResults = (searchShown_ || actorShown_) && !text.empty();
    if (filter_.Empty() && !searchResults) {
        ListLibrary({}, libraryOrder_);
        return;
    }
    RelistLibraryGroup();
    if (!filter_.Empty()) {
        FilterLibrary(FilmFilter(filter_));
        return;
    }
    lastSearchText_.clear();  // else the same text would be taken for a search already shown
    ListLibrary(text, actorShown_ ? ListingMode::kActor : ListingMode::kSearch);
}

void LibraryListing::RelistLibraryGroup() {
    shown_.Empty(kLibraryGroup);
    libraryFilms_.clear();
    AppendLibraryFilms(scanner_.ListFilms(LibraryRows()));
}

}  // namespace cineshelf

namespace cineshelf {

bool LibraryListing::LibraryFilmsCurrent() {
    return libraryFilmsChange_ == store_.ChangeCount() &&
           libraryFilmsHidePrivate_ == store_.PrivateHidden();
}

std::vector<ListedFilm> LibraryListing::Reordered(const FilmList& rows) {
    if (!LibraryFilmsCurrent() || libraryFilms_.size() != rows.paths.size()) {
        return scanner_.ListFilms(rows);
    }
    std::unordered_map<std::string_view, const ListedFilm*> byPath;
    byPath.reserve(libraryFilms_.size());
    for (const auto& film : libraryFilms_) byPath.emplace(film.item.path, &film);
    std::vector<ListedFilm> films;
    films.reserve(rows.paths.size());
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        const auto found = byPath.find(rows.paths[i]);
        if (found == byPath.end()) return scanner_.ListFilms(rows);
        films.push_back(*found->second);
        // The row's own texts, as the store has them now.
        films.back().item.title = rows.titles[i].empty() ? films.back().item.title : rows.titles[i];
        if (i < rows.infoTexts.size()) films.back().item.info = rows.infoTexts[i];
    }
    return films;
}

const std::vector<ListedFilm>& LibraryListing::LibraryFilms() {
    // The whole library is asked for before the window's first listing has finished.
    if (restOfLibrary_) ListRestOfLibrary();
    if (!LibraryFilmsCurrent()) {
        libraryFilms_ = scanner_.ListFilms(store_.Search({}));
        libraryFilmsChange_ = store_.ChangeCount();
        libraryFilmsHidePrivate_ = store_.PrivateHidden();
    }
    return libraryFilms_;
}

std::vector<ListedFilm> LibraryListing::FilterBase() {
    const auto& films = LibraryFilms();
    if (!searchShown_ || lastSearchText_.empty()) return films;
    const FilmList hits = store_.Search(lastSearchText_);
    const std::unordered_set<std::string> found(hits.paths.begin(), hits.paths.end());
    std::vector<ListedFilm> base;
    for (const auto& film : films) {
        if (found.contains(film.item.path)) base.push_back(film);
    }
    return base;
}

std::array<std::vector<FacetCount>, kFacetCount> LibraryListing::Facets() {
    return CountFacets(FilterBase());
}

int LibraryListing::AppendFiltered(std::vector<ListedFilm> films) {
    int count = 0;
    for (auto& film : films) {
        if (!Matches(film, filter_)) continue;
        shown_.Add(kSearchGroup, film.item, FilmArrival::kListed);
        ++count;
    }
    return count;
}

void LibraryListing::FilterLibrary(const FilmFilter& filter) {
    if (filter.Empty()) {
        filter_ = {};
        ListLibrary({}, ListingMode::kBack);
        return;
    }
    shown_.StartListing();
    const auto start = std::chrono::steady_clock::now();
    filter_ = filter;
    shown_.Empty(kSearchGroup);
    shown_.ClearCurrent();
    const int count = AppendFiltered(FilterBase());
    shown_.SetResultsShown(true);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    shown_.Show(kSearchGroup, true);
    shown_.Show(kLibraryGroup, false);
    if (count > 0) {
        shown_.ChooseCurrent(kSearchGroup, 0);
    } else {
        shown_.ClearCurrent();
    }
    shown_.SetStatus(FilterStatusText(filter_, count, static_cast<unsigned>(elapsed)));
    shown_.FinishListing();
}

}  // namespace cineshelf
