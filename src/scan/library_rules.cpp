#include "scan/library_rules.h"

#include "library/ascii_case.h"
#include "library/settings.h"
#include "library/split_text.h"
#include "scan/file_system.h"

namespace cineshelf {

VideoPatterns::VideoPatterns(std::string_view patternList) {
    for (const auto& entry : SplitText(patternList, ";")) {
        extensions_.push_back(
            AsciiUpper(entry.empty() ? entry : std::string_view(entry).substr(1)));
    }
}

bool VideoPatterns::Matches(std::string_view path) const {
    const std::string extension = AsciiUpper(FileExtension(path));
    for (const auto& candidate : extensions_) {
        if (candidate == extension) return true;
    }
    return false;
}

VideoPatterns LibraryRules::DefaultPatterns() { return VideoPatterns(kDefaultVideoPatterns); }

LibraryRules LibraryRules::From(const Settings& settings) {
    LibraryRules rules;
    rules.folders = settings.libraryFolders;
    rules.patterns = VideoPatterns(settings.videoPatterns);
    for (const auto& name : SplitText(settings.excludedFolders, ";")) {
        rules.excludedFolders.push_back(AsciiUpper(name));
    }
    rules.skipExtras = SkipsExtras(settings);
    return rules;
}

bool LibraryRules::IsExcludedFolder(std::string_view path) const {
    const auto slash = path.rfind('/');
    const std::string last =
        AsciiUpper(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (const auto& name : excludedFolders) {
        if (name == last) return true;
    }
    return false;
}

}  // namespace cineshelf
