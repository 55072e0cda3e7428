#pragma once

#include <string>
#include <string_view>

#include "library/video_db.h"
#include "scan/library_scanner.h"
#include "scan/library_view.h"

namespace cineshelf {

// What ListLibrary lists.
enum class ListingMode : int {
    kSearch = 0,      // text search; an empty text lists the whole library
    kActor = 1,       // films with the actor
    kBack = 2,        // leave the search results
    kSortTitle = 3,   // library by title
    kSortDate = 4,    // library by release date, newest first
    kSortRandom = 5,  // library in random order
};

// "共%d个结果,耗时%s秒。" with the seconds in the shortest general form (0, 0.016, 1.5).
std::string ListingStatusText(int count, unsigned elapsedMilliseconds);

// Refills the poster wall from the store: the whole library, a text or actor search, the way
// back from results, and the three sorts. Runs on the caller's (the UI) thread.
class LibraryListing {
  public:
    LibraryListing(VideoDatabase& store, LibraryScanner& scanner, LibraryView& view,
                   ListingControls& controls);

    void ListLibrary(std::string_view text, ListingMode mode);
    void ListLibrary(std::string_view text, int mode) {
        ListLibrary(text, static_cast<ListingMode>(mode));
    }

    const std::string& LastSearchText() const { return lastSearchText_; }

  private:
    VideoDatabase& store_;
    LibraryScanner& scanner_;
    LibraryView& view_;
    ListingControls& controls_;
    std::string lastSearchText_;
};

}  // namespace cineshelf
