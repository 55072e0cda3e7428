#pragma once

#include "library/video_db.h"
#include "scan/library_listing.h"
#include "scan/library_view.h"

namespace cineshelf {

// Removes from the store every film whose file is gone, with its thumbnail (its cached NFO
// stays), then lists the whole library again. Returns how many films were removed.
int PurgeMissingVideos(VideoDBData& store, LibraryView& view, LibraryListing& listing);

}  // namespace cineshelf
