#include "metadata/nfo.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>
#include <utility>

#include "library/atomic_file.h"
#include "library/posix_file.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo_date.h"
#include "metadata/nfo_encoding.h"

namespace cineshelf {
namespace {

// Comments and processing instructions are kept so that a root holding only them still
// counts as a root with children. Whitespace-only text is dropped: " " is no title.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `name` equals the lower-case `expected` but for the case of ASCII letters.
bool NameIs(const char* name, std::string_view expected) {
    for (const char c : expected) {
        if (AsciiLower(*name) != c) {
            return false;
        }
        ++name;
    }
    return *name == '\0';
}

// The character content of an element: its text and CDATA children, entities resolved.
void AssignText(pugi::xml_node element, std::string& text) {
    text.clear();
    for (auto child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
}

void ReadActor(pugi::xml_node actor, std::vector<std::string>& names) {
    std::string text;
    for (auto child = actor.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameIs(child.name(), "name")) {
            AssignText(child, text);
            if (!text.empty()) {
                names.push_back(std::move(text));
            }
        }
    }
}

void ReadElements(pugi::xml_node root, NfoData& data) {
    std::string genre;
    std::string premiered, releaseDate, aired, year;
    for (auto node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const char* name = node.name();
        if (NameIs(name, "title")) {
            AssignText(node, data.title);
        } else if (NameIs(name, "runtime")) {
            AssignText(node, data.runtimeMinutes);
        } else if (NameIs(name, "plot")) {
            AssignText(node, data.plot);
        } else if (NameIs(name, "outline")) {
            if (data.plot.empty()) {
                AssignText(node, data.plot);
            }
        } else if (NameIs(name, "premiered")) {
            AssignText(node, premiered);
        } else if (NameIs(name, "releasedate")) {
            AssignText(node, releaseDate);
        } else if (NameIs(name, "aired")) {
            AssignText(node, aired);
        } else if (NameIs(name, "year")) {
            AssignText(node, year);
        } else if (NameIs(name, "studio")) {
            AssignText(node, data.studio);
        } else if (NameIs(name, "genre")) {
            AssignText(node, genre);
            if (!genre.empty()) {
                if (!data.genres.empty()) {
                    data.genres += ',';
                }
                data.genres += genre;
            }
        } else if (NameIs(name, "actor")) {
            ReadActor(node, data.actors);
        }
    }
    // Other tools write the date day-first, or only a <releasedate>, <aired> or <year>.
    data.premiered = PremiereDate(premiered, releaseDate, aired, year);
}

// Reads the bytes of an NFO document as ReadNfo does; `data` is empty to begin with.
bool ReadNfoBytes(std::string bytes, NfoData& data, std::string* problem) {
    ConvertDocumentToUtf8(bytes);
    // Without a terminator the in-place parser drops the last character of a cut-off text.
    bytes.push_back('\0');

    pugi::xml_document document;
    const auto result =
        document.load_buffer_inplace(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_utf8);
    // Text after the root element (a link some tools append) is skipped by the parser.
    const pugi::xml_node root = document.document_element();
    const auto why = [&](std::string text) {
        if (problem == nullptr) return;
        if (!result) {
            text += std::string(": ") + result.description() + " (第 " +
                    std::to_string(result.offset) + " 字节处)";
        }
        *problem = std::move(text);
    };
    if (!root) {
        why("不是 XML 文档, 没有根元素");
        return false;
    }
    if (!root.first_child()) {
        why("根元素 <" + std::string(root.name()) + "> 下没有内容");
        return false;
    }
    // A document broken part way keeps what came before the fault; it counts only when that
    // includes an element, so that stray text in a non-XML file is not taken for a document.
    if (!result &&
        !root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
        why("XML 文档在第一个元素之前就已损坏");
        return false;
    }
    ReadElements(root, data);
    return true;
}

class StringWriter : public pugi::xml_writer {
  public:
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

void AppendElement(pugi::xml_node parent, const char* name, const std::string& value) {
    auto element = parent.append_child(name);
    if (!value.empty()) {
        element.text().set(value.c_str());
    }
}

bool IsBlankText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The names of a genre list joined with ",", without empty and blank ones.
std::vector<std::string_view> GenreNames(std::string_view genres) {
    std::vector<std::string_view> names;
    while (!genres.empty()) {
        const std::size_t comma = genres.find(',');
        const std::string_view name = genres.substr(0, comma);
        if (!IsBlankText(name)) {
            names.push_back(name);
        }
        genres = comma == std::string_view::npos ? std::string_view() : genres.substr(comma + 1);
    }
    return names;
}

// Whether the element has the attribute `name` (any letter case) with the value `value`
// (any letter case).
bool HasAttribute(pugi::xml_node node, std::string_view name, std::string_view value) {
    for (auto attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (NameIs(attribute.name(), name) && NameIs(attribute.value(), value)) {
            return true;
        }
    }
    return false;
}

// The elements WriteNfo writes below the root, in its order. The tmdb uniqueid is marked as
// the film's default id when `tmdbIsDefault`.
void AppendFields(pugi::xml_node movie, const NfoData& data, const ActorRoles& roles,
                  const NfoDatabaseFields& database, bool tmdbIsDefault) {
    AppendElement(movie, "title", data.title);
    if (!database.originalTitle.empty()) {
        AppendElement(movie, "originaltitle", database.originalTitle);
    }
    AppendElement(movie, "runtime", data.runtimeMinutes);
    AppendElement(movie, "plot", data.plot);
    AppendElement(movie, "studio", data.studio);
    AppendElement(movie, "premiered", data.premiered);
    if (!database.year.empty()) {
        AppendElement(movie, "year", database.year);
    }
    if (!database.rating.empty()) {
        AppendElement(movie, "rating", database.rating);
    }
    if (!database.tmdbId.empty()) {
        auto id = movie.append_child("uniqueid");
        id.append_attribute("type") = "tmdb";
        if (tmdbIsDefault) {
            id.append_attribute("default") = "true";
        }
        id.text().set(database.tmdbId.c_str());
    }
    // Media centres take one genre per element.
    for (const std::string_view name : GenreNames(data.genres)) {
        AppendElement(movie, "genre", std::string(name));
    }
    for (std::size_t i = 0; i < data.actors.size(); ++i) {
        if (data.actors[i].empty()) {
            continue;
        }
        auto actor = movie.append_child("actor");
        AppendElement(actor, "name", data.actors[i]);
        if (i < roles.size() && !roles[i].empty()) {
            AppendElement(actor, "role", roles[i]);
        }
    }
}

// Whether a child of the root is one of the elements AppendFields writes for `database`: the
// database's elements count only when it has a value for them, so that the document's own
// stay otherwise.
bool IsWrittenField(pugi::xml_node node, const NfoDatabaseFields& database) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    for (const std::string_view field :
         {"title", "runtime", "plot", "studio", "premiered", "genre", "actor"}) {
        if (NameIs(name, field)) {
            return true;
        }
    }
    return (NameIs(name, "originaltitle") && !database.originalTitle.empty()) ||
           (NameIs(name, "year") && !database.year.empty()) ||
           (NameIs(name, "rating") && !database.rating.empty()) ||
           (NameIs(name, "uniqueid") && !database.tmdbId.empty() &&
            HasAttribute(node, "type", "tmdb"));
}

// pugixml's output in the writer's conventions. pugixml ends lines with LF, writes empty
// elements as "<a />" and leaves CR in text as it is: lines end with `newline` here, and a CR
// of the text is written as a reference so that it survives the reader's line-end
// normalisation. Text cannot hold " />": ">" is escaped.
std::string FinishOutput(std::string_view raw, std::string_view newline) {
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\n') {
            out += newline;
        } else if (c == '\r') {
            out += "&#13;";
        } else if (c == ' ' && raw.compare(i, 3, " />") == 0) {
            out += "/>";
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Control characters other than tab and line ends are not allowed in XML 1.0: left out.
constexpr unsigned kFormatFlags = pugi::format_indent | pugi::format_skip_control_chars;

// Where a child node of the root begins in the text it was parsed from (its "<", or the first
// character of a text), or nothing when pugixml cannot tell.
std::optional<std::size_t> NodeStart(pugi::xml_node node, std::string_view text) {
    const std::ptrdiff_t offset = node.offset_debug();
    if (offset < 0) {
        return std::nullopt;
    }
    std::string_view opening;
    switch (node.type()) {
        case pugi::node_element:
            opening = "<";
            break;
        case pugi::node_pi:
            opening = "<?";
            break;
        case pugi::node_comment:
            opening = "<!--";
            break;
        case pugi::node_cdata:
            opening = "<![CDATA[";
            break;
        case pugi::node_pcdata:
            break;
        default:
            return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at < opening.size() || at > text.size() ||
        text.substr(at - opening.size(), opening.size()) != opening) {
        return std::nullopt;
    }
    return at - opening.size();
}

}  // namespace

bool ReadNfo(const std::filesystem::path& path, NfoData& data) {
    return ReadNfo(path, data, nullptr);
}

bool ReadNfo(const std::filesystem::path& path, NfoData& data, std::string* problem) {
    data = NfoData{};
    std::string bytes;
    const FileReadStatus status = ReadRegularFile(path, kMaxNfoBytes, bytes);
    if (status != FileReadStatus::kOk) {
        if (problem != nullptr) {
            switch (status) {
                case FileReadStatus::kMissing:
                    *problem = "文件不存在";
                    break;
                case FileReadStatus::kNotRegular:
                    *problem = "不是普通文件";
                    break;
                case FileReadStatus::kTooLarge:
                    *problem = "文件超过 " + std::to_string(kMaxNfoBytes / (1024 * 1024)) +
                               " MB, 不是 NFO 文档";
                    break;
                default:
                    *problem = std::string("无法读取: ") + std::strerror(errno);
                    break;
            }
        }
        return false;
    }
    return ReadNfoBytes(std::move(bytes), data, problem);
}

std::string FormatNfo(const NfoData& data, const ActorRoles& roles,
                      const NfoDatabaseFields& database) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    AppendFields(document.append_child("movie"), data, roles, database, true);
    StringWriter writer;
    document.save(writer, "\t", kFormatFlags, pugi::encoding_utf8);
    return FinishOutput(writer.text, "\r\n");
}

std::optional<std::string> MergeNfo(std::string_view existing, const NfoData& data,
                                    const ActorRoles& roles, const NfoDatabaseFields& database) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    const bool bom = existing.starts_with(kUtf8Bom);
    std::string text(existing);
    ConvertDocumentToUtf8(text);
    const bool reencoded = text != existing.substr(bom ? kUtf8Bom.size() : 0);

