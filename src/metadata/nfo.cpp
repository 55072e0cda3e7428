#include "metadata/nfo.h"

#include <algorithm>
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
#include "metadata/nfo_ratings.h"
#include "metadata/nfo_xml.h"

namespace cineshelf {
namespace {

using nfo_xml::FinishOutput;
using nfo_xml::HasAttribute;
using nfo_xml::kFormatFlags;
using nfo_xml::kParseFlags;
using nfo_xml::NameIs;
using nfo_xml::NodeStart;
using nfo_xml::StringWriter;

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
NfoVerdict ReadNfoBytes(std::string bytes, NfoData& data, std::string* problem) {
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
        return NfoVerdict::kUnreadable;
    }
    if (!root.first_child()) {
        why("根元素 <" + std::string(root.name()) + "> 下没有内容");
        return NfoVerdict::kUnreadable;
    }
    // A document broken part way keeps what came before the fault; it counts only when that
    // includes an element, so that stray text in a non-XML file is not taken for a document.
    if (!result &&
        !root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
        why("XML 文档在第一个元素之前就已损坏");
        return NfoVerdict::kUnreadable;
    }
    ReadElements(root, data);
    if (!result) {
        why("XML 文档已损坏");
        return NfoVerdict::kDamaged;
    }
    return NfoVerdict::kWhole;
}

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

// The elements a document gets below the root: for FormatNfo's fixed layout title, runtime,
// plot, studio and premiered always, else (and the others always) only those with a value.
struct WrittenFields {
    bool title, runtime, plot, studio, premiered;
    bool originalTitle, year, rating, tmdbId, genres, actors;
};

WrittenFields FieldsToWrite(const NfoData& data, const NfoDatabaseFields& database,
                            EmptyFields empty) {
    const bool always = empty == EmptyFields::kWritten;
    const auto has = [always](const std::string& value) { return always || !IsBlankText(value); };
    const bool actors = std::any_of(data.actors.begin(), data.actors.end(),
                                    [](const std::string& name) { return !name.empty(); });
    return {has(data.title),
            has(data.runtimeMinutes),
            has(data.plot),
            has(data.studio),
            has(data.premiered),
            !database.originalTitle.empty(),
            !database.year.empty(),
            !database.rating.empty(),
            !database.tmdbId.empty(),
            !GenreNames(data.genres).empty(),
            actors};
}

// The elements WriteNfo writes below the root, in its order, those of `written`. The tmdb
// uniqueid is marked as the film's default id when `tmdbIsDefault`.
void AppendFields(pugi::xml_node movie, const NfoData& data, const ActorRoles& roles,
                  const NfoDatabaseFields& database, const WrittenFields& written,
                  bool tmdbIsDefault) {
    const auto element = [&movie](bool write, const char* name, const std::string& value) {
        if (write) AppendElement(movie, name, value);
    };
    element(written.title, "title", data.title);
    element(written.originalTitle, "originaltitle", database.originalTitle);
    element(written.runtime, "runtime", data.runtimeMinutes);
    element(written.plot, "plot", data.plot);
    element(written.studio, "studio", data.studio);
    element(written.premiered, "premiered", data.premiered);
    element(written.year, "year", database.year);
    element(written.rating, "rating", database.rating);
    if (written.tmdbId) {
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

// Whether a child of the root is one of the elements AppendFields writes for `written`: an
// element whose field has no value is not, so that the document's own stays.
bool IsWrittenField(pugi::xml_node node, const WrittenFields& written) {
    if (node.type() != pugi::node_element) {
        return false;
    }
    const char* name = node.name();
    return (NameIs(name, "title") && written.title) ||
           (NameIs(name, "runtime") && written.runtime) || (NameIs(name, "plot") && written.plot) ||
           (NameIs(name, "studio") && written.studio) ||
           (NameIs(name, "premiered") && written.premiered) ||
           (NameIs(name, "genre") && written.genres) || (NameIs(name, "actor") && written.actors) ||
           (NameIs(name, "originaltitle") && written.originalTitle) ||
           (NameIs(name, "year") && written.year) || (NameIs(name, "rating") && written.rating) ||
           (NameIs(name, "uniqueid") && written.tmdbId && HasAttribute(node, "type", "tmdb"));
}

// Whether the merged document `out` reads back with the written values, the kept actors of
// `before` where none were written, and the `kept` other nodes of the root.
bool KeepsWhatItShould(const std::string& out, const NfoData& data, const NfoData& before,
                       const WrittenFields& written, std::size_t kept) {
    NfoData read;
    if (ReadNfoBytes(out, read, nullptr) != NfoVerdict::kWhole ||
        (read.title.empty() && !IsBlankText(data.title))) {
        return false;
    }
    std::size_t names = 0;
    for (const auto& name : data.actors) {
        names += name.empty() ? 0 : 1;
    }
    if (read.actors.size() != (written.actors ? names : before.actors.size())) {
        return false;
    }
    pugi::xml_document check;
    if (!check.load_buffer(out.data(), out.size(), kParseFlags | pugi::parse_ws_pcdata,
                           pugi::encoding_utf8)) {
        return false;
    }
    std::size_t keptAfter = 0;
    for (auto node = check.document_element().first_child(); node; node = node.next_sibling()) {
        const bool blank = node.type() == pugi::node_pcdata && IsBlankText(node.value());
        keptAfter += (!IsWrittenField(node, written) && !blank) ? 1 : 0;
    }
    return keptAfter == kept;
}

}  // namespace

bool ReadNfo(const std::filesystem::path& path, NfoData& data) {
    return ReadNfo(path, data, nullptr);
}

bool ReadNfo(const std::filesystem::path& path, NfoData& data, std::string* problem) {
    return ExamineNfo(path, data, problem) != NfoVerdict::kUnreadable;
}

NfoVerdict ExamineNfoDocument(std::string bytes, std::string* problem) {
    NfoData ignored;
    return ReadNfoBytes(std::move(bytes), ignored, problem);
}

NfoVerdict ExamineNfo(const std::filesystem::path& path, NfoData& data, std::string* problem) {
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
        return NfoVerdict::kUnreadable;
    }
    return ReadNfoBytes(std::move(bytes), data, problem);
}

std::string FormatNfo(const NfoData& data, const ActorRoles& roles,
                      const NfoDatabaseFields& database, EmptyFields empty) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    AppendFields(document.append_child("movie"), data, roles, database,
                 FieldsToWrite(data, database, empty), true);
    StringWriter writer;
    document.save(writer, "\t", kFormatFlags, pugi::encoding_utf8);
    return FinishOutput(writer.text, "\r\n");
}

