// The settings file reader and writer on arbitrary file contents. Besides surviving the
// input, the reader and writer must agree: after WriteIniValue the key reads back as written,
// and every other key of the file reads as it did before.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_files.h"
#include "library/ini_file.h"
#include "library/settings.h"

namespace {

using namespace cineshelf;

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The section and key names the file mentions, as a reader of the file would take them.
std::vector<std::pair<std::string, std::string>> NamesIn(std::string_view content) {
    std::vector<std::pair<std::string, std::string>> names;
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    std::optional<std::string> section;  // keys before the first section belong to none
    while (!content.empty() && names.size() < 32) {
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const auto trimmed = Trim(line);
        if (trimmed.starts_with('[') && trimmed.find(']') != std::string_view::npos) {
            section = Trim(trimmed.substr(1, trimmed.find(']') - 1));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const auto key = Trim(line.substr(0, equals));
        if (section && !key.empty() && !key.starts_with('[')) {
            names.emplace_back(*section, key);
        }
    }
    return names;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

const std::filesystem::path& SettingsFile() {
    static const std::filesystem::path file = [] {
        ::setenv("CINESHELF_HOME", fuzz::ScratchFolder().c_str(), 1);
        return SettingsFilePath();
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = fuzz::AsText(data, size);
    const auto& file = SettingsFile();
    fuzz::WriteBytes(file, content);

    LoadSettings();
    const Settings settings = GetSettings();
    FUZZ_CHECK(settings.videoPatterns.size() <= kMaxSettingLength * 4);

    const auto names = NamesIn(content);
    std::vector<std::optional<std::string>> before;
    for (const auto& [section, key] : names) {
        before.push_back(ReadIniValue(file, section, key));
        // A key the file names in a section it names is found.
        FUZZ_CHECK(before.back().has_value());
    }

    // Write either a key the file has or a new one, with a value that reads back unchanged.
    static constexpr std::string_view kValues[] = {"1", "甲乙", "/usr/bin/mpv --fs", "a=b;c"};
    const std::string_view value = kValues[size % 4];
    std::string section = "网络设置";
    std::string key = "TMDB密钥";
    if (!names.empty() && size > 0 && data[0] % 2 == 0) {
        std::tie(section, key) = names[size % names.size()];
    }
    if ((section + key).find_first_of("\r\n") != std::string::npos) {
        // A name with a line break cannot be written back; nothing is written at all.
        bool refused = false;
        try {
            WriteIniValue(file, section, key, value);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    try {
        WriteIniValue(file, section, key, value);
    } catch (const IniWriteError&) {
        std::abort();  // the scratch folder is always writable
    }
    const auto written = ReadIniValue(file, section, key);
    FUZZ_CHECK(written.has_value() && *written == value);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsIgnoringAsciiCase(names[i].first, section) &&
            EqualsIgnoringAsciiCase(names[i].second, key)) {
            continue;
        }
        FUZZ_CHECK(ReadIniValue(file, names[i].first, names[i].second) == before[i]);
    }
    return 0;
}
