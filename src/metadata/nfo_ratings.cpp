#include "metadata/nfo_ratings.h"

#include <filesystem>

#include "library/posix_file.h"
#include "metadata/nfo.h"
#include "metadata/nfo_encoding.h"
#include "metadata/nfo_xml.h"

namespace cineshelf {
namespace {

using nfo_xml::ChildElement;
using nfo_xml::ElementText;
using nfo_xml::HasAttribute;
using nfo_xml::NameIs;

constexpr unsigned kEditFlags = nfo_xml::kParseFlags | pugi::parse_ws_pcdata;

bool IsTmdbEntry(pugi::xml_node node) {
    return node.type() == pugi::node_element && NameIs(node.name(), "rating") &&
           (HasAttribute(node, "name", "themoviedb") || HasAttribute(node, "name", "tmdb"));
}

pugi::xml_node TmdbEntry(pugi::xml_node ratings) {
    for (auto node = ratings.first_child(); node; node = node.next_sibling()) {
        if (IsTmdbEntry(node)) return node;
    }
    return {};
}

void SetAttribute(pugi::xml_node node, std::string_view name, const char* value) {
    for (auto attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (NameIs(attribute.name(), name)) {
            attribute.set_value(value);
            return;
        }
    }
    node.append_attribute(std::string(name).c_str()) = value;
}

// `entry` holding `rating`: its <value> set, or one put first when it has none (the value
// written straight into the entry, as some programs do, gives way to it).
void SetValue(pugi::xml_node entry, const std::string& rating) {
    SetAttribute(entry, "max", "10");
    if (auto value = ChildElement(entry, "value")) {
        while (value.first_child()) value.remove_child(value.first_child());
        value.text().set(rating.c_str());
        return;
    }
    for (auto node = entry.first_child(); node;) {
        const auto next = node.next_sibling();
        const bool text = node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
        if (text &&
            std::string_view(node.value()).find_first_not_of(" \t\r\n") != std::string_view::npos) {
            entry.remove_child(node);
        }
        node = next;
    }
    entry.prepend_child("value").text().set(rating.c_str());
}

// `node` written at `depth` levels of `indent`, without the indentation before its start tag
// and the line end after it.
std::string Print(pugi::xml_node node, std::string_view indent, std::string_view newline,
                  unsigned depth, unsigned flags) {
    nfo_xml::StringWriter writer;
    const std::string unit(indent);
    node.print(writer, unit.c_str(), flags, pugi::encoding_utf8, depth);
    std::string_view raw = writer.text;
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == '\n') raw.remove_suffix(1);
    return nfo_xml::FinishOutput(raw, newline);
}

}  // namespace

std::optional<std::string> SetTmdbRating(std::string_view text, std::string_view rating,
                                         std::string_view indent, std::string_view newline) {
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), kEditFlags, pugi::encoding_utf8)) {
        return std::nullopt;
    }
    const auto ratings = ChildElement(document.document_element(), "ratings");
    if (!ratings) {
        return std::nullopt;
    }
    const std::string value(rating);
    std::string out(text);
    if (const auto entry = TmdbEntry(ratings)) {
        // The entry is written again with its own whitespace: raw, as it was.
        const auto start = nfo_xml::NodeStart(entry, text);
        const auto end = nfo_xml::NodeEnd(entry, text);
        if (!start || !end || *end <= *start) return std::nullopt;
        pugi::xml_document scratch;
        const auto copy = scratch.append_copy(entry);
        SetValue(copy, value);
        out.replace(
            *start, *end - *start,
            Print(copy, indent, newline, 0, pugi::format_raw | pugi::format_skip_control_chars));
    } else {
        bool otherDefault = false;
        for (auto node = ratings.first_child(); node; node = node.next_sibling()) {
            otherDefault = otherDefault || (node.type() == pugi::node_element &&
                                            HasAttribute(node, "default", "true"));
        }
        pugi::xml_document scratch;
        auto added = scratch.append_child("rating");
        added.append_attribute("name") = "themoviedb";
        added.append_attribute("max") = "10";
        if (!otherDefault) added.append_attribute("default") = "true";
        SetValue(added, value);
        const auto last = ratings.last_child();
        if (!last) {
            // An empty list is written again holding the entry.
            const auto start = nfo_xml::NodeStart(ratings, text);
            const auto end = nfo_xml::NodeEnd(ratings, text);
            if (!start || !end || *end <= *start) return std::nullopt;
            auto list = scratch.append_copy(ratings);
            list.append_copy(added);
            out.replace(*start, *end - *start,
                        Print(list, indent, newline, 1, nfo_xml::kFormatFlags));
        } else {
            const bool blank = last.type() == pugi::node_pcdata &&
                               std::string_view(last.value()).find_first_not_of(" \t\r\n") ==
                                   std::string_view::npos;
            const auto at = blank ? nfo_xml::NodeStart(last, text) : nfo_xml::NodeEnd(last, text);
            if (!at) return std::nullopt;
            std::string lead = std::string(newline);
            for (int level = 0; level < 2; ++level) lead += indent;
            out.insert(*at, (blank ? lead : std::string()) +
                                Print(added, indent, newline, 2, nfo_xml::kFormatFlags));
        }
    }
    // What comes out must be a document whose list holds the rating.
    pugi::xml_document check;
    if (!check.load_buffer(out.data(), out.size(), kEditFlags, pugi::encoding_utf8)) {
        return std::nullopt;
    }
    const auto entry = TmdbEntry(ChildElement(check.document_element(), "ratings"));
    if (!entry || ElementText(ChildElement(entry, "value")) != value) {
        return std::nullopt;
    }
    return out;
}

NfoDatabaseFields ReadNfoDatabaseFields(const std::filesystem::path& path) {
    NfoDatabaseFields fields;
    std::string bytes;
    if (ReadRegularFile(path, kMaxNfoBytes, bytes) != FileReadStatus::kOk) {
        return fields;
    }
    ConvertDocumentToUtf8(bytes);
    pugi::xml_document document;
    document.load_buffer(bytes.data(), bytes.size(), nfo_xml::kParseFlags, pugi::encoding_utf8);
    const auto root = document.document_element();
    if (!root) {
        return fields;
    }
    fields.originalTitle = ElementText(ChildElement(root, "originaltitle"));
    fields.year = ElementText(ChildElement(root, "year"));
    if (const auto ratings = ChildElement(root, "ratings")) {
        const auto entry = TmdbEntry(ratings);
        const auto value = ChildElement(entry, "value");
        fields.rating = value ? ElementText(value) : ElementText(entry);
    } else {
        fields.rating = ElementText(ChildElement(root, "rating"));
    }
    for (auto node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && NameIs(node.name(), "uniqueid") &&
            HasAttribute(node, "type", "tmdb")) {
            fields.tmdbId = ElementText(node);
            break;
        }
    }
    return fields;
}

}  // namespace cineshelf