namespace {

// A child node of the root in the text being merged: where it starts, whether a new value
// replaces it, and whether it is only blank text.
struct MergedChild {
    std::size_t start;
    bool replaced;
    bool blank;
};

struct RootChildren {
    std::vector<MergedChild> children;
    std::size_t kept = 0;  // elements and text that stay
    // Two ids marked default would leave the choice to each reader: another kept id that is
    // the default stays the default.
    bool keptDefaultId = false;
};

// Where each child of the root starts in `text`; nothing when their places are not in order.
std::optional<RootChildren> PlaceChildren(pugi::xml_node root, const std::string& text,
                                          const WrittenFields& written) {
    RootChildren found;
    for (auto node = root.first_child(); node; node = node.next_sibling()) {
        const auto start = NodeStart(node, text);
        if (!start || (!found.children.empty() && *start <= found.children.back().start)) {
            return std::nullopt;
        }
        const bool blank = node.type() == pugi::node_pcdata && IsBlankText(node.value());
        const bool replaced = IsWrittenField(node, written);
        found.kept += (!replaced && !blank) ? 1 : 0;
        found.keptDefaultId =
            found.keptDefaultId ||
            (!replaced && node.type() == pugi::node_element && NameIs(node.name(), "uniqueid") &&
             HasAttribute(node, "default", "true"));
        found.children.push_back({*start, replaced, blank});
    }
    return found;
}

// Where the root's end tag starts: the last one before whatever node follows the root.
// Nothing for a root without an end tag, which has nowhere to take new elements.
std::optional<std::size_t> RootEndTag(pugi::xml_node root, const std::string& text,
                                      const std::vector<MergedChild>& children) {
    const auto rootStart = NodeStart(root, text);
    std::optional<std::size_t> after = text.size();
    if (const auto next = root.next_sibling()) {
        after = NodeStart(next, text);
    }
    const std::string endTag = std::string("</") + root.name();
    const std::size_t rootEnd =
        after ? std::string_view(text).substr(0, *after).rfind(endTag) : std::string::npos;
    if (!rootStart || rootEnd == std::string::npos || rootEnd <= *rootStart ||
        (!children.empty() && rootEnd <= children.back().start)) {
        return std::nullopt;
    }
    const std::size_t close = text.find_first_not_of(" \t\r\n", rootEnd + endTag.size());
    if (close == std::string::npos || text[close] != '>') return std::nullopt;
    return rootEnd;
}

// The spans of text the replaced elements take. A replaced element goes with the blank text
// before it, so no empty lines are left.
std::vector<std::pair<std::size_t, std::size_t>> ReplacedSpans(
    const std::vector<MergedChild>& children, std::size_t rootEnd) {
    std::vector<std::pair<std::size_t, std::size_t>> removed;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (!children[i].replaced) continue;
        const bool blankBefore = i > 0 && children[i - 1].blank;
        const std::size_t from = blankBefore ? children[i - 1].start : children[i].start;
        const std::size_t to = i + 1 < children.size() ? children[i + 1].start : rootEnd;
        if (!removed.empty() && removed.back().second == from) {
            removed.back().second = to;
        } else {
            removed.emplace_back(from, to);
        }
    }
    return removed;
}

