#include "scan/purge.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>

#include "metadata/cache_paths.h"
#include "scan/file_system.h"
#include "scan/library_scanner.h"

namespace cineshelf {
namespace {

constexpr std::string_view kPurgeFailedText = "删除失效数据未完成: ";

// The names of a path after lexical normalisation, without the empty name a trailing "/"
// leaves.
std::vector<std::filesystem::path> Names(std::string_view text) {
    std::vector<std::filesystem::path> names;
    for (const auto& name : std::filesystem::path(text).lexically_normal()) {
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

// The library folders that cannot be looked into now.
std::vector<std::string> UnreachableLibraryFolders(VideoDatabase& store,
                                                   const std::vector<std::string>& libraryFolders) {
    std::vector<std::string> folders;
    for (const auto& entry : libraryFolders) {
        const auto folder = TrimFolder(entry);
        RememberLibraryFolderDevice(store, folder, false);
        if (!folder.empty() && !IsLibraryFolderReachable(store, folder)) {
            folders.emplace_back(folder);
        }
    }
    return folders;
}

}  // namespace

std::string KeptForUnreachableFolderText(int count) {
    return "有" + std::to_string(count) + "部影片所在的媒体库文件夹无法访问,已保留";
}

bool IsBelowFolder(std::string_view path, std::string_view folder) {
    if (path.empty() || folder.empty()) {
        return false;
    }
    const auto file = Names(path);
    const auto root = Names(folder);
    return file.size() > root.size() && std::equal(root.begin(), root.end(), file.begin());
}

namespace {

enum class FolderLook { kUnreadable, kEmpty, kFilled };

// Whether `path` is a readable folder, and whether it holds anything; its stat in `info`.
FolderLook LookIntoFolder(const std::string& path, struct stat& info) {
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return FolderLook::kUnreadable;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        return FolderLook::kUnreadable;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            return FolderLook::kFilled;
        }
    }
    return FolderLook::kEmpty;
}

// A folder on another device than the one holding it has a file system mounted on it.
bool IsMountedOn(const std::string& path, const struct stat& info) {
    struct stat parent {};
    return ::stat((std::filesystem::path(path) / "..").c_str(), &parent) == 0 &&
           (parent.st_dev != info.st_dev || parent.st_ino == info.st_ino);
}

}  // namespace

bool IsLibraryFolderReachable(std::string_view folder, std::optional<std::uint64_t> storedDevice) {
    const std::string path(folder);
    struct stat info {};
    const FolderLook look = LookIntoFolder(path, info);
    if (look == FolderLook::kUnreadable) {
        return false;
    }
    if (storedDevice) {
        // The bare mount point, or another disk in its place.
        return static_cast<std::uint64_t>(info.st_dev) == *storedDevice;
    }
    // Nothing remembered: an empty folder is taken for a bare mount point unless a file system
    // is mounted on it.
    return look == FolderLook::kFilled || IsMountedOn(path, info);
}

bool IsLibraryFolderReachable(VideoDatabase& store, std::string_view folder) {
    return IsLibraryFolderReachable(folder, store.FolderDevice(TrimFolder(folder)));
}

void RememberLibraryFolderDevice(VideoDatabase& store, std::string_view folder, bool always) {
    const std::string path(TrimFolder(folder));
    struct stat info {};
    if (path.empty() || LookIntoFolder(path, info) != FolderLook::kFilled) {
        return;
    }
    try {
        if (always || !store.FolderDevice(path)) {
            store.RememberFolderDevice(path, static_cast<std::uint64_t>(info.st_dev));
        }
    } catch (const std::exception&) {
        // A store that cannot be written only keeps the cautious reading of an empty folder.
    }
}

PurgeResult PurgeMissingVideos(VideoDatabase& store, ShownFilms& shown, LibraryListing& listing,
                               const std::vector<std::string>& libraryFolders) {
    shown.Empty(kLibraryGroup);
    shown.Empty(kSearchGroup);
    shown.ClearCurrent();
    PurgeResult result;
    try {
        const auto unreachable = UnreachableLibraryFolders(store, libraryFolders);
        for (const auto& path : store.Search({}).paths) {
            if (path.empty() || !IsSurelyMissing(path)) {
                continue;
            }
            const bool folderGone =
                std::any_of(unreachable.begin(), unreachable.end(),
                            [&](const std::string& folder) { return IsBelowFolder(path, folder); });
            if (folderGone) {
                ++result.kept;
                continue;
            }
            // The row first: when the store refuses, the thumbnail is still there for it.
            store.ForgetItem(path);
            ::unlink(ThumbnailCachePath(path).c_str());
            ++result.removed;
        }
        // Removals the user made of files that are gone now need not be remembered either.
        for (const auto& removed : store.RemovedItems()) {
            const bool folderGone = std::any_of(
                unreachable.begin(), unreachable.end(),
                [&](const std::string& folder) { return IsBelowFolder(removed.Path, folder); });
            if (!removed.Path.empty() && IsSurelyMissing(removed.Path) && !folderGone) {
                store.ForgetItem(removed.Path);
            }
        }
    } catch (const std::exception& e) {
        result.error = e.what();
    }

    // The wall was emptied above: it is refilled whatever happened.
    const auto start = std::chrono::steady_clock::now();
    try {
        listing.ListLibrary({}, ListingMode::kSearch);
    } catch (const std::exception& e) {
        if (result.error.empty()) {
            result.error = e.what();
        }
    }
    if (result.kept > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        shown.SetStatus(
            ListingStatusText(shown.Count(kLibraryGroup), static_cast<unsigned>(elapsed)) +
            KeptForUnreachableFolderText(result.kept));
    }
    if (!result.error.empty()) {
        shown.Notify(std::string(kPurgeFailedText) + result.error, std::string(kNoticeCaption));
    }
    return result;
}

}  // namespace cineshelf
