/*
 * Keeps the video store and the shown films in step with the library folders from one background
 * thread. Run polls a wake eventfd, the inotify descriptor and the mounts descriptor. ReadEvents
 * and OnEvent turn each raw event into a pending change in `changes`, and moves are paired by
 * cookie. DoDue then works off the changes that have come due in slices of at most kSliceSize:
 * imports, sidecar refreshes, removals and root rescans. Every film-level change goes through
 * MoveFilm, RemoveFilm, RefreshFilm or the importer, and each of these bumps a round counter that
 * Report turns into one status line.
 */
#include "scan/library_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "metadata/cache_paths.h"
#include "metadata/film_layout.h"
#include "metadata/sidecars.h"
#include "scan/folder_walk.h"
#include "scan/library_scanner.h"
#include "scan/purge.h"
#include "scan/watch_state.h"

namespace cineshelf {
namespace {

constexpr std::string_view kWatchFailedText = "媒体库监视出错: ";

}  // namespace

// Only non-zero counts appear, joined by commas; for example added=2, removed=1 gives
// "媒体库有变化:新增2部,移除1部". With all four counts zero, only the prefix is returned.
std::string WatchSummaryText(int added, int updated, int moved, int removed) {
    std::string text = "媒体库有变化:";
    bool first = true;
    const auto part = [&](std::string_view word, int count) {
        if (count <= 0) return;
        if (!first) text += ",";
        text += std::string(word) + std::to_string(count) + "部";
        first = false;
    };
    part("新增", added);
    part("更新", updated);
    part("移动", moved);
    part("移除", removed);
    return text;
}

// Whole minutes are written in minutes, anything else in seconds. For example, 180000 ms becomes
// "3分钟" and 90000 ms becomes "90秒". An interval under one second is raised to 1 so the text never
// says every 0 seconds.
std::string WatchFallbackText(std::string_view folder, bool watchLimit,
                              std::chrono::milliseconds interval) {
    const auto seconds =
        std::max<long long>(std::chrono::duration_cast<std::chrono::seconds>(interval).count(), 1);
    const std::string every =
        seconds % 60 == 0 ? std::to_string(seconds / 60) + "分钟" : std::to_string(seconds) + "秒";
    const std::string named = "媒体库文件夹“" + std::string(folder) + "”";
    const std::string rescan = "改为每" + every + "重新扫描一次";
    return watchLimit ? "系统的文件监视数量已达上限," + named + rescan
                      : named + "位于网络或 FUSE 文件系统,无法即时监视," + rescan;
}

// A path outside every root is still judged, against an empty prefix. An empty result means the
// path belongs to no film, for instance an excluded extra.
std::optional<std::string> LibraryWatcher::State::FilmOf(std::string_view path) const {
    const auto root = RootOf(path);
    return FilmInLibrary(root ? std::string_view(roots[*root].prefix) : std::string_view{}, path,
                         patterns, skipExtras);
}

// Drains the non-blocking descriptor until it would block, then returns true. Any other read error
// returns false, and Run then leaves its loop. EINTR just retries the read.
bool LibraryWatcher::State::ReadEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (length == 0) return true;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            OnEvent(*event);
            // Each record is followed by `len` bytes of its name, padding included, so this steps
            // to the next record in the buffer.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void LibraryWatcher::State::OnEvent(const inotify_event& event) {
    // The kernel dropped events. Only a flag is set here; DoDue rescans each watched root, because
    // no single path can be trusted any more.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changes.EventsLost();
        return;
    }
    const auto found = watches.find(event.wd);
    if (found == watches.end()) return;
    // The Watch is copied because the erase below would otherwise leave the reference dangling.
    const Watch watch = found->second;
    const bool isRoot = watch.folder == roots[watch.root].prefix;
    // The watched folder itself went away or was unmounted. Losing the root is only done for the
    // root folder, and the bookkeeping is dropped only on IN_IGNORED, when the kernel has released
    // the watch descriptor.
    if ((event.mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
        if (isRoot) LoseRoot(watch.root);
        if ((event.mask & IN_IGNORED) != 0) {
            watches.erase(event.wd);
            watchOf.erase(watch.folder);
        }
        return;
    }
    // Events about the watched folder itself carry no name, and none of the cases below apply to
    // them.
    if (event.len == 0) return;
    const std::string path = watch.folder + event.name;
    const bool isFolder = (event.mask & IN_ISDIR) != 0;
    // A rename arrives as a FROM/TO pair with the same cookie. A FROM whose TO never comes is
    // later taken by TakeMovesOut as a move out of the tree.
    if ((event.mask & IN_MOVED_FROM) != 0) {
        changes.MoveStarted(event.cookie, path, isFolder);
    } else if ((event.mask & IN_MOVED_TO) != 0) {
        // A TO without a known FROM came from outside the watched tree, so it is handled like a
        // newly created file or folder.
        if (const auto from = changes.MoveEnded(event.cookie)) {
            Moved(*from, path, isFolder, watch.root);
        } else if (isFolder) {
            NewFolder(watch.root, path + "/");
        } else {
            Touched(path, watch);
        }
    } else if ((event.mask & IN_CREATE) != 0) {
        if (isFolder) {
            NewFolder(watch.root, path + "/");
        } else {
            Touched(path, watch);
        }
    } else if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0) {
        if (!isFolder) Touched(path, watch);
    } else if ((event.mask & IN_DELETE) != 0 && !isFolder) {
        Deleted(path, watch.root);
    }
}

