#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/executor.h"
#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/library_rules.h"
#include "scan/shown_films.h"

namespace cineshelf {

// What the watcher changed in the library, one call per film, on the watcher's thread (the
// command line prints them).
class WatchListener {
  public:
    virtual ~WatchListener() = default;
    virtual void VideoAdded(const std::string& path) { (void)path; }
    // Its NFO or poster changed and the row, item texts or thumbnail followed.
    virtual void VideoUpdated(const std::string& path) { (void)path; }
    virtual void VideoMoved(const std::string& from, const std::string& to) {
        (void)from;
        (void)to;
    }
    virtual void VideoRemoved(const std::string& path) { (void)path; }
};

struct WatchOptions {
    // The library folders, the video patterns, the excluded folders and whether extras are
    // left out (LibraryRules::From the settings).
    LibraryRules rules;
    // The folders to watch; empty: the library folders of `rules`.
    std::vector<std::string> folders;
    // Treat every folder as one inotify cannot serve (a network share): rescan it every
    // `rescanInterval` instead.
    bool forceRescan = false;
    // A new video is imported once it has not been written to for this long.
    std::chrono::milliseconds settleTime{2000};
    // A deleted video leaves the library after this quiet time, so that a library folder
    // removed as a whole is seen gone before any of its films is removed.
    std::chrono::milliseconds removalDelay{1000};
    // NFO and poster writes are taken in after this quiet time.
    std::chrono::milliseconds sidecarDelay{300};
    std::chrono::milliseconds rescanInterval{std::chrono::minutes(3)};
};

// "媒体库有变化:" followed by the non-zero counts of the round ("新增N部", "更新N部", ...).
std::string WatchSummaryText(int added, int updated, int moved, int removed);
// The status line when a folder is rescanned instead of watched.
std::string WatchFallbackText(std::string_view folder, bool watchLimit,
                              std::chrono::milliseconds interval);

// Follows the library folders on disk while it runs: new videos are imported once their copy
// has settled, moved and renamed videos keep their row, NFO and poster changes reach the row,
// the wall item, the thumbnail and the detail panel, and deleted videos leave the library as
// the clean-up removes them (never while their library folder cannot be reached).
//
// One thread of its own, idle in poll() on inotify between changes; events are gathered and
// worked off in slices, so a burst of thousands of files is a few rounds of work, not a
// thread or a listing per file. Folders inotify cannot serve (NFS, CIFS/SMB, FUSE, or the
// watch limit reached) are rescanned every few minutes instead, said once in the status line.
// The store and the shown films must outlive the watcher; it changes them from its thread.
class LibraryWatcher {
  public:
    LibraryWatcher(VideoDatabase& store, ShownFilms& shown, ThumbnailMaker makeThumbnail,
                   WatchOptions options = {});
    ~LibraryWatcher();
    LibraryWatcher(const LibraryWatcher&) = delete;
    LibraryWatcher& operator=(const LibraryWatcher&) = delete;

    // Before Start: who hears of each change, and what runs after a round stored new videos
    // (the technical data probe).
    void SetListener(WatchListener* listener) { listener_ = listener; }
    void SetImportedHook(std::function<void()> hook) { imported_ = std::move(hook); }

    // Starts the thread (it sets up the watches itself). False when it runs already or
    // inotify cannot be had at all.
    bool Start();
    // Stops and joins the thread; any thread but the watcher's own. Idempotent.
    void Stop();
    bool IsRunning() const { return thread_.Valid(); }
    // Whether the watches of every folder are set up (tests wait for this before changing
    // files).
    bool IsReady() const { return ready_; }
    // Rounds of rescans done so far (each folder rescanned counts once).
    int RescanCount() const { return rescans_; }

  private:
    struct State;
    void Run(std::stop_token stop);

    VideoDatabase& store_;
    ShownFilms& shown_;
    ThumbnailMaker makeThumbnail_;
    WatchOptions options_;
    WatchListener* listener_ = nullptr;
    std::function<void()> imported_;
    int wakeFd_ = -1;
    std::atomic<bool> ready_{false};
    std::atomic<int> rescans_{0};
    Job thread_;
};

}  // namespace cineshelf
