#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// The video file patterns of the settings ("*.mkv;*.mp4;*"): each entry loses its first
// character and is compared with a file's extension (from its last dot, dot included),
// both upper-cased (ASCII letters only). "*" alone, or an empty entry, accepts names
// without a dot.
class VideoPatterns {
  public:
    explicit VideoPatterns(std::string_view patternList);
    static VideoPatterns FromSettings();

    bool Matches(std::string_view path) const;

  private:
    std::vector<std::string> extensions_;  // upper-cased, first character dropped
};

// Every video file below `folder`, at any depth, in the order the file system lists them,
// each subfolder's files where the subfolder stands. Links are followed, but no folder is
// entered twice, so a link cycle ends; folders that cannot be read are skipped. A missing
// folder gives an empty list. Paths are the folder (blanks and control characters trimmed,
// with a trailing "/") followed by the names, byte for byte.
std::vector<std::string> FindVideoFiles(std::string_view folder, std::stop_token stop = {});

// Whether the file's extension is one of the video patterns of the current settings.
bool IsVideoFile(std::string_view path);

// Whether the last component of `path` (empty after a trailing "/") is one of the excluded
// folder names of the current settings, compared upper-cased (ASCII letters only).
bool IsExcludedFolder(std::string_view path);

}  // namespace cineshelf
