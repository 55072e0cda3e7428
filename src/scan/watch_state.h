#pragma once

// The state of the watcher's thread, shared by the two files of its work: the folders
// watched (watch_tree.cpp: the library folders, the inotify tree, mount changes) and what the
// changes do to the library (library_watcher.cpp). When each change is due is the change
// queue's to say (change_queue.h, on the steady clock). Only those two files include it.

#include <sys/inotify.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/ascii_case.h"
#include "scan/change_queue.h"
#include "scan/file_identity.h"
#include "scan/file_system.h"
#include "scan/folder_walk.h"
#include "scan/library_scanner.h"
#include "scan/library_watcher.h"

namespace cineshelf {

using Clock = ChangeQueue::Clock;

inline constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE |
                                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE |
                                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Files imported, removed or refreshed per round before the events are read again, so that a
// burst keeps the queue drained and a stop is heard within one slice.
inline constexpr int kSliceSize = 32;

inline std::string_view FileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

inline std::string_view Stem(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The files beside a video that the library reads: its NFO and its posters.
inline bool IsSidecarName(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const std::string_view extension : {".nfo", ".jpg", ".jpeg", ".png"}) {
        if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
    }
    return false;
}

struct LibraryWatcher::State {
    struct Root {
        std::string folder;  // as the settings name it (trimmed): the clean-up's library folder
        std::string prefix;  // the folder with one trailing "/", as the folder walk builds paths
        bool rescanned = false;  // rescanned every few minutes instead of watched
        bool watchLimit = false;
        bool lost = false;  // gone or unreachable: looked for again
        bool announced = false;
        dev_t device = 0;
        ino_t inode = 0;
        long fileSystem = 0;
        // While rescanned: the videos seen in the last round, so that one renamed between two
        // rounds is followed as a move rather than taken for a removal and a new film.
        std::unordered_map<std::string, FileIdentity> seen{};
    };
    struct Watch {
        std::string folder;  // with a trailing "/"
        std::size_t root = 0;
    };
    using MoveStart = ChangeQueue::MoveStart;

    LibraryWatcher& owner;
    LibraryScanner importer;
    VideoPatterns patterns;  // the settings' as the watch started (a change restarts it)
    bool skipExtras = true;  // likewise
    int inotifyFd = -1;
    int mountsFd = -1;
    std::vector<Root> roots;
    std::unordered_map<int, Watch> watches;
    std::map<std::string, int> watchOf;  // folder (with "/") -> watch descriptor
    ChangeQueue changes;
    std::stop_token stop;  // a stop ends a slice after the file it is on
    int addedCount = 0, updatedCount = 0, movedCount = 0, removedCount = 0;  // this round

