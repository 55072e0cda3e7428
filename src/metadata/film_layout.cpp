#include "metadata/film_layout.h"

#include "library/ascii_case.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace cineshelf {
namespace {

bool IsPartSeparator(char c) { return c == ' ' || c == '.' || c == '_' || c == '-'; }

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

std::string Lowered(std::string_view text) { return AsciiLower(text); }

// The last component of a path and the folder before it ("" when there is none).
struct LastTwo {
    std::string_view parentFolder;  // the path up to the last "/" (exclusive)
    std::string_view parentName;    // the name of that folder
    std::string_view name;          // the last component
};

LastTwo SplitLastTwo(std::string_view path) {
    LastTwo parts;
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        parts.name = path;
        return parts;
    }
    parts.name = path.substr(slash + 1);
    parts.parentFolder = path.substr(0, slash);
    const auto before = parts.parentFolder.rfind('/');
    parts.parentName = before == std::string_view::npos ? parts.parentFolder
                                                        : parts.parentFolder.substr(before + 1);
    return parts;
}

// "/a/b" of "/a/b/c"; "/" for "/c"; "" without a slash.
std::string_view FolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

DiscKind DiscEntryKind(std::string_view path) {
    const LastTwo parts = SplitLastTwo(path);
    if (EqualsIgnoringAsciiCase(parts.name, kBluRayEntryName) &&
        EqualsIgnoringAsciiCase(parts.parentName, kBluRayFolderName)) {
        return DiscKind::kBluRay;
    }
    if (EqualsIgnoringAsciiCase(parts.name, kDvdEntryName)) return DiscKind::kDvd;
    return DiscKind::kNone;
}

bool IsInsideDiscFolder(std::string_view path) {
    std::string_view folders = FolderOf(path);
    while (!folders.empty()) {
        const auto slash = folders.rfind('/');
        const std::string_view name =
            slash == std::string_view::npos ? folders : folders.substr(slash + 1);
        if (EqualsIgnoringAsciiCase(name, kBluRayFolderName) ||
            EqualsIgnoringAsciiCase(name, kDvdFolderName)) {
            return true;
        }
        if (slash == std::string_view::npos || slash == 0) break;
        folders = folders.substr(0, slash);
    }
    return false;
}

std::optional<PartName> SplitPartName(std::string_view stem) {
    // The number at the end.
    std::size_t end = stem.size();
    std::size_t digits = end;
    while (digits > 0 && IsAsciiDigit(stem[digits - 1])) --digits;
    if (digits == end || end - digits > 3) return std::nullopt;
    const std::string_view numberText = stem.substr(digits);
    int number = 0;
    for (const char c : numberText) number = number * 10 + (c - '0');
    if (number == 0) return std::nullopt;
    // Separators between the marker and its number ("CD 1", "part.2").
    std::size_t markerEnd = digits;
    while (markerEnd > 0 && IsPartSeparator(stem[markerEnd - 1])) --markerEnd;
    // The marker, the longer words first ("disc" before "cd" is no matter, "part" before "pt").
    static constexpr std::array<std::string_view, 6> kMarkers = {"part", "disc", "disk",
                                                                 "dvd",  "cd",   "pt"};
    const std::string_view head = stem.substr(0, markerEnd);
    for (const std::string_view marker : kMarkers) {
        if (!EndsWithIgnoringCase(head, marker)) continue;
        const std::size_t markerStart = head.size() - marker.size();
        // "Apart1", "Script 2": the end of a longer word.
        if (markerStart > 0 && IsAsciiLetter(head[markerStart - 1])) return std::nullopt;
        std::size_t baseEnd = markerStart;
        while (baseEnd > 0 && IsPartSeparator(stem[baseEnd - 1])) --baseEnd;
        if (baseEnd == 0) return std::nullopt;  // "CD1.avi": a part of no name
        return PartName{std::string(stem.substr(0, baseEnd)), number};
    }
    return std::nullopt;
}

std::optional<PartKey> PartKeyOf(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    const std::string_view stem =
        dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
    auto part = SplitPartName(stem);
    if (!part) return std::nullopt;
    return PartKey{Lowered(part->base) + '\n' + Lowered(extension), part->number};
}

FilmLayout FilmLayoutOf(const std::filesystem::path& video) {
    FilmLayout layout;
    layout.fileStem = video.stem().native();
    layout.folder = video.parent_path();
    layout.base = layout.fileStem;
    layout.disc = DiscEntryKind(video.native());
    if (layout.disc != DiscKind::kNone) {
        layout.discFolder = layout.folder;
        const bool inDiscFolder =
            layout.disc == DiscKind::kBluRay ||
            EqualsIgnoringAsciiCase(layout.folder.filename().native(), kDvdFolderName);
        if (inDiscFolder) layout.folder = layout.folder.parent_path();
        if (const auto name = layout.folder.filename().native(); !name.empty()) layout.base = name;
        return layout;
    }
    if (auto part = SplitPartName(layout.fileStem)) {
        layout.base = std::move(part->base);
        layout.part = part->number;
    }
    return layout;
}

std::string_view SideFileFolder(std::string_view video) {
    const DiscKind disc = DiscEntryKind(video);
    std::string_view folder = FolderOf(video);
    if (disc == DiscKind::kBluRay ||
        (disc == DiscKind::kDvd &&
         EqualsIgnoringAsciiCase(SplitLastTwo(folder).name, kDvdFolderName))) {
        folder = FolderOf(folder);
    }
    return folder;
}

std::vector<std::filesystem::path> FilmPartsOf(const std::filesystem::path& video) {
    const auto key = PartKeyOf(video.filename().native());
    if (!key) return {video};
    std::vector<std::pair<int, std::filesystem::path>> parts;
    std::error_code error;
    for (std::filesystem::directory_iterator it(video.parent_path(), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const auto other = PartKeyOf(it->path().filename().native());
        if (other && other->key == key->key) parts.emplace_back(other->number, it->path());
    }
    if (std::none_of(parts.begin(), parts.end(),
                     [&](const auto& part) { return part.second == video; })) {
        parts.emplace_back(key->number, video);  // gone meanwhile: still the film's own file
    }
    std::sort(parts.begin(), parts.end());
    std::vector<std::filesystem::path> files;
    for (auto& [number, path] : parts) files.push_back(std::move(path));
    return files;
}

std::filesystem::path PlayablePath(const std::filesystem::path& video) {
    if (DiscEntryKind(video.native()) == DiscKind::kNone) return video;
    return FilmLayoutOf(video).folder;
}

}  // namespace cineshelf