    // Parsed from a copy, so that offset_debug() gives the nodes' places in `text`; whitespace
    // between the elements is kept as nodes so that every byte belongs to one.
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), kParseFlags | pugi::parse_ws_pcdata,
                              pugi::encoding_utf8)) {
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (!root) {
        return std::nullopt;
    }

    struct Child {
        std::size_t start;
        bool replaced;
        bool blank;
    };
    std::vector<Child> children;
    std::size_t kept = 0;
    // Two ids marked default would leave the choice to each reader: another kept id that is
    // the default stays the default.
    bool keptDefaultId = false;
    for (auto node = root.first_child(); node; node = node.next_sibling()) {
        const auto start = NodeStart(node, text);
        if (!start || (!children.empty() && *start <= children.back().start)) {
            return std::nullopt;
        }
        const bool blank = node.type() == pugi::node_pcdata && IsBlankText(node.value());
        const bool replaced = IsWrittenField(node, database);
        kept += (!replaced && !blank) ? 1 : 0;
        keptDefaultId = keptDefaultId ||
                        (!replaced && node.type() == pugi::node_element &&
                         NameIs(node.name(), "uniqueid") && HasAttribute(node, "default", "true"));
        children.push_back({*start, replaced, blank});
    }
    // The root's end tag: the last one before whatever node follows the root.
    const auto rootStart = NodeStart(root, text);
    std::optional<std::size_t> after = text.size();
    if (const auto next = root.next_sibling()) {
        after = NodeStart(next, text);
    }
    const std::string endTag = std::string("</") + root.name();
    const std::size_t rootEnd =
        after ? std::string_view(text).substr(0, *after).rfind(endTag) : std::string::npos;
    if (!rootStart || rootEnd == std::string::npos || rootEnd <= *rootStart ||
        (!children.empty() && rootEnd <= children.back().start) ||
        text.find_first_not_of(" \t\r\n", rootEnd + endTag.size()) == std::string::npos ||
        text[text.find_first_not_of(" \t\r\n", rootEnd + endTag.size())] != '>') {
        return std::nullopt;  // a root without an end tag has nowhere to take new elements
    }

    // A replaced element goes with the blank text before it, so no empty lines are left.
    std::vector<std::pair<std::size_t, std::size_t>> removed;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i].replaced) {
            continue;
        }
        const bool blankBefore = i > 0 && children[i - 1].blank;
        const std::size_t from = blankBefore ? children[i - 1].start : children[i].start;
        const std::size_t to = i + 1 < children.size() ? children[i + 1].start : rootEnd;
        if (!removed.empty() && removed.back().second == from) {
            removed.back().second = to;
        } else {
            removed.emplace_back(from, to);
        }
    }
    const bool trailingBlank = !children.empty() && children.back().blank;
    const std::size_t insertAt = !removed.empty() ? removed.front().first
                                 : trailingBlank  ? children.back().start
                                                  : rootEnd;

    // The document's own line end and indentation: those of the first blank text that ends a
    // line.
    const std::size_t firstLineEnd = text.find('\n');
    const std::string_view newline =
        firstLineEnd != std::string::npos && firstLineEnd > 0 && text[firstLineEnd - 1] == '\r'
            ? "\r\n"
            : "\n";
    std::string indent = "\t";
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::size_t end = i + 1 < children.size() ? children[i + 1].start : rootEnd;
        const std::string_view blank =
            std::string_view(text).substr(children[i].start, end - children[i].start);
        if (children[i].blank && blank.find('\n') != std::string_view::npos) {
            const std::string_view last = blank.substr(blank.rfind('\n') + 1);
            if (!last.empty() && last.find_first_not_of(" \t") == std::string_view::npos) {
                indent = last;
            }
            break;
        }
    }

    // The new elements, each on a line of its own after a line end.
    pugi::xml_document fields;
    AppendFields(fields.append_child("movie"), data, roles, database, !keptDefaultId);
    StringWriter writer;
    fields.save(writer, indent.c_str(), kFormatFlags | pugi::format_no_declaration,
                pugi::encoding_utf8);
    const std::string& raw = writer.text;  // "<movie>\n...\n</movie>\n"
    const std::size_t innerStart = raw.find('\n');
    const std::size_t innerEnd = raw.rfind("</movie>");
    if (innerStart == std::string::npos || innerEnd == std::string::npos ||
        innerEnd <= innerStart + 1) {
        return std::nullopt;
    }
    const std::string block =
        FinishOutput(std::string_view(raw).substr(innerStart, innerEnd - 1 - innerStart), newline);

    std::string out;
    out.reserve(text.size() + block.size());
    std::size_t at = 0;
    const auto copyUntil = [&](std::size_t end) {
        out.append(text, at, end - at);
        at = end;
    };
    bool inserted = false;
    for (const auto& [from, to] : removed) {
        if (!inserted && insertAt <= from) {
            copyUntil(insertAt);
            out += block;
            inserted = true;
        }
        copyUntil(from);
        at = to;
    }
    if (!inserted) {
        copyUntil(insertAt);
        out += block;
    }
    out.append(text, at);

    // The text is UTF-8 now, whatever the declaration said (the new values are UTF-8 too).
    const std::string_view label = DeclaredEncoding(out);
    if (reencoded || (!label.empty() && !NameIs(std::string(label).c_str(), "utf-8") &&
                      !NameIs(std::string(label).c_str(), "utf8"))) {
        if (!label.empty()) {
            out.replace(static_cast<std::size_t>(label.data() - out.data()), label.size(), "utf-8");
        }
    }

    // What comes out must read back with the new values and keep every other node.
    NfoData read;
    if (!ReadNfoBytes(out, read, nullptr) || (read.title.empty() && !IsBlankText(data.title))) {
        return std::nullopt;
    }
    std::size_t names = 0;
    for (const auto& name : data.actors) {
        names += name.empty() ? 0 : 1;
    }
    pugi::xml_document check;
    if (read.actors.size() != names ||
        !check.load_buffer(out.data(), out.size(), kParseFlags | pugi::parse_ws_pcdata,
                           pugi::encoding_utf8)) {
        return std::nullopt;
    }
    std::size_t keptAfter = 0;
    for (auto node = check.document_element().first_child(); node; node = node.next_sibling()) {
        const bool blank = node.type() == pugi::node_pcdata && IsBlankText(node.value());
        keptAfter += (!IsWrittenField(node, database) && !blank) ? 1 : 0;
    }
    if (keptAfter != kept) {
        return std::nullopt;
    }
    return bom ? std::string(kUtf8Bom) + out : out;
}

bool WriteNfo(const NfoData& data, const std::filesystem::path& path, Durability durability) {
    std::error_code error;
    const auto cacheFolder = NfoCacheFolder();
    std::filesystem::create_directories(cacheFolder, error);
    if (!std::filesystem::is_directory(cacheFolder, error)) {
        return false;
    }
    return WriteFileAtomically(path, FormatNfo(data), durability);
}

}  // namespace cineshelf
