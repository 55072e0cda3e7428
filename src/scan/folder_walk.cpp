#include "scan/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

#include "library/settings.h"
#include "library/split_text.h"

namespace cineshelf {
namespace {

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (auto& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string_view Extension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Walker {
  public:
    Walker(const VideoPatterns& patterns, std::stop_token stop)
        : patterns_(patterns), stop_(std::move(stop)) {}

    void Walk(const std::string& folder, std::vector<std::string>& out) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return;
        }
        if (!visited_.emplace(info.st_dev, info.st_ino).second) {
            return;  // reached again through a link
        }
        std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
        if (!dir) {
            return;
        }
        while (const dirent* entry = ::readdir(dir.get())) {
            if (stop_.stop_requested()) {
                return;
            }
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            std::string path = folder + std::string(name);
            if (IsFolder(path, entry->d_type)) {
                path += '/';
                Walk(path, out);
            } else if (patterns_.Matches(path)) {
                out.push_back(std::move(path));
            }
        }
    }

  private:
    static bool IsFolder(const std::string& path, unsigned char type) {
        if (type == DT_DIR) return true;
        if (type != DT_LNK && type != DT_UNKNOWN) return false;
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    const VideoPatterns& patterns_;
    std::stop_token stop_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

VideoPatterns::VideoPatterns(std::string_view patternList) {
    for (const auto& entry : SplitText(patternList, ";")) {
        extensions_.push_back(
            AsciiUpper(entry.empty() ? entry : std::string_view(entry).substr(1)));
    }
}

VideoPatterns VideoPatterns::FromSettings() { return VideoPatterns(GetSettings().videoPatterns); }

bool VideoPatterns::Matches(std::string_view path) const {
    const std::string extension = AsciiUpper(Extension(path));
    for (const auto& candidate : extensions_) {
        if (candidate == extension) return true;
    }
    return false;
}

std::vector<std::string> FindVideoFiles(std::string_view folder, std::stop_token stop) {
    while (!folder.empty() && IsBlankOrControl(folder.front())) folder.remove_prefix(1);
    while (!folder.empty() && IsBlankOrControl(folder.back())) folder.remove_suffix(1);
    std::vector<std::string> files;
    if (folder.empty()) {
        return files;
    }
    std::string root(folder);
    if (root.back() != '/') root += '/';
    const auto patterns = VideoPatterns::FromSettings();
    Walker(patterns, std::move(stop)).Walk(root, files);
    return files;
}

bool IsVideoFile(std::string_view path) { return VideoPatterns::FromSettings().Matches(path); }

bool IsExcludedFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string last =
        AsciiUpper(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (const auto& name : SplitText(GetSettings().excludedFolders, ";")) {
        if (AsciiUpper(name) == last) return true;
    }
    return false;
}

}  // namespace cineshelf