void LibraryWatcher::State::Touched(const std::string& path, const Watch& watch) {
    // Disc content such as a BDMV stream counts as a video write only when it matches the patterns
    // and lies inside a disc folder. Any write re-arms the settle timer of the film's path.
    if (IsVideo(path) || (patterns.Matches(path) && IsInsideDiscFolder(path))) {
        if (auto film = FilmOf(path)) changes.Written(*film);
    } else if (IsSidecarName(FileName(path))) {
        changes.SidecarWritten(watch.folder, std::string(FileName(path)));
    }
}

void LibraryWatcher::State::Deleted(const std::string& path, std::size_t root) {
    if (IsVideo(path)) {
        changes.Deleted(path, root);
    } else {
        // A non-video file, such as disc content, may still be waiting to import under this path,
        // so its pending import is dropped.
        changes.DropImport(path);
    }
}

void LibraryWatcher::State::NewFolder(std::size_t root, const std::string& folder) {
    std::vector<std::string> found;
    // AddTree fills `found` with the files of the new tree. When it fails, the root is handed to
    // FallBack and nothing from this folder is queued.
    if (!AddTree(root, folder, &found)) {
        FallBack(root, true);
        return;
    }
    // All files of a folder that arrived at once share one arrival time, so they settle together.
    const auto arrived = changes.Now();
    for (const auto& path : found) {
        if (auto film = FilmOf(path)) changes.Written(*film, arrived);
    }
}

void LibraryWatcher::State::Moved(const MoveStart& from, const std::string& to, bool isFolder,
                                  std::size_t root) {
    if (!isFolder) {
        // Any pending import is taken off the old name first, so it is never imported under a path
        // that no longer exists.
        const auto settling = changes.TakeImport(from.path);
        // MoveFilm returns false when the old path had no row. In that case the file is treated as
        // a new arrival below.
        if (IsVideo(from.path) && IsVideo(to) && MoveFilm(from.path, to)) {
            // Moved with its row; a write it was settling from goes on under the new name.
            if (settling) changes.PutImport(to, *settling);
        } else if (IsVideo(to)) {
            // Still being copied, or arriving under a video's name: it settles as a new one.
            if (auto film = FilmOf(to)) {
                if (settling) {
                    changes.PutImport(*film, *settling);
                } else {
                    changes.Written(*film);
                }
            }
        } else if (IsVideo(from.path)) {
            // A video renamed to a non-video name counts as deleted. The root is taken from the
            // old path when it lies under a known root.
            Deleted(from.path, RootOf(from.path).value_or(root));
        }
        // An NFO or poster saved as a new file renamed over the old one.
        if (!IsVideo(to) && IsSidecarName(FileName(to))) {
            // The Watch is built on the spot from the folder part of `to`, up to and including its
            // last "/".
            Touched(to, {to.substr(0, to.rfind('/') + 1), root});
        }
        return;
    }
    const std::string oldFolder = from.path + "/";
    const std::string newFolder = to + "/";
    // Watches below the old folder are re-keyed first, so later events from those descriptors
    // build paths under the new name.
    RenameWatches(oldFolder, newFolder, root);
    if (!watchOf.contains(newFolder)) NewFolder(root, newFolder);  // it was not watched
    changes.MoveImportsBelow(oldFolder, newFolder);
    // Stored films are re-pointed one by one, keeping their path below the folder. For example,
    // "/m/old/a.mkv" becomes "/m/new/a.mkv".
    for (const auto& path : StoredBelow(oldFolder)) {
        MoveFilm(path, newFolder + path.substr(oldFolder.size()));
    }
}

