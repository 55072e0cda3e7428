#include "library/ini_file.h"

#include <cerrno>
#include <vector>

#include "library/ascii_case.h"
#include "library/atomic_file.h"
#include "library/posix_file.h"

namespace cineshelf {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// A settings file is a few kilobytes (each value is cut to 2047 characters); a larger one is
// not ours, and reading it key by key would stall the start.
constexpr std::size_t kMaxIniBytes = 1 << 20;

enum class IniFile { kRead, kMissing, kUnreadable };

// Reads a whole INI file. Anything but a regular file of a sane size is unreadable: a FIFO
// would block the open and /dev/zero would never end.
IniFile ReadIniFile(const std::filesystem::path& file, std::string& content) {
    switch (ReadRegularFile(file, kMaxIniBytes, content)) {
        case FileReadStatus::kOk:
            return IniFile::kRead;
        case FileReadStatus::kMissing:
            return IniFile::kMissing;
        default:
            return IniFile::kUnreadable;
    }
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// How a file was written, so that a write keeps it.
struct IniLayout {
    bool crlf = false;  // CR LF line ends
    bool bom = false;   // a UTF-8 byte-order mark first
};

// Splits the file into lines without their line ends; reports how it was written.
std::vector<std::string> ReadLines(const std::filesystem::path& file, IniLayout* layout,
                                   IniFile* state) {
    std::vector<std::string> lines;
    std::string content;
    *state = ReadIniFile(file, content);
    if (*state != IniFile::kRead) {
        return lines;
    }
    layout->bom = content.starts_with(kUtf8Bom);
    if (layout->bom) {
        content.erase(0, kUtf8Bom.size());
    }
    layout->crlf = content.find("\r\n") != std::string::npos;
    std::size_t start = 0;
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (!line.starts_with('[')) {
        return std::nullopt;
    }
    const auto close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> SplitKeyValue(std::string_view line) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = Trim(line.substr(0, equals));
    if (key.empty() || key.starts_with('[')) {
        return std::nullopt;
    }
    auto value = Trim(line.substr(equals + 1));
    // Like the profile functions: one pair of enclosing quotation marks is dropped.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return KeyValue{key, value};
}

}  // namespace

IniWriteError::IniWriteError(const std::filesystem::path& file)
    : std::runtime_error("Unable to write to " + std::filesystem::absolute(file).string()) {}

std::optional<std::string> ReadIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key) {
    IniLayout layout;
    IniFile state = IniFile::kMissing;
    const auto lines = ReadLines(file, &layout, &state);
    bool inSection = false;
    for (const auto& line : lines) {
        if (const auto name = SectionName(line)) {
            inSection = EqualsIgnoringAsciiCase(*name, section);
            continue;
        }
        if (!inSection) {
            continue;
        }
        if (const auto pair = SplitKeyValue(line);
            pair && EqualsIgnoringAsciiCase(pair->key, key)) {
            return std::string(pair->value);
        }
    }
    return std::nullopt;
}

namespace {

// Sets key=value in the section of `lines`, adding the section at the end when it is missing.
void SetIniLine(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                std::string_view value) {
    const std::string entry = std::string(key) + "=" + std::string(value);
    bool inSection = false;
    bool sectionFound = false;
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i])) {
            if (inSection) break;  // end of our section without the key
            inSection = EqualsIgnoringAsciiCase(*name, section);
            if (inSection) {
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        if (!Trim(lines[i]).empty()) insertAt = i + 1;
        if (const auto pair = SplitKeyValue(lines[i]);
            pair && EqualsIgnoringAsciiCase(pair->key, key)) {
            lines[i] = entry;
            return;
        }
    }
    if (sectionFound) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        return;
    }
    while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
}

}  // namespace

void WriteIniValue(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, std::string_view value) {
    WriteIniValues(file, {{section, key, value}});
}

void WriteIniValues(const std::filesystem::path& file, const std::vector<IniEntry>& entries) {
    // A line break would end the entry early and turn the rest into lines of their own (a
    // folder named "a\n[安全设置]" would add a section), so such a value is refused whole.
    for (const IniEntry& entry : entries) {
        for (const auto text : {entry.section, entry.key, entry.value}) {
            if (text.find_first_of("\r\n") != std::string_view::npos) {
                throw std::invalid_argument("A setting cannot contain a line break");
            }
        }
    }
    IniLayout layout;
    IniFile state = IniFile::kMissing;
    auto lines = ReadLines(file, &layout, &state);
    // Writing the keys into an empty file would replace every setting the file holds.
    if (state == IniFile::kUnreadable) {
        throw IniWriteError(file);
    }
    for (const IniEntry& entry : entries) SetIniLine(lines, entry.section, entry.key, entry.value);

    const std::string_view eol = layout.crlf ? "\r\n" : "\n";
    std::string content(layout.bom ? kUtf8Bom : std::string_view());
    for (const auto& line : lines) {
        content += line;
        // A line that itself ends in a carriage return (the file had "\r\r" there) keeps it
        // only before "\r\n": the reader drops one carriage return at every line's end.
        content += !line.empty() && line.back() == '\r' ? std::string_view("\r\n") : eol;
    }
    if (!WriteFileAtomically(file, content, Durability::kFlushed, FileAccess::kPrivate)) {
        throw IniWriteError(file);
    }
}

}  // namespace cineshelf
