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
std::vector<std::string> UnreachableLibraryFolders(const std::vector<std::string>& libraryFolders) {
    std::vector<std::string> folders;
    for (const auto& entry : libraryFolders) {
        const auto folder = TrimFolder(entry);
        if (!folder.empty() && !IsLibraryFolderReachable(folder)) {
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

bool IsLibraryFolderReachable(std::string_view folder) {
    const std::string path(folder);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            return true;
        }
    }
    return false;  // an empty mount point looks like this
}

PurgeResult PurgeMissingVideos(VideoDatabase& store, ShownFilms& shown, LibraryListing& listing,
                               const std::vector<std::string>& libraryFolders) {
    shown.Empty(kLibraryGroup);
    shown.Empty(kSearchGroup);
    shown.ClearCurrent();
    PurgeResult result;
    try {
        const auto unreachable = UnreachableLibraryFolders(libraryFolders);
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
