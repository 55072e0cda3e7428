#include "scan/purge.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "metadata/sidecars.h"

namespace cineshelf {

int PurgeMissingVideos(VideoDBData& store, LibraryView& view, LibraryListing& listing) {
    view.DeleteAllItems(kLibraryGroup);
    view.DeleteAllItems(kSearchGroup);
    view.ClearDetailPanel();
    int removed = 0;
    for (const auto& path : store.Search({}).dwPath) {
        struct stat info {};
        // Only a file that is surely gone counts: an unreadable path is kept.
        if (path.empty() || ::stat(path.c_str(), &info) == 0 ||
            (errno != ENOENT && errno != ENOTDIR)) {
            continue;
        }
        store.DeletelItem(path);
        const FileData file = LookupSidecars(path);
        if (!file.dwSmallImg.empty()) {
            ::unlink(file.dwSmallImg.c_str());
        }
        ++removed;
    }
    listing.ListLibrary({}, ListingMode::kSearch);
    return removed;
}

}  // namespace cineshelf