// The document's own line end and indentation: those of the first blank text that ends a
// line.
struct TextLayout {
    std::string_view newline = "\n";
    std::string indent = "\t";
};

TextLayout LayoutOf(const std::string& text, const std::vector<MergedChild>& children,
                    std::size_t rootEnd) {
    TextLayout layout;
    const std::size_t firstLineEnd = text.find('\n');
    if (firstLineEnd != std::string::npos && firstLineEnd > 0 && text[firstLineEnd - 1] == '\r') {
        layout.newline = "\r\n";
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::size_t end = i + 1 < children.size() ? children[i + 1].start : rootEnd;
        const std::string_view blank =
            std::string_view(text).substr(children[i].start, end - children[i].start);
        if (children[i].blank && blank.find('\n') != std::string_view::npos) {
            const std::string_view last = blank.substr(blank.rfind('\n') + 1);
            if (!last.empty() && last.find_first_not_of(" \t") == std::string_view::npos) {
                layout.indent = last;
            }
            break;
        }
    }
    return layout;
}

// The new elements in the document's layout, each on a line of its own after a line end;
// empty when there are none.
std::optional<std::string> NewElements(const NfoData& data, const ActorRoles& roles,
                                       const NfoDatabaseFields& database,
                                       const WrittenFields& written, bool writeDefaultId,
                                       const TextLayout& layout) {
    pugi::xml_document fields;
    const auto movie = fields.append_child("movie");
    AppendFields(movie, data, roles, database, written, writeDefaultId);
    if (!movie.first_child()) return std::string();
    StringWriter writer;
    fields.save(writer, layout.indent.c_str(), kFormatFlags | pugi::format_no_declaration,
                pugi::encoding_utf8);
    const std::string& raw = writer.text;  // "<movie>\n...\n</movie>\n"
    const std::size_t innerStart = raw.find('\n');
    const std::size_t innerEnd = raw.rfind("</movie>");
    if (innerStart == std::string::npos || innerEnd == std::string::npos ||
        innerEnd <= innerStart + 1) {
        return std::nullopt;
    }
    return FinishOutput(std::string_view(raw).substr(innerStart, innerEnd - 1 - innerStart),
                        layout.newline);
}

// `text` without the removed spans and with `block` at `insertAt`.
std::string Splice(const std::string& text,
                   const std::vector<std::pair<std::size_t, std::size_t>>& removed,
                   std::size_t insertAt, const std::string& block) {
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
    return out;
}

// The text is UTF-8 now, whatever the declaration said (the new values are UTF-8 too).
void DeclareUtf8(std::string& out, bool reencoded) {
    const std::string_view label = DeclaredEncoding(out);
    if (label.empty()) return;
    const std::string name(label);
    if (reencoded || (!NameIs(name.c_str(), "utf-8") && !NameIs(name.c_str(), "utf8"))) {
        out.replace(static_cast<std::size_t>(label.data() - out.data()), label.size(), "utf-8");
    }
}

}  // namespace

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
    if (!root) return std::nullopt;
    NfoData before;
    ReadElements(root, before);
    // Where the document keeps its ratings in a list, the service's rating goes into the list
    // (SetTmdbRating) and no <rating> of its own is written beside it.
    const bool ratingsList = static_cast<bool>(nfo_xml::ChildElement(root, "ratings"));
    NfoDatabaseFields own = database;
    if (ratingsList) own.rating.clear();
    const WrittenFields written = FieldsToWrite(data, own, EmptyFields::kLeftOut);

    const auto found = PlaceChildren(root, text, written);
    if (!found) return std::nullopt;
    const auto& children = found->children;
    const auto rootEnd = RootEndTag(root, text, children);
    if (!rootEnd) return std::nullopt;
    const auto removed = ReplacedSpans(children, *rootEnd);
    const bool trailingBlank = !children.empty() && children.back().blank;
    const std::size_t insertAt = !removed.empty() ? removed.front().first
                                 : trailingBlank  ? children.back().start
                                                  : *rootEnd;
    const TextLayout layout = LayoutOf(text, children, *rootEnd);
    const auto block = NewElements(data, roles, own, written, !found->keptDefaultId, layout);
    if (!block) return std::nullopt;

    std::string out = Splice(text, removed, insertAt, *block);
    DeclareUtf8(out, reencoded);
    if (!KeepsWhatItShould(out, data, before, written, found->kept)) return std::nullopt;
    if (ratingsList && !database.rating.empty()) {
        auto rated = SetTmdbRating(out, database.rating, layout.indent, layout.newline);
        if (!rated) return std::nullopt;
        out = std::move(*rated);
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
