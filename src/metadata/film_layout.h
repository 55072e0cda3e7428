#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// A disc copied to a folder, as media centres read it: a Blu-ray ("BDMV/index.bdmv" with its
// streams in "BDMV/STREAM") or a DVD ("VIDEO_TS/VIDEO_TS.IFO" with its VOBs). The library
// keeps such a film under its entry file, and names it after the folder that holds the disc.
enum class DiscKind { kNone, kBluRay, kDvd };

// Entry files and disc folder names, compared without regard to letter case.
inline constexpr std::string_view kBluRayFolderName = "BDMV";
inline constexpr std::string_view kBluRayEntryName = "index.bdmv";
inline constexpr std::string_view kDvdFolderName = "VIDEO_TS";
inline constexpr std::string_view kDvdEntryName = "VIDEO_TS.IFO";
// The NFO a film folder holds for the film in it, and the ones the discs keep beside their
// entry files (read, never written: nothing is written inside a disc's folders).
inline constexpr std::string_view kFolderNfoName = "movie.nfo";
inline constexpr std::string_view kBluRayNfoName = "index.nfo";
inline constexpr std::string_view kDvdNfoName = "VIDEO_TS.nfo";

// Whether `path` names a disc's entry file: "index.bdmv" in a folder "BDMV", or
// "VIDEO_TS.IFO" (in "VIDEO_TS", or loose in the film's folder). By name only.
DiscKind DiscEntryKind(std::string_view path);

// Whether some folder of `path` (its last component excluded) is a disc's own folder
// ("BDMV", "VIDEO_TS"): such a file belongs to a disc and is no film by itself.
bool IsInsideDiscFolder(std::string_view path);

// One part of a film cut into several files: "Kill.Bill.Vol.1.2003.CD1" is part 1 of
// "Kill.Bill.Vol.1.2003". The marker (cd, dvd, disc, disk, part, pt; any letter case) ends the
// name, with or without a separator (" ", ".", "_", "-") before its number, and is not the
// end of a longer word ("Apart1" is no part).
struct PartName {
    std::string base;  // the name without the marker and the separators before it
    int number = 0;    // 1 … 999
};
std::optional<PartName> SplitPartName(std::string_view stem);

// Where a film's side files lie and the name they carry, as media centres read them.
struct FilmLayout {
    std::filesystem::path folder;      // the folder of the NFO and poster
    std::string base;                  // their name: "<base>.nfo", "<base>-poster.jpg"
    std::string fileStem;              // the video's own stem ("Movie.CD1", "index")
    DiscKind disc = DiscKind::kNone;   // the film is a disc folder
    std::filesystem::path discFolder;  // BDMV or VIDEO_TS: where the disc's own NFO lies
    int part = 0;                      // the part's number, 0 for a film in one file
};

// The layout of the film stored under `video`: a disc's entry file gives the folder holding
// the disc and its name; a part gives its folder and the name without the marker; any other
// video its own folder and stem.
FilmLayout FilmLayoutOf(const std::filesystem::path& video);

// The folder FilmLayoutOf gives, as a view into `video` (no allocation): the listing asks it
// for every film.
std::string_view SideFileFolder(std::string_view video);

// The key under which the parts of one film in one folder come together: the part's base and
// extension, ASCII letters lower-cased; nothing for a file name that is no part.
struct PartKey {
    std::string key;
    int number = 0;
};
std::optional<PartKey> PartKeyOf(std::string_view fileName);

// The files of the film stored under `video`, in part order: its parts in its folder (same
// name, same extension) for a part, else the video alone. Reads the folder.
std::vector<std::filesystem::path> FilmPartsOf(const std::filesystem::path& video);

// What a player is handed to play the film stored under `video`: the folder holding the disc
// for a disc's entry file, else the video itself.
std::filesystem::path PlayablePath(const std::filesystem::path& video);

}  // namespace cineshelf
