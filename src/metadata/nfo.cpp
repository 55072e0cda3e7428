#include "metadata/nfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>

#include "library/atomic_file.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo_encoding.h"

namespace cineshelf {
namespace {

// Comments and processing instructions are kept so that a root holding only them still
// counts as a root with children. Whitespace-only text is dropped: " " is no title.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// Reads a regular file of at most kMaxNfoBytes. O_NONBLOCK keeps a FIFO that happens to carry
// the name from blocking the open; it is then refused as not a regular file.
bool ReadSmallFile(const std::filesystem::path& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                    static_cast<std::size_t>(info.st_size) <= kMaxNfoBytes;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return ok;
}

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
    for (auto node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        const char* name = node.name();
        if (NameIs(name, "title")) {
            AssignText(node, data.dwTitle);
        } else if (NameIs(name, "runtime")) {
            AssignText(node, data.DwRuntime);
        } else if (NameIs(name, "plot")) {
            AssignText(node, data.dwPlot);
        } else if (NameIs(name, "outline")) {
            if (data.dwPlot.empty()) {
                AssignText(node, data.dwPlot);
            }
        } else if (NameIs(name, "premiered")) {
            AssignText(node, data.DwTime);
        } else if (NameIs(name, "studio")) {
            AssignText(node, data.dwStudio);
        } else if (NameIs(name, "genre")) {
            AssignText(node, genre);
            if (!genre.empty()) {
                if (!data.dwGenre.empty()) {
                    data.dwGenre += ',';
                }
                data.dwGenre += genre;
            }
        } else if (NameIs(name, "actor")) {
            ReadActor(node, data.dwActorList);
        }
    }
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

}  // namespace

bool ReadNfo(const std::filesystem::path& path, NfoData& data) {
    data = NfoData{};
    std::string bytes;
    if (!ReadSmallFile(path, bytes)) {
        return false;
    }
    ConvertDocumentToUtf8(bytes);
    // Without a terminator the in-place parser drops the last character of a cut-off text.
    bytes.push_back('\0');

    pugi::xml_document document;
    const auto result =
        document.load_buffer_inplace(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_utf8);
    // Text after the root element (a link some tools append) is skipped by the parser.
    const pugi::xml_node root = document.document_element();
    if (!root || !root.first_child()) {
        return false;
    }
    // A document broken part way keeps what came before the fault; it counts only when that
    // includes an element, so that stray text in a non-XML file is not taken for a document.
    if (!result &&
        !root.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
        return false;
    }
    ReadElements(root, data);
    return true;
}

std::string FormatNfo(const NfoData& data) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto movie = document.append_child("movie");
    AppendElement(movie, "title", data.dwTitle);
    AppendElement(movie, "Runtime", data.DwRuntime);
    AppendElement(movie, "plot", data.dwPlot);
    AppendElement(movie, "Studio", data.dwStudio);
    AppendElement(movie, "premiered", data.DwTime);
    AppendElement(movie, "genre", data.dwGenre);
    for (const auto& name : data.dwActorList) {
        if (!name.empty()) {
            AppendElement(movie.append_child("actor"), "name", name);
        }
    }
    StringWriter writer;
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);

    // pugixml ends lines with LF, writes empty elements as "<a />" and leaves CR in text as it
    // is. Lines end with CRLF here; a CR of the text is written as a reference so that it
    // survives the reader's line-end normalisation. Text cannot hold " />": ">" is escaped.
    const std::string& raw = writer.text;
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\n') {
            out += "\r\n";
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