// A rename whose other half never arrived: the file or folder left the watched tree, which counts
// as a deletion. Paths outside every root are ignored.
void LibraryWatcher::State::MovedOut(const MoveStart& from) {
    const auto root = RootOf(from.path);
    if (!root) return;
    if (!from.folder) {
        Deleted(from.path, *root);
        return;
    }
    const std::string folder = from.path + "/";
    RemoveWatchesBelow(folder, true);
    changes.DropImportsBelow(folder);
    for (const auto& path : StoredBelow(folder)) Deleted(path, *root);
}

// Scans every stored path on each call. `folder` ends in "/", so "/m/a/" does not match
// "/m/ab/x.mkv".
std::vector<std::string> LibraryWatcher::State::StoredBelow(const std::string& folder) {
    std::vector<std::string> below;
    for (auto& path : Store().Search({}).paths) {
        if (path.starts_with(folder)) below.push_back(std::move(path));
    }
    return below;
}

// Returns false only when `from` has no row. Cache file errors are ignored, so a failed rename
// leaves the film without a cached thumbnail and the placeholder is shown.
bool LibraryWatcher::State::MoveFilm(const std::string& from, const std::string& to) {
    if (!Store().HasItem(from)) return false;
    // Moving onto a stored film removes that film's row and item before the moved row takes its
    // path.
    if (Store().HasItem(to)) {
        // Moved over another stored film: that one is gone, the moved one keeps its row.
        Store().ForgetItem(to);
        Shown().Remove(to);
    }
    Store().UpdateItem(from, FilmColumn::kPath, to);
    // The cached copies follow the film; any the new path had (a film that was there
    // before) describe another file.
    const auto thumbnail = ThumbnailCachePath(to);
    std::error_code ignored;
    std::filesystem::remove(thumbnail, ignored);
    std::filesystem::remove(NfoCachePath(to), ignored);
    std::filesystem::rename(ThumbnailCachePath(from), thumbnail, ignored);
    std::filesystem::rename(NfoCachePath(from), NfoCachePath(to), ignored);
    const bool haveThumbnail = std::filesystem::is_regular_file(thumbnail, ignored);
    Shown().Move(from, to, haveThumbnail ? thumbnail.string() : std::string());
    ++movedCount;
    if (Listener() != nullptr) Listener()->VideoMoved(from, to);
    return true;
}

// Returns another part of the same film that is not surely missing, if any, so that the film can
// live on when its first part is deleted.
std::optional<std::string> LibraryWatcher::State::NextPart(const std::string& path) const {
    if (!FilmOf(path)) return std::nullopt;  // left out, or no film at all
    for (const auto& part : FilmPartsOf(path)) {
        if (part.native() != path && !IsSurelyMissing(part.native())) return part.native();
    }
    return std::nullopt;
}

void LibraryWatcher::State::RemoveFilm(const std::string& path) {
    if (!Store().HasItem(path)) return;
    // The row first: when the store refuses, the thumbnail is still there for it.
    Store().ForgetItem(path);
    ::unlink(ThumbnailCachePath(path).c_str());
    Shown().Remove(path);
    ++removedCount;
    if (Listener() != nullptr) Listener()->VideoRemoved(path);
}

// Rebuilds the thumbnail only when a poster exists and the thumbnail is missing or older than it.
// The thumbnail is built into a ".watch" file and renamed over the target, so readers never see a
// half-written one. It returns true only when that rename succeeded.
bool LibraryWatcher::State::RefreshThumbnail(const Sidecars& film) {
    if (film.poster.empty()) return false;
    struct stat poster {};
    struct stat thumbnail {};
    if (::stat(film.poster.c_str(), &poster) != 0) return false;
    if (::stat(film.thumbnail.c_str(), &thumbnail) == 0 &&
        ModificationTime(thumbnail) >= ModificationTime(poster)) {
        return false;
    }
    const std::filesystem::path target = film.thumbnail;
    const std::filesystem::path fresh = target.string() + ".watch";
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    if (owner.makeThumbnail_(film.poster, fresh) != ThumbnailResult::kMade) {
        std::filesystem::remove(fresh, ignored);
        return false;
    }
    std::filesystem::rename(fresh, target, ignored);
    return !ignored;
}

