#include "scan/library_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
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

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/film_layout.h"
#include "metadata/sidecars.h"
#include "scan/folder_walk.h"
#include "scan/library_scanner.h"
#include "scan/purge.h"

namespace cineshelf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                         IN_ONLYDIR;
// Files imported, removed or refreshed per round before the events are read again, so that a
// burst keeps the queue drained and a stop is heard within one slice.
constexpr int kSliceSize = 32;
// A library folder that is gone is looked for again this often (until it is back).
constexpr auto kLostFolderCheck = std::chrono::seconds(5);
// An IN_MOVED_FROM without its IN_MOVED_TO after this long moved out of the library.
constexpr auto kMoveWait = std::chrono::milliseconds(500);
// mtime and the events come from different clocks: this much earlier still counts as settled.
constexpr auto kClockSlack = std::chrono::milliseconds(50);
constexpr std::string_view kWatchFailedText = "媒体库监视出错: ";

// File systems whose changes inotify does not see (made on another machine or by a FUSE
// daemon's own logic).
bool IsRemoteFileSystem(long type) {
    constexpr long kCifs = static_cast<long>(0xFF534D42);
    constexpr long kSmb2 = static_cast<long>(0xFE534D42);
    constexpr long kFuse = 0x65735546;
    constexpr long kCeph = 0x00C36400;
    constexpr long kAfs = 0x5346414F;
    constexpr long kNinePee = 0x01021997;
    switch (type) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case kCifs:
        case kSmb2:
        case kFuse:
        case kCeph:
        case kAfs:
        case kNinePee:
        case CODA_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

std::string TrimFolder(std::string_view folder) {
    while (!folder.empty() && IsBlankOrControl(folder.front())) folder.remove_prefix(1);
    while (!folder.empty() && IsBlankOrControl(folder.back())) folder.remove_suffix(1);
    return std::string(folder);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view FileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Stem(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The files beside a video that the library reads: its NFO and its posters.
bool IsSidecarName(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const std::string_view extension : {".nfo", ".jpg", ".jpeg", ".png"}) {
        if (lower.size() > extension.size() && lower.ends_with(extension)) return true;
    }
    return false;
}

bool IsSurelyMissing(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool IsFolder(const std::string& path, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names in `folder` (without "." and ".."), with whether each is a folder.
std::vector<std::pair<std::string, bool>> ListFolder(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(std::string(name), IsFolder(folder + std::string(name), entry->d_type));
    }
    return names;
}

std::chrono::system_clock::time_point ModificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Passes every call on to the window's view, but never lists a film twice on the wall (a
// listing may have shown it between the store and the append).
class AppendOnceView : public LibraryView {
  public:
    explicit AppendOnceView(LibraryView& target) : target_(target) {}
    void AppendItem(int group, const WallItem& data) override {
        target_.AppendItemOnce(group, data);
    }
    int Count(int group) override { return target_.Count(group); }
    void DeleteAllItems(int group) override { target_.DeleteAllItems(group); }
    void ExpandGroup(int group, bool expand) override { target_.ExpandGroup(group, expand); }
    void SelectItem(int group, int index) override { target_.SelectItem(group, index); }
    void SetBarText(const std::string& text) override { target_.SetBarText(text); }
    // The user may be looking elsewhere on the wall: a film arriving does not scroll it.
    void ScrollToEndAndRedraw() override { target_.Redraw(); }
    void Redraw() override { target_.Redraw(); }
    void ClearDetailPanel() override { target_.ClearDetailPanel(); }
    void ShowNotice(const std::string& text, const std::string& caption) override {
        target_.ShowNotice(text, caption);
    }
    void UpdateItemTexts(const std::string& path, const std::string& title,
                         const std::string& date) override {
        target_.UpdateItemTexts(path, title, date);
    }

  private:
    LibraryView& target_;
};

}  // namespace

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

// Everything the watcher's thread owns.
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
        Clock::time_point nextCheck{};
        Clock::time_point lastDelete{};
    };
    struct Watch {
        std::string folder;  // with a trailing "/"
        std::size_t root = 0;
    };
    struct PendingImport {
        Clock::time_point due{};
        bool polled = false;  // no events: the size must also hold between two looks
        off_t size = -1;
    };
    struct MoveStart {
        std::string path;
        bool folder = false;
        Clock::time_point at{};
    };

    LibraryWatcher& owner;
    AppendOnceView appendView;
    LibraryScanner importer;
    VideoPatterns patterns;  // the settings' as the watch started (a change restarts it)
    bool skipExtras = true;  // likewise
    int inotifyFd = -1;
    int mountsFd = -1;
    std::vector<Root> roots;
    std::unordered_map<int, Watch> watches;
    std::map<std::string, int> watchOf;  // folder (with "/") -> watch descriptor
    std::unordered_map<std::string, PendingImport> imports;
    std::unordered_map<std::string, std::size_t> removals;  // path -> root
    std::map<std::string, std::pair<Clock::time_point, std::set<std::string>>> sidecars;
    std::unordered_map<std::uint32_t, MoveStart> moves;
    std::stop_token stop;  // a stop ends a slice after the file it is on
    bool overflowed = false;
    int addedCount = 0, updatedCount = 0, movedCount = 0, removedCount = 0;  // this round

    State(LibraryWatcher& watcher, int fd)
        : owner(watcher),
          appendView(watcher.view_),
          importer(watcher.store_, appendView, {}, watcher.makeThumbnail_),
          patterns(VideoPatterns::FromSettings()),
          skipExtras(SkipsExtras(GetSettings())),
          inotifyFd(fd) {
        importer.SetProbeAfterImport(false);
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
    std::optional<std::string> FilmOf(std::string_view path) const {
        const auto root = RootOf(path);
        return FilmInLibrary(root ? std::string_view(roots[*root].prefix) : std::string_view{},
                             path, patterns, skipExtras);
    }

    const WatchOptions& Options() const { return owner.options_; }
    VideoDatabase& Store() { return owner.store_; }
    LibraryView& View() { return owner.view_; }
    WatchListener* Listener() { return owner.listener_; }

    // --- Setting up ------------------------------------------------------------------------

    void AddRoots() {
        std::vector<std::string> folders = Options().folders;
        if (folders.empty()) folders = GetSettings().libraryFolders;
        std::set<std::string> seen;
        for (const auto& entry : folders) {
            Root root;
            root.folder = TrimFolder(entry);
            if (root.folder.empty() || IsExcludedFolder(root.folder)) continue;
            root.prefix = root.folder;
            if (root.prefix.back() != '/') root.prefix += '/';
            if (!seen.insert(root.prefix).second) continue;
            roots.push_back(std::move(root));
        }
        for (std::size_t index = 0; index < roots.size(); ++index) SetUpRoot(index);
    }

    void SetUpRoot(std::size_t index) {
        Root& root = roots[index];
        struct stat info {};
        struct statfs system {};
        // An empty folder is watched too (a new library); only the removals ask whether it
        // can be reached, for an empty mount point looks the same.
        if (::stat(root.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            ::statfs(root.folder.c_str(), &system) != 0) {
            root.lost = true;
            root.nextCheck = Clock::now() + kLostFolderCheck;
            return;
        }
        root.lost = false;
        root.device = info.st_dev;
        root.inode = info.st_ino;
        root.fileSystem = static_cast<long>(system.f_type);
        if (Options().forceRescan || IsRemoteFileSystem(root.fileSystem)) {
            FallBack(index, false);
            return;
        }
        root.rescanned = false;
        if (!AddTree(index, root.prefix, nullptr)) FallBack(index, true);
    }

    // Rescans the folder every few minutes from now on, said once in the bar text.
    void FallBack(std::size_t index, bool watchLimit) {
        RemoveWatchesBelow(roots[index].prefix, true);
        Root& root = roots[index];
        root.rescanned = true;
        root.watchLimit = watchLimit;
        root.nextCheck = Clock::now() + Options().rescanInterval;
        if (!root.announced) {
            root.announced = true;
            View().SetBarText(WatchFallbackText(root.folder, watchLimit, Options().rescanInterval));
        }
    }

    // Watches `folder` and every folder below it. Videos already there go to `found`. False
    // when the system's watch limit is reached. As in the folder walk, an excluded name leaves
    // out only a library folder itself (AddRoots), not a folder inside one, so the watcher and a
    // reload store the same films.
    bool AddTree(std::size_t root, const std::string& folder, std::vector<std::string>* found) {
        if (stop.stop_requested()) return true;  // closing while the watches are set up
        const int wd = ::inotify_add_watch(inotifyFd, folder.c_str(), kWatchedEvents);
        if (wd < 0) return errno != ENOSPC;     // a folder that vanished or cannot be read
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

    // Forgets the watches of `folder` and below; with `unwatch` the kernel's too.
    void RemoveWatchesBelow(const std::string& folder, bool unwatch) {
        for (auto it = watchOf.lower_bound(folder);
             it != watchOf.end() && it->first.starts_with(folder);) {
            if (unwatch) ::inotify_rm_watch(inotifyFd, it->second);
            watches.erase(it->second);
            it = watchOf.erase(it);
        }
    }

    // A folder moved within the library: its watches carry the new names.
    void RenameWatches(const std::string& from, const std::string& to, std::size_t root) {
        std::vector<std::pair<std::string, int>> moved;
        for (auto it = watchOf.lower_bound(from);
             it != watchOf.end() && it->first.starts_with(from);) {
            moved.emplace_back(to + it->first.substr(from.size()), it->second);
            it = watchOf.erase(it);
        }
        for (const auto& [folder, wd] : moved) {
            watchOf[folder] = wd;
            watches[wd] = {folder, root};
        }
    }

    std::optional<std::size_t> RootOf(std::string_view path) const {
        for (std::size_t index = 0; index < roots.size(); ++index) {
            if (path.starts_with(roots[index].prefix)) return index;
        }
        return std::nullopt;
    }

    // --- Events ----------------------------------------------------------------------------

    // Reads what inotify has; false when reading failed for good.
    bool ReadEvents() {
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
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void OnEvent(const inotify_event& event) {
        const auto now = Clock::now();
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            overflowed = true;
            return;
        }
        const auto found = watches.find(event.wd);
        if (found == watches.end()) return;
        const Watch watch = found->second;
        const bool isRoot = watch.folder == roots[watch.root].prefix;
        if ((event.mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
            if (isRoot) LoseRoot(watch.root);
            if ((event.mask & IN_IGNORED) != 0) {
                watches.erase(event.wd);
                watchOf.erase(watch.folder);
            }
            return;
        }
        if (event.len == 0) return;
        const std::string path = watch.folder + event.name;
        const bool isFolder = (event.mask & IN_ISDIR) != 0;
        if ((event.mask & IN_MOVED_FROM) != 0) {
            moves[event.cookie] = {path, isFolder, now};
        } else if ((event.mask & IN_MOVED_TO) != 0) {
            const auto start = moves.find(event.cookie);
            if (start != moves.end()) {
                const MoveStart from = start->second;
                moves.erase(start);
                Moved(from, path, isFolder, watch.root);
            } else if (isFolder) {
                NewFolder(watch.root, path + "/");
            } else {
                Touched(path, watch, now);
            }
        } else if ((event.mask & IN_CREATE) != 0) {
            if (isFolder) {
                NewFolder(watch.root, path + "/");
            } else {
                Touched(path, watch, now);
            }
        } else if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0) {
            if (!isFolder) Touched(path, watch, now);
        } else if ((event.mask & IN_DELETE) != 0 && !isFolder) {
            Deleted(path, watch.root, now);
        }
    }

    void Touched(const std::string& path, const Watch& watch, Clock::time_point now) {
        if (IsVideo(path) || (patterns.Matches(path) && IsInsideDiscFolder(path))) {
            if (auto film = FilmOf(path)) imports[*film] = {now + Options().settleTime, false, -1};
        } else if (IsSidecarName(FileName(path))) {
            auto& [due, names] = sidecars[watch.folder];
            due = now + Options().sidecarDelay;
            names.insert(std::string(FileName(path)));
        }
    }

    void Deleted(const std::string& path, std::size_t root, Clock::time_point now) {
        imports.erase(path);
        if (!IsVideo(path)) return;
        removals[path] = root;
        roots[root].lastDelete = now;
    }

    // A folder appeared (made, or moved in from outside): watched, and its videos imported.
    void NewFolder(std::size_t root, const std::string& folder) {
        std::vector<std::string> found;
        if (!AddTree(root, folder, &found)) {
            FallBack(root, true);
            return;
        }
        const auto due = Clock::now() + Options().settleTime;
        for (const auto& path : found) {
            if (auto film = FilmOf(path)) imports[std::move(*film)] = {due, false, -1};
        }
    }

    void Moved(const MoveStart& from, const std::string& to, bool isFolder, std::size_t root) {
        if (!isFolder) {
            const auto pending = imports.find(from.path);
            std::optional<PendingImport> settling;
            if (pending != imports.end()) {
                settling = pending->second;
                imports.erase(pending);
            }
            if (IsVideo(from.path) && IsVideo(to) && MoveFilm(from.path, to)) {
                // Moved with its row; a write it was settling from goes on under the new name.
                if (settling) imports[to] = *settling;
            } else if (IsVideo(to)) {
                // Still being copied, or arriving under a video's name: it settles as a new one.
                if (auto film = FilmOf(to)) {
                    imports[*film] = settling.value_or(
                        PendingImport{Clock::now() + Options().settleTime, false, -1});
                }
            } else if (IsVideo(from.path)) {
                Deleted(from.path, RootOf(from.path).value_or(root), Clock::now());
            }
            // An NFO or poster saved as a new file renamed over the old one.
            if (!IsVideo(to) && IsSidecarName(FileName(to))) {
                Touched(to, {to.substr(0, to.rfind('/') + 1), root}, Clock::now());
            }
            return;
        }
        const std::string oldFolder = from.path + "/";
        const std::string newFolder = to + "/";
        RenameWatches(oldFolder, newFolder, root);
        if (!watchOf.contains(newFolder)) NewFolder(root, newFolder);  // it was not watched
        std::vector<std::pair<std::string, PendingImport>> settling;
        for (auto it = imports.begin(); it != imports.end();) {
            if (it->first.starts_with(oldFolder)) {
                settling.emplace_back(newFolder + it->first.substr(oldFolder.size()), it->second);
                it = imports.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [path, pending] : settling) imports[path] = pending;
        for (const auto& path : StoredBelow(oldFolder)) {
            MoveFilm(path, newFolder + path.substr(oldFolder.size()));
        }
    }

    // A move whose other half never came: the file or folder left the library.
    void MovedOut(const MoveStart& from) {
        const auto root = RootOf(from.path);
        if (!root) return;
        const auto now = Clock::now();
        if (!from.folder) {
            Deleted(from.path, *root, now);
            return;
        }
        const std::string folder = from.path + "/";
        RemoveWatchesBelow(folder, true);
        for (auto it = imports.begin(); it != imports.end();) {
            it = it->first.starts_with(folder) ? imports.erase(it) : std::next(it);
        }
        for (const auto& path : StoredBelow(folder)) Deleted(path, *root, now);
    }

    std::vector<std::string> StoredBelow(const std::string& folder) {
        std::vector<std::string> below;
        for (auto& path : Store().Search({}).paths) {
            if (path.starts_with(folder)) below.push_back(std::move(path));
        }
        return below;
    }

    void LoseRoot(std::size_t index) {
        Root& root = roots[index];
        if (root.lost) return;
        root.lost = true;
        root.nextCheck = Clock::now() + kLostFolderCheck;
        RemoveWatchesBelow(root.prefix, true);
    }

    // --- Library changes -------------------------------------------------------------------

    // The row of `from` follows its file to `to`, with its cached NFO and thumbnail.
    bool MoveFilm(const std::string& from, const std::string& to) {
        if (!Store().HasItem(from)) return false;
        if (Store().HasItem(to)) {
            // Moved over another stored film: that one is gone, the moved one keeps its row.
            Store().ForgetItem(to);
            View().RemoveItemsOf(to);
        }
        Store().UpdateItem(from, "Path", to);
        // The cached copies follow the film; any the new path had (a film that was there
        // before) describe another file.
        const auto thumbnail = ThumbnailCachePath(to);
        std::error_code ignored;
        std::filesystem::remove(thumbnail, ignored);
        std::filesystem::remove(NfoCachePath(to), ignored);
        std::filesystem::rename(ThumbnailCachePath(from), thumbnail, ignored);
        std::filesystem::rename(NfoCachePath(from), NfoCachePath(to), ignored);
        const bool haveThumbnail = std::filesystem::is_regular_file(thumbnail, ignored);
        View().MoveItemsOf(from, to, haveThumbnail ? thumbnail.string() : std::string());
        ++movedCount;
        if (Listener() != nullptr) Listener()->VideoMoved(from, to);
        return true;
    }

    // Another part of the film whose part `path` is gone, when one is left.
    std::optional<std::string> NextPart(const std::string& path) const {
        if (!FilmOf(path)) return std::nullopt;  // left out, or no film at all
        for (const auto& part : FilmPartsOf(path)) {
            if (part.native() != path && !IsSurelyMissing(part.native())) return part.native();
        }
        return std::nullopt;
    }

    void RemoveFilm(const std::string& path) {
        if (!Store().HasItem(path)) return;
        // The row first: when the store refuses, the thumbnail is still there for it.
        Store().ForgetItem(path);
        ::unlink(ThumbnailCachePath(path).c_str());
        View().RemoveItemsOf(path);
        ++removedCount;
        if (Listener() != nullptr) Listener()->VideoRemoved(path);
    }

    // Remakes the thumbnail when the poster beside the video is newer than it.
    bool RefreshThumbnail(const Sidecars& film) {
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

    // The stored film takes in a changed NFO or poster. `sidecarWritten`: one of its side
    // files was written (else a rescan looks at every film, most of them unchanged).
    void RefreshFilm(const std::string& path, bool sidecarWritten) {
        bool changed = false;
        if (const auto followed = FollowChangedNfo(Store(), path)) {
            View().UpdateItemTexts(path, followed->title, followed->date);
            changed = true;
        }
        const Sidecars film = LookupSidecars(path);
        if (RefreshThumbnail(film)) changed = true;
        // The detail panel shows the whole NFO (plot, genres): a written NFO is shown anew even
        // when the library's part of it stayed.
        std::error_code ignored;
        if (changed || sidecarWritten) {
            View().RefreshItemsOf(path, std::filesystem::is_regular_file(film.thumbnail, ignored)
                                            ? film.thumbnail
                                            : "");
        }
        if (changed) {
            ++updatedCount;
            if (Listener() != nullptr) Listener()->VideoUpdated(path);
        }
    }

    // Sidecars changed in `folder`: the stored videos they belong to follow them. A name that
    // starts with a video's name is that video's; any other (poster.jpg) is every video's.
    void RefreshFolder(const std::string& folder, const std::set<std::string>& names) {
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
        std::vector<std::string> stems;
        for (const auto& video : videos) stems.push_back(AsciiLower(Stem(video)));
        for (std::size_t i = 0; i < videos.size(); ++i) {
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

    // A look at the whole folder, for a file system inotify cannot serve (and after events
    // were lost): new videos are imported once settled, stored ones follow their NFO and
    // poster, and those surely gone are removed.
    void Rescan(std::size_t index) {
        ++owner.rescans_;
        const Root& root = roots[index];
        std::unordered_set<std::string> present;
        const auto now = Clock::now();
        for (auto& path : FindVideoFiles(root.folder)) {
            if (Store().HasItem(path)) {
                RefreshFilm(path, false);
            } else if (!imports.contains(path)) {
                imports[path] = {now, root.rescanned, -1};
            }
            present.insert(std::move(path));
        }
        for (const auto& path : StoredBelow(root.prefix)) {
            if (!present.contains(path) && IsSurelyMissing(path)) removals[path] = index;
        }
    }

    // --- Rounds ----------------------------------------------------------------------------

    // Does what is due; returns true when more is due at once (the slice was used up).
    bool DoDue() {
        const auto now = Clock::now();
        int budget = kSliceSize;

        for (auto it = moves.begin(); it != moves.end();) {
            if (now - it->second.at >= kMoveWait) {
                const MoveStart from = it->second;
                it = moves.erase(it);
                MovedOut(from);
            } else {
                ++it;
            }
        }

        if (overflowed) {
            overflowed = false;
            for (std::size_t index = 0; index < roots.size(); ++index) {
                if (!roots[index].rescanned && !roots[index].lost) Rescan(index);
            }
        }
        for (std::size_t index = 0; index < roots.size(); ++index) {
            Root& root = roots[index];
            if ((!root.lost && !root.rescanned) || now < root.nextCheck) continue;
            if (root.lost) {
                SetUpRoot(index);
                if (!root.lost) Rescan(index);
            } else {
                root.nextCheck = now + Options().rescanInterval;
                Rescan(index);
            }
        }

        std::vector<std::string> due;
        for (const auto& [path, pending] : imports) {
            if (pending.due <= now) due.push_back(path);
        }
        std::sort(due.begin(), due.end());  // a burst arrives on the wall in name order
        for (const auto& path : due) {
            if (budget <= 0 || stop.stop_requested()) break;
            --budget;
            ImportIfSettled(path, now);
        }

        for (auto it = sidecars.begin(); it != sidecars.end() && budget > 0;) {
            if (it->second.first <= now) {
                const auto folder = it->first;
                const auto names = std::move(it->second.second);
                it = sidecars.erase(it);
                RefreshFolder(folder, names);
                --budget;
            } else {
                ++it;
            }
        }

        for (auto it = removals.begin(); it != removals.end() && budget > 0;) {
            const std::size_t index = it->second;
            if (now < roots[index].lastDelete + Options().removalDelay) {
                ++it;
                continue;
            }
            const std::string path = it->first;
            it = removals.erase(it);
            --budget;
            // Back again (replaced), or its library folder gone or unmounted: nothing to remove.
            if (!IsSurelyMissing(path) || !IsLibraryFolderReachable(roots[index].folder)) {
                continue;
            }
            // A film's first part gone while others stay: the next part stands for it now.
            if (const auto next = NextPart(path)) {
                if (!Store().HasItem(*next)) MoveFilm(path, *next);
                continue;
            }
            RemoveFilm(path);
        }
        return budget <= 0;
    }

    void ImportIfSettled(const std::string& path, Clock::time_point now) {
        auto& pending = imports[path];
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            imports.erase(path);
            return;
        }
        const auto written = ModificationTime(info);
        const auto quiet = std::chrono::system_clock::now() - written;
        const bool sizeHeld = !pending.polled || pending.size == info.st_size;
        if (quiet + kClockSlack < Options().settleTime || !sizeHeld) {
            // Still being written: looked at again once it could have settled.
            pending.size = info.st_size;
            const auto left = Options().settleTime - std::chrono::duration_cast<Clock::duration>(
                                                         std::max(quiet, decltype(quiet){}));
            pending.due = now + std::max<Clock::duration>(left, Options().settleTime / 4);
            return;
        }
        imports.erase(path);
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

    // When poll() should wake next; -1 for never (only events can bring work).
    int Timeout() const {
        std::optional<Clock::time_point> next;
        const auto consider = [&next](Clock::time_point at) {
            if (!next || at < *next) next = at;
        };
        for (const auto& [path, pending] : imports) consider(pending.due);
        for (const auto& [folder, entry] : sidecars) consider(entry.first);
        for (const auto& [path, root] : removals) {
            consider(roots[root].lastDelete + Options().removalDelay);
        }
        for (const auto& [cookie, start] : moves) consider(start.at + kMoveWait);
        for (const auto& root : roots) {
            if (root.lost || root.rescanned) consider(root.nextCheck);
        }
        if (overflowed) return 0;
        if (!next) return -1;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        return static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000));
    }

    // Finishes a round: the bar text says what changed; new videos get their technical data.
    void Report() {
        if (addedCount + updatedCount + movedCount + removedCount == 0) return;
        View().SetBarText(WatchSummaryText(addedCount, updatedCount, movedCount, removedCount));
        if (addedCount > 0 && owner.imported_) owner.imported_();
        addedCount = updatedCount = movedCount = removedCount = 0;
    }

    // The mount table changed: a library folder mounted, unmounted or replaced is set up anew
    // and rescanned.
    void MountsChanged() {
        DrainMounts();
        for (std::size_t index = 0; index < roots.size(); ++index) {
            Root& root = roots[index];
            struct stat info {};
            struct statfs system {};
            const bool same = !root.lost && ::stat(root.folder.c_str(), &info) == 0 &&
                              ::statfs(root.folder.c_str(), &system) == 0 &&
                              info.st_dev == root.device && info.st_ino == root.inode &&
                              static_cast<long>(system.f_type) == root.fileSystem;
            if (same) continue;
            RemoveWatchesBelow(root.prefix, true);
            root.lost = false;
            SetUpRoot(index);
            if (!root.lost) Rescan(index);
        }
    }

    // Reading the mount table to its end re-arms its poll().
    void DrainMounts() {
        if (mountsFd < 0) return;
        char buffer[8192];
        ::lseek(mountsFd, 0, SEEK_SET);
        while (::read(mountsFd, buffer, sizeof buffer) > 0) {
        }
    }
};

LibraryWatcher::LibraryWatcher(VideoDatabase& store, LibraryView& view,
                               ThumbnailMaker makeThumbnail, WatchOptions options)
    : store_(store),
      view_(view),
      makeThumbnail_(std::move(makeThumbnail)),
      options_(std::move(options)) {}

LibraryWatcher::~LibraryWatcher() { Stop(); }

bool LibraryWatcher::Start() {
    if (thread_.joinable()) return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return false;
    ready_ = false;
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    return true;
}

void LibraryWatcher::Stop() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    thread_ = {};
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
            pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {fd, POLLIN, 0}, {state.mountsFd, POLLPRI, 0}};
            const int timeout = state.Timeout();
            if (::poll(fds, 3, timeout) < 0 && errno != EINTR) break;
            if (stop.stop_requested()) break;
            try {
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
                view_.SetBarText(std::string(kWatchFailedText) + e.what());
            }
        }
    } catch (const std::exception& e) {
        view_.SetBarText(std::string(kWatchFailedText) + e.what());
    }
    ready_ = true;
    if (fd >= 0) ::close(fd);
}

}  // namespace cineshelf
