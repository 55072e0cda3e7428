/*
 * Sets up and keeps up the library folders the watcher follows. AddRoots builds the roots list
 * once, and SetUpRoot decides for each root whether it is lost, rescanned on a timer through
 * FallBack, or watched with one inotify watch per folder through AddTree. watchOf maps a folder
 * path (ending in "/") to its descriptor and watches maps back; RemoveWatchesBelow and
 * RenameWatches edit both together. MountsChanged reruns SetUpRoot for any root whose device,
 * inode or file system type changed, then rescans it.
 */
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "scan/purge.h"
#include "scan/watch_state.h"

// The folders the watcher watches: the library folders set up, watched with inotify or
// rescanned when they cannot be, followed through moves, losses and mount changes.
namespace cineshelf {

void LibraryWatcher::State::AddRoots() {
    std::vector<std::string> folders = Options().folders;
    if (folders.empty()) folders = Options().rules.folders;
    std::set<std::string> seen;
    for (const auto& entry : folders) {
        Root root;
        root.folder = std::string(TrimFolder(entry));
        if (root.folder.empty() || Options().rules.IsExcludedFolder(root.folder)) continue;
        root.prefix = root.folder;
        if (root.prefix.back() != '/') root.prefix += '/';
        // Duplicates are found by prefix, so "/films" and "/films/" give one root, and the first
        // spelling is the one kept.
        if (!seen.insert(root.prefix).second) continue;
        roots.push_back(std::move(root));
    }
    for (std::size_t index = 0; index < roots.size(); ++index) SetUpRoot(index);
}

void LibraryWatcher::State::SetUpRoot(std::size_t index) {
    Root& root = roots[index];
    struct stat info {};
    struct statfs system {};
    // An empty folder is watched too (a new library); only the removals ask whether it
    // can be reached, for an empty mount point looks the same.
    if (::stat(root.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::statfs(root.folder.c_str(), &system) != 0) {
        // A missing path, a non-folder or a failed statfs all mark the root lost and hand it to
        // the change queue to be looked for again; no watch is set.
        root.lost = true;
        changes.RootLost(index);
        return;
    }
    root.lost = false;
    RememberLibraryFolderDevice(Store(), root.folder, false);
    // The device, inode and file system type recorded here are what MountsChanged compares against
    // to notice an unmount or a replacement.
    root.device = info.st_dev;
    root.inode = info.st_ino;
    root.fileSystem = static_cast<long>(system.f_type);
    if (Options().forceRescan || IsRemoteFileSystem(root.fileSystem)) {
        FallBack(index, false);
        return;
    }
    root.rescanned = false;
    root.seen.clear();
    changes.RootWatched(index);
    // AddTree returns false only on the system's watch limit (ENOSPC), so the fallback is
    // announced as a watch-limit case; FallBack removes the watches set before the failure.
    if (!AddTree(index, root.prefix, nullptr)) FallBack(index, true);
}

void LibraryWatcher::State::FallBack(std::size_t index, bool watchLimit) {
    RemoveWatchesBelow(roots[index].prefix, true);
    Root& root = roots[index];
    root.rescanned = true;
    root.watchLimit = watchLimit;
    // What is there now, so that a video renamed before the first round is followed too.
    root.seen.clear();
    for (auto& path : FindVideoFiles(root.folder, Options().rules, stop)) {
        if (const auto identity = IdentityOf(path)) root.seen.emplace(std::move(path), *identity);
    }
    changes.RescanRootAfter(index, Options().rescanInterval);
    if (!root.announced) {
        root.announced = true;
        Shown().SetStatus(WatchFallbackText(root.folder, watchLimit, Options().rescanInterval));
    }
}

bool LibraryWatcher::State::AddTree(std::size_t root, const std::string& folder,
                                    std::vector<std::string>* found) {
    // Returning true here keeps a stop from being taken for the watch limit and sending the root
    // into FallBack.
    if (stop.stop_requested()) return true;  // closing while the watches are set up
    const int wd = ::inotify_add_watch(inotifyFd, folder.c_str(), kWatchedEvents);
    if (wd < 0) return errno != ENOSPC;     // a folder that vanished or cannot be read
    // inotify hands back the same descriptor for a folder already watched, so a folder reached a
    // second time, through a link, is not walked again.
    if (watches.contains(wd)) return true;  // the same folder reached through a link
    watches[wd] = {folder, root};
    watchOf[folder] = wd;
    for (const auto& [name, isFolder] : ListFolder(folder)) {
        const std::string path = folder + name;
        if (isFolder) {
            if (!AddTree(root, path + "/", found)) return false;
        } else if (found != nullptr && IsVideo(path)) {
            found->push_back(path);
        }
    }
    return true;
}

void LibraryWatcher::State::RemoveWatchesBelow(const std::string& folder, bool unwatch) {
    // watchOf is sorted, so every folder starting with `folder` follows lower_bound without a gap;
    // the trailing "/" keeps "/films/a/" from taking "/films/ab/".
    for (auto it = watchOf.lower_bound(folder);
         it != watchOf.end() && it->first.starts_with(folder);) {
        if (unwatch) ::inotify_rm_watch(inotifyFd, it->second);
        watches.erase(it->second);
        it = watchOf.erase(it);
    }
}

void LibraryWatcher::State::RenameWatches(const std::string& from, const std::string& to,
                                          std::size_t root) {
    std::vector<std::pair<std::string, int>> moved;
    for (auto it = watchOf.lower_bound(from); it != watchOf.end() && it->first.starts_with(from);) {
        // Entries are collected before reinsertion because the new names could sort back into the
        // range being walked. Descriptors stay, as inotify follows the folder, not its name: with
        // `from` "/films/old/", "/films/old/x/" becomes "/films/new/x/".
        moved.emplace_back(to + it->first.substr(from.size()), it->second);
        it = watchOf.erase(it);
    }
    for (const auto& [folder, wd] : moved) {
        watchOf[folder] = wd;
        watches[wd] = {folder, root};
    }
}

std::optional<std::size_t> LibraryWatcher::State::RootOf(std::string_view path) const {
    for (std::size_t index = 0; index < roots.size(); ++index) {
        // When one library folder lies inside another, the first matching root in list order wins.
        if (path.starts_with(roots[index].prefix)) return index;
    }
    return std::nullopt;
}

void LibraryWatcher::State::LoseRoot(std::size_t index) {
    Root& root = roots[index];
    if (root.lost) return;
    root.lost = true;
    changes.RootLost(index);
    RemoveWatchesBelow(root.prefix, true);
}

void LibraryWatcher::State::MountsChanged() {
    DrainMounts();
    for (std::size_t index = 0; index < roots.size(); ++index) {
        Root& root = roots[index];
        struct stat info {};
        struct statfs system {};
        // A root counts as unchanged only when it was not lost and its device, inode and file
        // system type all match what SetUpRoot recorded; any difference means an unmount, a new
        // mount or a replacement.
        const bool same = !root.lost && ::stat(root.folder.c_str(), &info) == 0 &&
                          ::statfs(root.folder.c_str(), &system) == 0 &&
                          info.st_dev == root.device && info.st_ino == root.inode &&
                          static_cast<long>(system.f_type) == root.fileSystem;
        if (same) continue;
        RemoveWatchesBelow(root.prefix, true);
        root.lost = false;
        SetUpRoot(index);
        // Rescanned only when found again, to catch up on what changed while it was away or
        // replaced.
        if (!root.lost) Rescan(index);
    }
}

void LibraryWatcher::State::DrainMounts() {
    if (mountsFd < 0) return;
    char buffer[8192];
    ::lseek(mountsFd, 0, SEEK_SET);
    while (::read(mountsFd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace cineshelf