void LibraryWatcher::State::RefreshFilm(const std::string& path, bool sidecarWritten) {
    bool changed = false;
    // FollowChangedNfo yields new texts only when the NFO changed what the row stores; the wall
    // items then take the new title and date.
    if (const auto followed = FollowChangedNfo(Store(), path)) {
        Shown().Change(path, followed->title, followed->date);
        changed = true;
    }
    const Sidecars film = LookupSidecars(path);
    if (RefreshThumbnail(film)) changed = true;
    // The detail panel shows the whole NFO (plot, genres): a written NFO is shown anew even
    // when the library's part of it stayed.
    std::error_code ignored;
    // Counting the film as updated requires the row or the thumbnail to have actually changed. A
    // mere NFO write only refreshes what is shown.
    if (changed || sidecarWritten) {
        Shown().Refresh(
            path, std::filesystem::is_regular_file(film.thumbnail, ignored) ? film.thumbnail : "");
    }
    if (changed) {
        ++updatedCount;
        if (Listener() != nullptr) Listener()->VideoUpdated(path);
    }
}

// `names` are the sidecar files written in `folder` during one quiet period. The folder's videos
// are listed here so each name can be matched to the films it belongs to.
void LibraryWatcher::State::RefreshFolder(const std::string& folder,
                                          const std::set<std::string>& names) {
    std::vector<std::string> videos;
    for (const auto& [name, isFolder] : ListFolder(folder)) {
        if (!isFolder && IsVideo(folder + name)) videos.push_back(name);
        // A disc's film takes the NFO and poster of the folder holding the disc.
        const std::string lower = AsciiLower(name);
        if (isFolder && (lower == "bdmv" || lower == "video_ts")) {
            if (auto entry = FilmFileFor(folder + name + "/", patterns)) {
                videos.push_back(entry->substr(folder.size()));
            }
        }
    }
    // Stems are matched without case against the sidecar names.
    std::vector<std::string> stems;
    for (const auto& video : videos) stems.push_back(AsciiLower(Stem(video)));
    for (std::size_t i = 0; i < videos.size(); ++i) {
        // A name belongs to a video when it starts with that video's stem. A name matching no
        // stem, such as a folder-wide poster, concerns every video. For example, with "a.mkv" and
        // "b.mkv", {"a.nfo"} refreshes only a, while {"poster.jpg"} refreshes both.
        const bool concerned = std::any_of(names.begin(), names.end(), [&](const auto& name) {
            const std::string lower = AsciiLower(name);
            if (lower.starts_with(stems[i])) return true;
            return std::none_of(stems.begin(), stems.end(),
                                [&](const auto& stem) { return lower.starts_with(stem); });
        });
        const std::string path = folder + videos[i];
        if (concerned && Store().HasItem(path)) RefreshFilm(path, true);
    }
}

// Compares a full walk of the root folder with the stored rows. Stored films found again get their
// sidecars re-read. New files and missing files are queued rather than handled at once, so they
// still go through settling and the removal delay.
void LibraryWatcher::State::Rescan(std::size_t index) {
    ++owner.rescans_;
    Root& root = roots[index];
    std::unordered_set<std::string> present;
    std::vector<std::string> appeared;
    for (auto& path : FindVideoFiles(root.folder, Options().rules)) {
        if (Store().HasItem(path)) {
            RefreshFilm(path, false);
        } else {
            appeared.push_back(path);
        }
        present.insert(std::move(path));
    }
    std::vector<std::string> missing;
    // A stored path is queued for removal only when it is surely missing. A path that only failed
    // to show up in this walk is kept.
    for (auto& path : StoredBelow(root.prefix)) {
        if (!present.contains(path) && IsSurelyMissing(path)) missing.push_back(std::move(path));
    }
    // Only roots kept by rescanning get no rename events, so only for them are renames recovered
    // from file identities.
    if (root.rescanned) FollowRenames(root, present, missing, appeared);
    const auto now = changes.Now();
    for (const auto& path : appeared) changes.Found(path, root.rescanned, now);
    for (const auto& path : missing) changes.Missing(path, index);
}

