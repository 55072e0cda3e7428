#include "scan/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "library/ascii_case.h"
#include "library/split_text.h"
#include "metadata/film_layout.h"
#include "scan/file_system.h"
#include "scan/left_out.h"

namespace cineshelf {
namespace {

// A folder's entries as the walk first reads them.
struct Entry {
    std::string name;
    bool folder = false;
};

// The entry file of the disc held in `folder` (with its trailing "/"): its "index.bdmv" when
// the folder is a "BDMV", its "VIDEO_TS.IFO" (in any letter case) when it holds one.
std::optional<std::string> DiscEntryAmong(const std::string& folder,
                                          const std::vector<Entry>& entries) {
    for (const auto& entry : entries) {
        if (!entry.folder && DiscEntryKind(folder + entry.name) != DiscKind::kNone) {
            return folder + entry.name;
        }
    }
    return std::nullopt;
}

bool IsDiscFolderName(std::string_view name) {
    return EqualsIgnoringAsciiCase(name, kBluRayFolderName) ||
           EqualsIgnoringAsciiCase(name, kDvdFolderName);
}

// The entry file of a disc in `folder` (with its trailing "/"), read from the disk.
std::optional<std::string> DiscEntryIn(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return std::nullopt;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string entryPath = folder + entry->d_name;
        if (DiscEntryKind(entryPath) != DiscKind::kNone) return entryPath;
    }
    return std::nullopt;
}

class Walker {
  public:
    Walker(const VideoPatterns& patterns, bool skipExtras, std::stop_token stop)
        : patterns_(patterns), skipExtras_(skipExtras), stop_(std::move(stop)) {}

    void Walk(const std::string& folder, std::vector<std::string>& out) {
        std::vector<Entry> entries;
        if (!Read(folder, entries)) return;
        // A disc's folder (or a DVD copied loose into a film's folder) is one film, kept
        // under its entry file; nothing else in it is a film of its own.
        if (auto entry = DiscEntryAmong(folder, entries)) {
            out.push_back(std::move(*entry));
            return;
        }
        const auto firstParts = FirstParts(folder, entries);
        for (const auto& entry : entries) {
            if (stop_.stop_requested()) return;
            std::string path = folder + entry.name;
            if (entry.folder) {
                if (skipExtras_ && IsLeftOutFolderName(entry.name)) continue;
                path += '/';
                if (IsDiscFolderName(entry.name)) {
                    // A disc's folder without its entry file holds no film.
                    std::vector<Entry> inside;
                    if (!Read(path, inside)) continue;
                    if (auto found = DiscEntryAmong(path, inside)) out.push_back(std::move(*found));
                    continue;
                }
                Walk(path, out);
            } else if (IsKept(path, entry.name) &&
                       (!PartKeyOf(entry.name) || firstParts.contains(entry.name))) {
                out.push_back(std::move(path));
            }
        }
    }

  private:
    bool IsKept(const std::string& path, std::string_view name) const {
        return patterns_.Matches(path) && !(skipExtras_ && IsLeftOutFileName(name));
    }

    // Reads a folder once (no folder is entered twice, so a link cycle ends).
    bool Read(const std::string& folder, std::vector<Entry>& entries) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return false;
        }
        if (!visited_.emplace(info.st_dev, info.st_ino).second) {
            return false;  // reached again through a link
        }
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) {
            return false;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            if (stop_.stop_requested()) return false;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            entries.push_back({std::string(name), IsFolder(folder + entry->d_name, entry->d_type)});
        }
        return true;
    }

    // The files that stand for their films' parts: of the kept files of one name in this
    // folder, the one with the lowest part number (the smaller name for a tie).
    std::set<std::string> FirstParts(const std::string& folder,
                                     const std::vector<Entry>& entries) const {
        std::map<std::string, std::pair<int, std::string>> first;
        for (const auto& entry : entries) {
            if (entry.folder || !IsKept(folder + entry.name, entry.name)) continue;
            const auto key = PartKeyOf(entry.name);
            if (!key) continue;
            auto [slot, inserted] = first.try_emplace(key->key, key->number, entry.name);
            if (!inserted && std::pair(key->number, entry.name) < slot->second) {
                slot->second = {key->number, entry.name};
            }
        }
        std::set<std::string> names;
        for (auto& [key, part] : first) names.insert(std::move(part.second));
        return names;
    }

    const VideoPatterns& patterns_;
    bool skipExtras_;
    std::stop_token stop_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

std::vector<std::string> FindVideoFiles(std::string_view folder, const LibraryRules& rules,
                                        std::stop_token stop) {
    folder = TrimFolder(folder);
    std::vector<std::string> files;
    if (folder.empty()) {
        return files;
    }
    std::string root(folder);
    if (root.back() != '/') root += '/';
    Walker(rules.patterns, rules.skipExtras, std::move(stop)).Walk(root, files);
    return files;
}

std::optional<std::string> FilmFileFor(std::string_view path, const VideoPatterns& patterns) {
    if (DiscEntryKind(path) != DiscKind::kNone) return std::string(path);
    if (!IsInsideDiscFolder(path)) {
        // A DVD copied loose into the film's folder: its VOBs go with its VIDEO_TS.IFO.
        const std::string extension = AsciiUpper(FileExtension(path));
        if (extension == ".VOB" || extension == ".IFO" || extension == ".BUP") {
            if (auto entry = DiscEntryIn(std::string(path.substr(0, path.rfind('/') + 1)))) {
                return entry;
            }
        }
        return patterns.Matches(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    // The outermost disc folder above the file holds the entry.
    for (std::size_t from = 0; from < path.size();) {
        const auto slash = path.find('/', from);
        if (slash == std::string_view::npos) break;
        if (IsDiscFolderName(path.substr(from, slash - from))) {
            return DiscEntryIn(std::string(path.substr(0, slash + 1)));
        }
        from = slash + 1;
    }
    return std::nullopt;
}

std::optional<std::string> FilmInLibrary(std::string_view root, std::string_view path,
                                         const VideoPatterns& patterns, bool skipExtras) {
    if (skipExtras && IsLeftOutBelow(root, path)) return std::nullopt;
    auto film = FilmFileFor(path, patterns);
    if (film && PartKeyOf(std::filesystem::path(*film).filename().native())) {
        *film = FilmPartsOf(*film).front().native();
    }
    return film;
}

bool IsFilmFileName(std::string_view path, const VideoPatterns& patterns) {
    return patterns.Matches(path) || DiscEntryKind(path) != DiscKind::kNone;
}

}  // namespace cineshelf
