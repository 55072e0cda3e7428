#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// What the NFO reader and writers share about pugixml: the parse and format flags, names
// compared without regard to ASCII case, and where a node stands in the text it was parsed
// from. Internal to the metadata folder.
namespace cineshelf::nfo_xml {

// Comments and processing instructions are kept so that a root holding only them still
// counts as a root with children. Whitespace-only text is dropped: " " is no title.
inline constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// Control characters other than tab and line ends are not allowed in XML 1.0: left out.
inline constexpr unsigned kFormatFlags = pugi::format_indent | pugi::format_skip_control_chars;

// `name` equals the lower-case `expected` but for the case of ASCII letters.
bool NameIs(const char* name, std::string_view expected);

// Whether the element has the attribute `name` with the value `value` (both in any case).
bool HasAttribute(pugi::xml_node node, std::string_view name, std::string_view value);

// The character content of an element: its text and CDATA children, entities resolved.
std::string ElementText(pugi::xml_node element);

// The first child element of `parent` named `name` (any case), or a null node.
pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view name);

// Where a node begins in the text it was parsed from (its "<", or the first character of a
// text), or nothing when pugixml cannot tell.
std::optional<std::size_t> NodeStart(pugi::xml_node node, std::string_view text);

// Where an element of a document parsed with parse_ws_pcdata ends in its text: the start of
// the node after it, else the "<" of its parent's end tag; the end of the text for the root
// when nothing follows it. Nothing when pugixml cannot tell.
std::optional<std::size_t> NodeEnd(pugi::xml_node node, std::string_view text);

// pugixml's output in the writers' conventions. pugixml ends lines with LF, writes empty
// elements as "<a />" and leaves CR in text as it is: lines end with `newline` here, and a CR
// of the text is written as a reference so that it survives the reader's line-end
// normalisation. Text cannot hold " />": ">" is escaped.
std::string FinishOutput(std::string_view raw, std::string_view newline);

class StringWriter : public pugi::xml_writer {
  public:
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

}  // namespace cineshelf::nfo_xml
