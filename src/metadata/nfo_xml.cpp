#include "metadata/nfo_xml.h"

#include "library/ascii_case.h"

namespace cineshelf::nfo_xml {

bool NameIs(const char* name, std::string_view expected) {
    for (const char c : expected) {
        if (AsciiLower(*name) != c) {
            return false;
        }
        ++name;
    }
    return *name == '\0';
}

bool HasAttribute(pugi::xml_node node, std::string_view name, std::string_view value) {
    for (auto attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        if (NameIs(attribute.name(), name) && NameIs(attribute.value(), value)) {
            return true;
        }
    }
    return false;
}

std::string ElementText(pugi::xml_node element) {
    std::string text;
    for (auto child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
        }
    }
    return text;
}

pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view name) {
    for (auto child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && NameIs(child.name(), name)) {
            return child;
        }
    }
    return {};
}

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

std::optional<std::size_t> NodeEnd(pugi::xml_node node, std::string_view text) {
    if (const auto next = node.next_sibling()) {
        return NodeStart(next, text);
    }
    const auto parent = node.parent();
    if (!parent || parent.type() == pugi::node_document) {
        return text.size();
    }
    const auto parentEnd = NodeEnd(parent, text);
    if (!parentEnd) {
        return std::nullopt;
    }
    const std::size_t endTag = text.substr(0, *parentEnd).rfind(std::string("</") + parent.name());
    if (endTag == std::string_view::npos) {
        return std::nullopt;
    }
    return endTag;
}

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

}  // namespace cineshelf::nfo_xml
