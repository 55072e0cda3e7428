#pragma once

#include <memory>
#include <string>

#include "library/video_db.h"
#include "scan/library_scanner.h"
#include "scan/library_watcher.h"

namespace cineshelf {

// Follows the library folders on disk while the main window is open, as the settings say
// ("监视媒体库", the library folders and the filters): the watcher changes the shown
// films, and the films it stores get their technical data from the
// scanner's probe worker.
class LibraryFollow {
  public:
    LibraryFollow(VideoDatabase& store, ShownFilms& shown, LibraryScanner& scanner);
    ~LibraryFollow();
    LibraryFollow(const LibraryFollow&) = delete;
    LibraryFollow& operator=(const LibraryFollow&) = delete;

    // Starts, restarts or stops the watcher when the settings it follows have changed since
    // the last call (the first call starts it when they ask for it).
    void ApplySettings();
    // Stops the watcher (before the store closes).
    void Stop();
    // The running watcher, or null.
    LibraryWatcher* Watcher() const { return watcher_.get(); }

  private:
    VideoDatabase& store_;
    ShownFilms& shown_;
    LibraryScanner& scanner_;
    std::unique_ptr<LibraryWatcher> watcher_;
    std::string followed_;  // the settings the watcher was last set up for
    bool applied_ = false;
};

}  // namespace cineshelf