    State(LibraryWatcher& watcher, int fd)
        : owner(watcher),
          importer(watcher.store_, watcher.shown_, {}, watcher.makeThumbnail_),
          patterns(watcher.options_.rules.patterns),
          skipExtras(watcher.options_.rules.skipExtras),
          inotifyFd(fd),
          changes({watcher.options_.settleTime, watcher.options_.removalDelay,
                   watcher.options_.sidecarDelay}) {
        importer.SetProbeAfterImport(false);
        importer.SetArrival(FilmArrival::kWatched);
        mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        DrainMounts();
    }
    ~State() {
        if (mountsFd >= 0) ::close(mountsFd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // A video or a disc's entry file: one whose coming and going may make or end a film.
    bool IsVideo(std::string_view path) const { return IsFilmFileName(path, patterns); }
    // The film a file stands for, as a rescan would store it (a disc's entry, a first part;
    // none for a file left out).
    std::optional<std::string> FilmOf(std::string_view path) const;

    const WatchOptions& Options() const { return owner.options_; }
    VideoDatabase& Store() { return owner.store_; }
    ShownFilms& Shown() { return owner.shown_; }
    WatchListener* Listener() { return owner.listener_; }

    // --- Setting up ------------------------------------------------------------------------

    void AddRoots();

    void SetUpRoot(std::size_t index);

    // Rescans the folder every few minutes from now on, said once in the bar text.
    void FallBack(std::size_t index, bool watchLimit);

    // Watches `folder` and every folder below it. Videos already there go to `found`. False
    // when the system's watch limit is reached. As in the folder walk, an excluded name leaves
    // out only a library folder itself (AddRoots), not a folder inside one, so the watcher and a
    // reload store the same films.
    bool AddTree(std::size_t root, const std::string& folder, std::vector<std::string>* found);

    // Forgets the watches of `folder` and below; with `unwatch` the kernel's too.
    void RemoveWatchesBelow(const std::string& folder, bool unwatch);

    // A folder moved within the library: its watches carry the new names.
    void RenameWatches(const std::string& from, const std::string& to, std::size_t root);

    std::optional<std::size_t> RootOf(std::string_view path) const;

    // --- Events ----------------------------------------------------------------------------

    // Reads what inotify has; false when reading failed for good.
    bool ReadEvents();

    void OnEvent(const inotify_event& event);

    void Touched(const std::string& path, const Watch& watch);

    void Deleted(const std::string& path, std::size_t root);

    // A folder appeared (made, or moved in from outside): watched, and its videos imported.
    void NewFolder(std::size_t root, const std::string& folder);

    void Moved(const MoveStart& from, const std::string& to, bool isFolder, std::size_t root);

    // A move whose other half never came: the file or folder left the library.
    void MovedOut(const MoveStart& from);

    std::vector<std::string> StoredBelow(const std::string& folder);

    void LoseRoot(std::size_t index);

    // --- Library changes -------------------------------------------------------------------

    // The row of `from` follows its file to `to`, with its cached NFO and thumbnail.
    bool MoveFilm(const std::string& from, const std::string& to);
    // Moves the films of `missing` that reappear among `appeared` under another name (same size
    // and modification time as in the last round), taking both out of the lists.
    void FollowRenames(Root& root, const std::unordered_set<std::string>& present,
                       std::vector<std::string>& missing, std::vector<std::string>& appeared);

    // Another part of the film whose part `path` is gone, when one is left.
    std::optional<std::string> NextPart(const std::string& path) const;

    void RemoveFilm(const std::string& path);

    // Remakes the thumbnail when the poster beside the video is newer than it.
    bool RefreshThumbnail(const Sidecars& film);

    // The stored film takes in a changed NFO or poster. `sidecarWritten`: one of its side
    // files was written (else a rescan looks at every film, most of them unchanged).
    void RefreshFilm(const std::string& path, bool sidecarWritten);

    // Sidecars changed in `folder`: the stored videos they belong to follow them. A name that
    // starts with a video's name is that video's; any other (poster.jpg) is every video's.
    void RefreshFolder(const std::string& folder, const std::set<std::string>& names);

    // A look at the whole folder, for a file system inotify cannot serve (and after events
    // were lost): new videos are imported once settled, stored ones follow their NFO and
    // poster, and those surely gone are removed.
    void Rescan(std::size_t index);

    // --- Rounds ----------------------------------------------------------------------------

    // Does what is due; returns true when more is due at once (the slice was used up).
    bool DoDue();

    void ImportIfSettled(const std::string& path, Clock::time_point now);

    // Library folders due for a look: one gone is looked for, one rescanned is rescanned.
    void CheckDueRoots(Clock::time_point now);

    // When poll() should wake next; -1 for never (only events can bring work).
    int Timeout() const;

    // Finishes a round: the bar text says what changed; new videos get their technical data.
    void Report();

    // The mount table changed: a library folder mounted, unmounted or replaced is set up anew
    // and rescanned.
    void MountsChanged();

    // Reading the mount table to its end re-arms its poll().
    void DrainMounts();
};

}  // namespace cineshelf
