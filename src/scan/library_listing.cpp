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

std::string ActorStatusText(std::string_view actor, int count, unsigned elapsedMilliseconds) {
    return "演员“" + std::string(actor) + "”:" + ListingStatusText(count, elapsedMilliseconds);
}

LibraryOrder NextOrder(LibraryOrder current, ListingMode chosen) {
    if (chosen == current.sort && chosen != ListingMode::kSortRandom) {
        return {chosen, !current.reversed};
    }
    return {chosen, false};
}

namespace {

// The sorts as the settings file names them.
constexpr std::pair<ListingMode, std::string_view> kOrderNames[] = {
    {ListingMode::kSortTitle, "标题"},           {ListingMode::kSortDate, "发布时间"},
    {ListingMode::kSortRandom, "随机"},          {ListingMode::kSortAdded, "添加时间"},
    {ListingMode::kSortRunningTime, "影片时长"},
};
constexpr std::string_view kReversedSuffix = ",倒序";

}  // namespace

std::string OrderSettingText(LibraryOrder order) {
    for (const auto& [sort, name] : kOrderNames) {
        if (sort == order.sort) {
            return std::string(name) + (order.reversed ? std::string(kReversedSuffix) : "");
        }
    }
    return std::string(kOrderNames[0].second);
}

LibraryOrder OrderFromSetting(std::string_view text) {
    LibraryOrder order;
    if (text.ends_with(kReversedSuffix)) {
        order.reversed = true;
        text.remove_suffix(kReversedSuffix.size());
    }
    for (const auto& [sort, name] : kOrderNames) {
        if (name == text) {
            order.sort = sort;
            // A random order has no direction.
            order.reversed = order.reversed && sort != ListingMode::kSortRandom;
            return order;
        }
    }
    return {ListingMode::kSortTitle, false};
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
                refillLibrary(LibraryRows());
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
        case ListingMode::kSortAdded:
        case ListingMode::kSortRunningTime:
            libraryOrder_ = {mode, false};
            refillLibrary(LibraryRows(), true);
            break;
    }

    const unsigned elapsed = MillisecondsSince(start);
    const bool filtered = mode == ListingMode::kSearch && !text.empty() && !filter_.Empty();
    if (mode == ListingMode::kActor) {
        ShowResult(resultGroup, ActorStatusText(text, resultCount, elapsed));
        return;
    }
    ShowResult(resultGroup, filtered ? FilterStatusText(filter_, resultCount, elapsed)
                                     : ListingStatusText(resultCount, elapsed));
}

void LibraryListing::SortLibrary(LibraryOrder order) {
    shown_.StartListing();
    const auto start = std::chrono::steady_clock::now();
    shown_.SetResultsShown(true);
    libraryOrder_ = order;
    const int count = RefillLibrary(LibraryRows(), true);
    ShowResult(kLibraryGroup, ListingStatusText(count, MillisecondsSince(start)));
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
    ArrangeFilms(films);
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
    FilmList rows = LibraryRows();
    // By running time the order is known only once every film's record is read.
    const bool more =
        rows.paths.size() > pageSize && libraryOrder_.sort != ListingMode::kSortRunningTime;
    FilmList rest;
    if (more) {
        const auto split = [pageSize](std::vector<std::string>& page,
                                      std::vector<std::string>& after) {
            const auto cut = page.begin() + static_cast<std::ptrdiff_t>(pageSize);
            after.assign(std::make_move_iterator(cut), std::make_move_iterator(page.end()));
            page.erase(cut, page.end());
        };
        split(rows.paths, rest.paths);
        split(rows.titles, rest.titles);
        split(rows.actors, rest.actors);
        split(rows.infoTexts, rest.infoTexts);
    }
    const int count = RefillLibrary(std::move(rows), false);
    const unsigned elapsed = MillisecondsSince(start);
    if (!more) {
        ShowResult(kLibraryGroup, ListingStatusText(count, elapsed));
        return false;
    }
    // Until the rest is listed, the page is not the whole library a sort or filter may reuse.
    libraryFilmsChange_ = -1;
    restOfLibrary_ = RestOfLibrary{libraryFilms_.size(), store_.ChangeCount(),
                                   store_.PrivateHidden(), elapsed, std::move(rest)};
    ShowResult(kLibraryGroup, std::string(kListingMoreText));
    return true;
}

void LibraryListing::ListRestOfLibrary() {
    if (!restOfLibrary_) return;
    RestOfLibrary rest = std::move(*restOfLibrary_);
    restOfLibrary_.reset();
    const auto start = std::chrono::steady_clock::now();
    // Nothing stored, removed or renamed since, and the page still alone on the wall: the rest
    // goes below it. Otherwise the library is listed again as a whole.
    const bool pageStands = rest.change == store_.ChangeCount() &&
                            rest.hidePrivate == store_.PrivateHidden() &&
                            libraryFilms_.size() == rest.pageSize &&
                            shown_.Count(kLibraryGroup) == static_cast<int>(rest.pageSize);
    if (!pageStands) {
        if (!searchShown_ && filter_.Empty()) {
            ListLibrary({}, ListingMode::kSearch);
        } else {
            RelistLibraryGroup();
        }
        return;
    }
    AppendLibraryFilms(scanner_.ListFilms(std::move(rest.rows)));
    // A search or filter shown meanwhile keeps its own status line.
    if (!searchShown_ && filter_.Empty()) {
        shown_.SetStatus(ListingStatusText(static_cast<int>(libraryFilms_.size()),
                                           rest.milliseconds + MillisecondsSince(start)));
    }
}

namespace {

void ReverseRows(FilmList& rows) {
    for (auto* column : {&rows.paths, &rows.titles, &rows.actors, &rows.infoTexts}) {
        std::reverse(column->begin(), column->end());
    }
}

}  // namespace

FilmList LibraryListing::LibraryRows() {
    FilmList rows;
    switch (libraryOrder_.sort) {
        case ListingMode::kSortTitle:
            rows = store_.SortName();
            break;
        case ListingMode::kSortDate:
            rows = store_.SortRunTime();
            break;
        case ListingMode::kSortRandom:
            return store_.SortRandom();
        case ListingMode::kSortRunningTime:
            return store_.SortAdded();
        default:
            rows = store_.SortAdded();
            break;
    }
    if (libraryOrder_.reversed) ReverseRows(rows);
    return rows;
}

void LibraryListing::ArrangeFilms(std::vector<ListedFilm>& films) const {
    if (libraryOrder_.sort != ListingMode::kSortRunningTime) return;
    const bool longestFirst = libraryOrder_.reversed;
    // Stable: films of the same length stay in the order added, those without one last.
    std::stable_sort(films.begin(), films.end(),
                     [longestFirst](const ListedFilm& a, const ListedFilm& b) {
                         if ((a.runtimeMinutes == 0) != (b.runtimeMinutes == 0)) {
                             return b.runtimeMinutes == 0;
                         }
                         return longestFirst ? a.runtimeMinutes > b.runtimeMinutes
                                             : a.runtimeMinutes < b.runtimeMinutes;
                     });
}

void LibraryListing::RelistShown() {
    const std::string text = lastSearchText_;
    const bool searchResults = (searchShown_ || actorShown_) && !text.empty();
    if (filter_.Empty() && !searchResults) {
        SortLibrary(libraryOrder_);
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
    auto films = scanner_.ListFilms(LibraryRows());
    ArrangeFilms(films);
    AppendLibraryFilms(std::move(films));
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