// Pairs files missing since the last rescan with files newly appeared, by the identity recorded
// for them last time. The pairs that MoveFilm accepts leave both lists, so they are neither
// removed nor imported. On a root's first rescan `root.seen` is empty and nothing pairs.
void LibraryWatcher::State::FollowRenames(Root& root,
                                          const std::unordered_set<std::string>& present,
                                          std::vector<std::string>& missing,
                                          std::vector<std::string>& appeared) {
    std::vector<std::pair<std::string, FileIdentity>> gone;
    for (const auto& path : missing) {
        if (const auto known = root.seen.find(path); known != root.seen.end()) {
            gone.emplace_back(path, known->second);
        }
    }
    std::unordered_map<std::string, FileIdentity> seen;
    for (const auto& path : present) {
        if (const auto identity = IdentityOf(path)) seen.emplace(path, *identity);
    }
    std::vector<std::pair<std::string, FileIdentity>> fresh;
    for (const auto& path : appeared) {
        if (const auto known = seen.find(path); known != seen.end()) fresh.push_back(*known);
    }
    for (const auto& [from, to] : MatchMovedFiles(gone, fresh)) {
        if (!MoveFilm(from, to)) continue;
        std::erase(missing, from);
        std::erase(appeared, to);
    }
    // Identities of this round's files become the reference for the next rescan.
    root.seen = std::move(seen);
}

// Returns true when the slice budget ran out. Run then reports, reads new events and calls again,
// so a burst never starves the inotify queue. Moves out are taken first, so a folder moved away is
// dropped before its files could be imported or refreshed.
bool LibraryWatcher::State::DoDue() {
    const auto now = changes.Now();
    int budget = kSliceSize;

    changes.TakeMovesOut(now, [this](const MoveStart& from) { MovedOut(from); });
    if (changes.TakeEventsLost()) {
        for (std::size_t index = 0; index < roots.size(); ++index) {
            // Roots that are rescanned anyway, or currently lost, are skipped after an overflow.
            if (!roots[index].rescanned && !roots[index].lost) Rescan(index);
        }
    }
    CheckDueRoots(now);

    for (const auto& path : changes.DueImports(now)) {
        if (budget <= 0 || stop.stop_requested()) break;
        --budget;
        ImportIfSettled(path, now);
    }
    budget -= changes.TakeDueSidecars(
        now, budget, [this](const std::string& folder, const std::set<std::string>& names) {
            RefreshFolder(folder, names);
        });
    budget -=
        changes.TakeDueRemovals(now, budget, [this](const std::string& path, std::size_t index) {
            // Back again (replaced), or its library folder gone or unmounted: nothing to remove.
            if (!IsSurelyMissing(path) || !IsLibraryFolderReachable(Store(), roots[index].folder))
                return;
            // A film's first part gone while others stay: the next part stands for it now.
            if (const auto next = NextPart(path)) {
                // When the next part already has a row of its own, nothing is moved or removed.
                if (!Store().HasItem(*next)) MoveFilm(path, *next);
                return;
            }
            RemoveFilm(path);
        });
    return budget <= 0;
}

void LibraryWatcher::State::CheckDueRoots(Clock::time_point now) {
    for (const std::size_t index : changes.DueRootChecks(now)) {
        // A lost root is set up again on each due check. Once that succeeds it is rescanned to
        // catch up on what happened while it was gone. Other roots here are rescan-mode roots,
        // whose next check is scheduled before the rescan.
        if (roots[index].lost) {
            SetUpRoot(index);
            if (!roots[index].lost) Rescan(index);
        } else {
            changes.RescanRootAfter(index, Options().rescanInterval);
            Rescan(index);
        }
    }
}

void LibraryWatcher::State::ImportIfSettled(const std::string& path, Clock::time_point now) {
    struct stat info {};
    // A path that vanished or is no longer a regular file drops its pending import.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        changes.DropImport(path);
        return;
    }
    const auto sinceWritten = std::chrono::system_clock::now() - ModificationTime(info);
    // Settled compares size and time since the last write with earlier checks. A file still being
    // copied stays pending and is checked again later.
    if (!changes.Settled(path, {info.st_size, sinceWritten}, now)) return;
    // A part arriving ahead of one stored: the film's row follows its first part.
    if (const auto film = FilmOf(path); !film || *film != path) return;
    for (const auto& part : FilmPartsOf(path)) {
        if (part.native() != path && Store().HasItem(part.native())) {
            MoveFilm(part.native(), path);
            return;
        }
    }
    if (importer.AddVideo(path, {}, true)) {
        ++addedCount;
        if (Listener() != nullptr) Listener()->VideoAdded(path);
    }
}

