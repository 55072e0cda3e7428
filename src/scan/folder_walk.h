#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "scan/library_rules.h"

namespace cineshelf {

// Every film below `folder`, at any depth, in the order the file system lists them, each
// subfolder's films where the subfolder stands: the video files, except that
// - a disc's folder ("BDMV" with "index.bdmv", "VIDEO_TS" or a folder with "VIDEO_TS.IFO")
//   is one film under its entry file, and nothing else inside it is one;
// - of the parts of one film in one folder ("CD1", "part2"…, same name and extension) only
//   the first stands for the film;
// - while the rules skip extras ("忽略样片花絮"), trash folders, samples and extras are left out
//   (left_out.h).
// Links are followed, but no folder is entered twice, so a link cycle ends; folders that
// cannot be read are skipped. A missing folder gives an empty list. Paths are the folder
// (blanks and control characters trimmed, with a trailing "/") followed by the names, byte
// for byte.
std::vector<std::string> FindVideoFiles(std::string_view folder, const LibraryRules& rules,
                                        std::stop_token stop = {});

// The film one file stands for, by itself (a file dropped, a file the watcher saw): the
// disc's entry file for a file inside a disc's "BDMV" or "VIDEO_TS" folder (none when the
// entry file is missing), the file itself for a disc's entry file or a video; none else.
std::optional<std::string> FilmFileFor(std::string_view path, const VideoPatterns& patterns);

// The film a file below the library folder `root` stands for, as FindVideoFiles(root) lists
// it: FilmFileFor, except that a file left out (while `skipExtras`) stands for none and a
// part stands for its film's first part.
std::optional<std::string> FilmInLibrary(std::string_view root, std::string_view path,
                                         const VideoPatterns& patterns, bool skipExtras);

// Whether the file is a video or a disc's entry file: one that may be a film's own file.
bool IsFilmFileName(std::string_view path, const VideoPatterns& patterns);

}  // namespace cineshelf
