#include "scan/library_listing.h"

#include <chrono>
#include <cstdio>

#include "library/split_text.h"

namespace cineshelf {

std::string ListingStatusText(int count, unsigned elapsedMilliseconds) {
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.15g",
                  static_cast<double>(elapsedMilliseconds) / 1000.0);
    return "共" + std::to_string(count) + "个结果,耗时" + seconds + "秒。";
}

LibraryListing::LibraryListing(VideoDatabase& store, LibraryScanner& scanner, LibraryView& view,
                               ListingControls& controls)
    : store_(store), scanner_(scanner), view_(view), controls_(controls) {}

void LibraryListing::ListLibrary(std::string_view text, ListingMode mode) {
    if (!text.empty() && text == lastSearchText_) {
        return;
    }
    controls_.ShowListingOverlay();
    const auto start = std::chrono::steady_clock::now();
    int resultCount = 0;
    int resultGroup = kLibraryGroup;
    controls_.EnableBackButton(true);

    auto refillLibrary = [&](const FilmList& rows) {
        view_.DeleteAllItems(kLibraryGroup);
        view_.DeleteAllItems(kSearchGroup);
        view_.ClearDetailPanel();
        controls_.EnableBackButton(false);
        for (std::size_t i = 0; i < rows.paths.size(); ++i) {
            scanner_.AddVideo(rows.paths[i], rows.titles[i], false);
        }
        resultCount = static_cast<int>(rows.paths.size());
    };

    switch (mode) {
        case ListingMode::kSearch:
            lastSearchText_ = text;
            if (!text.empty()) {
                view_.DeleteAllItems(kSearchGroup);
                resultGroup = kSearchGroup;
                view_.ClearDetailPanel();
                const auto rows = store_.Search(text);
                for (std::size_t i = 0; i < rows.paths.size(); ++i) {
                    scanner_.AddSearchHit(rows.paths[i], rows.titles[i]);
                }
                resultCount = static_cast<int>(rows.paths.size());
            } else {
                // The library group stays collapsed while it is refilled.
                view_.ExpandGroup(kLibraryGroup, false);
                refillLibrary(store_.Search({}));
            }
            break;
        case ListingMode::kActor: {
            view_.DeleteAllItems(kSearchGroup);
            view_.ClearDetailPanel();
            resultGroup = kSearchGroup;
            lastSearchText_ = text;
            const auto rows = store_.SearchActors(text);
            // The store finds the text inside any actor's name; only films with an actor of
            // exactly that name are listed, and counted.
            for (std::size_t i = 0; i < rows.paths.size(); ++i) {
                for (const auto& actor : SplitText(rows.actors[i], "|")) {
                    if (actor == text) {
                        scanner_.AddSearchHit(rows.paths[i], rows.titles[i]);
                        ++resultCount;
                        break;
                    }
                }
            }
            break;
        }
        case ListingMode::kBack:
            controls_.EnableBackButton(false);
            view_.DeleteAllItems(kSearchGroup);
            view_.ClearDetailPanel();
            lastSearchText_ = text;
            controls_.SetSearchText({});
            resultCount = view_.Count(kLibraryGroup);
            break;
        case ListingMode::kSortTitle:
            refillLibrary(store_.SortName());
            break;
        case ListingMode::kSortDate:
            refillLibrary(store_.SortRunTime());
            break;
        case ListingMode::kSortRandom:
            refillLibrary(store_.SortRandom());
            break;
    }

    const auto end = std::chrono::steady_clock::now();
    view_.ExpandGroup(resultGroup, true);
    view_.ExpandGroup(resultGroup == kSearchGroup ? kLibraryGroup : kSearchGroup, false);
    const bool haveFilms = view_.Count(resultGroup) > 0;
    if (haveFilms) {
        view_.SelectItem(resultGroup, 0);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    view_.SetBarText(ListingStatusText(resultCount, static_cast<unsigned>(elapsed)));
    if (!haveFilms) {
        view_.ClearDetailPanel();
    }
    controls_.FadeOutListingOverlay();
}

}  // namespace cineshelf