// The poll timeout in milliseconds. It is -1 to wait with no limit when nothing is pending, and
// rounded up so poll never wakes just before a change is due. It is capped at one minute.
int LibraryWatcher::State::Timeout() const {
    const auto next = changes.NextDue();
    if (!next) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - changes.Now());
    return static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
}

// Called after each slice. It prints one line for the round's changes, runs the imported hook only
// when videos were added, and then zeroes the counts.
void LibraryWatcher::State::Report() {
    if (addedCount + updatedCount + movedCount + removedCount == 0) return;
    Shown().SetStatus(WatchSummaryText(addedCount, updatedCount, movedCount, removedCount));
    if (addedCount > 0 && owner.imported_) owner.imported_();
    addedCount = updatedCount = movedCount = removedCount = 0;
}

LibraryWatcher::LibraryWatcher(VideoDatabase& store, ShownFilms& shown,
                               ThumbnailMaker makeThumbnail, WatchOptions options)
    : store_(store),
      shown_(shown),
      makeThumbnail_(std::move(makeThumbnail)),
      options_(std::move(options)) {}

LibraryWatcher::~LibraryWatcher() { Stop(); }

// The eventfd exists only to wake poll() from Stop; it is created before the thread so Stop can
// always write to it.
bool LibraryWatcher::Start() {
    if (thread_.Valid()) return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    ready_ = false;
    thread_ = Executor::Shared().Start([this](std::stop_token stop) { Run(stop); });
    return true;
}

void LibraryWatcher::Stop() {
    if (!thread_.Valid()) return;
    // The stop flag is set before the wake, so the thread sees it as soon as poll returns.
    thread_.RequestStop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    thread_ = Job();  // waits
    ::close(wakeFd_);
    wakeFd_ = -1;
}

void LibraryWatcher::Run(std::stop_token stop) {
    // Ctrl-C belongs to the program's main thread (the command line waits for it there).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Setting up thousands of watches must not slow the window drawing its first wall, nor
    // an import: the watcher's thread runs at a lower priority (this thread only, on Linux).
    ::setpriority(PRIO_PROCESS, 0, 5);

    // When inotify_init1 fails, `fd` stays -1. poll() ignores negative descriptors, so the loop
    // then runs on timeouts alone.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        // No inotify at all (the instance limit): every folder is rescanned instead.
        options_.forceRescan = true;
    }
    try {
        State state(*this, fd);
        state.stop = stop;
        state.AddRoots();
        ready_ = true;
        while (!stop.stop_requested()) {
            // The mounts descriptor signals POLLPRI or POLLERR when a file system is mounted or
            // unmounted, which lets lost roots be checked again.
            pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}, {state.mountsFd, POLLPRI, 0}};
            const int timeout = state.Timeout();
            if (::poll(fds, 3, timeout) < 0 && errno != EINTR) break;
            if (stop.stop_requested()) break;
            try {
                // A failed event read ends the watch; Run then closes the inotify descriptor.
                if ((fds[1].revents & POLLIN) != 0 && !state.ReadEvents()) break;
                if ((fds[2].revents & (POLLPRI | POLLERR)) != 0) state.MountsChanged();
                // A burst is worked off in slices, reading the events again between them.
                while (state.DoDue() && !stop.stop_requested()) {
                    state.Report();
                    if (fd >= 0) state.ReadEvents();
                }
                state.Report();
            } catch (const std::exception& e) {
                // The store refused a change (another program holds it): that change is
                // dropped, the watch goes on, and the next rescan or reload offers it again.
                shown_.SetStatus(std::string(kWatchFailedText) + e.what());
            }
        }
    } catch (const std::exception& e) {
        shown_.SetStatus(std::string(kWatchFailedText) + e.what());
    }
    // Set again after a failure too, so a caller waiting on IsReady never waits for a thread that
    // has ended.
    ready_ = true;
    if (fd >= 0) ::close(fd);
}

}  // namespace cineshelf
