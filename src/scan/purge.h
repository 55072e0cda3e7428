#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/video_db.h"
#include "scan/library_listing.h"
#include "scan/shown_films.h"

namespace cineshelf {

// What a clean-up did.
struct PurgeResult {
    int removed = 0;    // films whose file is gone, taken out of the store with their thumbnails
    int kept = 0;       // films whose file is missing but whose library folder cannot be reached
    std::string error;  // why the clean-up stopped early, or empty when it ran to the end
};

// "有N部影片所在的媒体库文件夹无法访问,已保留"
std::string KeptForUnreachableFolderText(int count);

// Whether `path` lies below `folder`, compared name by name after lexical normalisation:
// "/films/a.mkv" is below "/films" and "/films/", "/films2/a.mkv" is not.
bool IsBelowFolder(std::string_view path, std::string_view folder);

// Whether a library folder can be looked into now: it exists, is a folder and can be read, and
// it is the folder its films were stored from. An unmounted disk or share (gone, or an empty
// mount point) fails this, and so does another disk mounted in its place: a folder on a device
// other than `storedDevice` (the one it was last seen holding films on). An empty folder passes
// only on `storedDevice`, or as a mount point with a disk in it, when that is unknown.
bool IsLibraryFolderReachable(std::string_view folder,
                              std::optional<std::uint64_t> storedDevice = std::nullopt);
// The same, with the device the store remembers for `folder`.
bool IsLibraryFolderReachable(VideoDatabase& store, std::string_view folder);
// Remembers the device of `folder` in the store when the folder holds something: films found
// there were stored from that device. `always` false keeps a device already remembered.
void RememberLibraryFolderDevice(VideoDatabase& store, std::string_view folder, bool always);

// Removes from the store every film whose file is gone, with its thumbnail (its cached NFO
// stays), and forgets the user's removals of files that are gone, then lists the whole library
// again. A film below one of `libraryFolders`
// that cannot be reached is kept: its file is more likely on a disk that is not mounted than
// deleted. When anything was kept, the bar text says so after the listing. A failure of the
// store ends the removals early; the wall is still refilled and a notice tells why.
PurgeResult PurgeMissingVideos(VideoDatabase& store, ShownFilms& shown, LibraryListing& listing,
                               const std::vector<std::string>& libraryFolders);

}  // namespace cineshelf
