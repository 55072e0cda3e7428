#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

struct Settings;

// The video file patterns of the settings ("*.mkv;*.mp4;*"): each entry loses its first
// character and is compared with a file's extension (from its last dot, dot included),
// both upper-cased (ASCII letters only). "*" alone, or an empty entry, accepts names
// without a dot.
class VideoPatterns {
  public:
    explicit VideoPatterns(std::string_view patternList);

    bool Matches(std::string_view path) const;

  private:
    std::vector<std::string> extensions_;  // upper-cased, first character dropped
};

// What the settings say about the library's folders, read once and handed to the import, the
// clean-up and the watcher: which folders, which files are videos, which folders are left
// out. Made from the settings by From(); a default value holds the settings' defaults with no
// library folder.
struct LibraryRules {
    static LibraryRules From(const Settings& settings);

    // Whether the last component of `path` (empty after a trailing "/") is one of the
    // excluded folder names, compared upper-cased (ASCII letters only).
    bool IsExcludedFolder(std::string_view path) const;

    std::vector<std::string> folders;  // the library folders, as the settings name them
    VideoPatterns patterns = DefaultPatterns();
    std::vector<std::string> excludedFolders;  // "不包含", upper-cased
    bool skipExtras = true;                    // samples, extras and trash are left out

  private:
    static VideoPatterns DefaultPatterns();
};

}  // namespace cineshelf
