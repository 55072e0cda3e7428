#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// A write to an INI file that the system refused: "Unable to write to <full path>".
class IniWriteError : public std::runtime_error {
  public:
    explicit IniWriteError(const std::filesystem::path& file);
};

// Reads one value of a UTF-8 INI file, or nothing when the file, the section or the key is
// missing, or the file cannot be read (no permission, not a regular file, over 1 MB). Section and
// key names compare case-insensitively (ASCII), blanks around keys and values are ignored, a
// byte-order mark and CR line ends are accepted, and lines that are not
// "[section]" or "key=value" are skipped.
std::optional<std::string> ReadIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key);

// Sets key=value in the section, creating the file and the section when needed and keeping
// every other line (and a byte-order mark). The new content goes to a temporary file, readable
// by its owner alone (mode 0600: the settings hold the password's hash and the service's key),
// that is renamed over the old one, so an older file readable by others is fixed too.
// Throws IniWriteError when that fails or the file is there but cannot be read (its other
// settings would be lost), and std::invalid_argument, writing nothing, when the
// section, the key or the value holds a line break (CR or LF).
void WriteIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value);

// One key=value of a section, for WriteIniValues.
struct IniEntry {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};
// WriteIniValue for several keys at once, in order, with one write of the file: all of them
// are written or none.
void WriteIniValues(const std::filesystem::path& file, const std::vector<IniEntry>& entries);

}  // namespace cineshelf
