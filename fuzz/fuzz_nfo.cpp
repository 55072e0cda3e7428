// ReadNfo on arbitrary files, in every encoding it reads. An input starting with a byte below
// 0x10 picks how the rest is presented (a legacy declaration, a byte-order mark, UTF-16 or
// UTF-32 code units); any other input is the file as it is. Whatever reads as a document must
// also come back through FormatNfo and ReadNfo unchanged but for the control characters the
// writer leaves out and the empty names of its genre list.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "metadata/nfo.h"
#include "metadata/nfo_date.h"
#include "metadata/nfo_encoding.h"

namespace {

using namespace cineshelf;

// `text` with each byte as one code unit of `width` bytes.
std::string Widen(std::string_view text, int width, bool bigEndian) {
    std::string wide;
    wide.reserve(text.size() * static_cast<std::size_t>(width));
    for (const char c : text) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        wide += unit;
    }
    return wide;
}

// `rest` with its own declaration replaced by one naming `label`.
std::string Declared(std::string_view rest, std::string_view label) {
    if (rest.starts_with("<?xml")) {
        const auto end = rest.find("?>");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    }
    return "<?xml version=\"1.0\" encoding=\"" + std::string(label) + "\"?>" + std::string(rest);
}

std::string Presented(std::string_view input) {
    if (input.empty() || static_cast<unsigned char>(input[0]) >= 0x10) {
        return std::string(input);
    }
    const std::string_view rest = input.substr(1);
    switch (input[0]) {
        case 1:
            return Declared(rest, "gbk");
        case 2:
            return Declared(rest, "big5");
        case 3:
            return Declared(rest, "Shift_JIS");
        case 4:
            return Declared(rest, "ISO-8859-1");
        case 5:
            return "\xFF\xFE" + Widen(rest, 2, false);
        case 6:
            return "\xFE\xFF" + Widen(rest, 2, true);
        case 7:
            return std::string("\xFF\xFE\0\0", 4) + Widen(rest, 4, false);
        case 8:
            return std::string("\0\0\xFE\xFF", 4) + Widen(rest, 4, true);
        case 9:
            return "\xEF\xBB\xBF" + std::string(rest);
        case 10:
            return Declared(rest, "utf-16");
        case 11:
            return Declared(rest, "EUC-KR");
        case 12:
            return Declared(rest, "KOI8-R");
        case 13:
            return Widen(rest, 2, false);
        case 14:
            return Widen(rest, 2, true);
        default:
            return Declared(rest, "x-unknown-label");
    }
}

bool BlankOnly(const std::string& text) {
    return !text.empty() && text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The writer leaves out the control characters XML 1.0 does not allow (all below 0x20 but
// tab and line ends); the reader keeps what the parser gives.
std::string WithoutControlCharacters(std::string text) {
    std::erase_if(text, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    return text;
}

NfoData AsWritten(NfoData data) {
    for (auto* text : {&data.title, &data.premiered, &data.runtimeMinutes, &data.plot, &data.studio,
                       &data.genres}) {
        *text = WithoutControlCharacters(*text);
    }
    for (auto& name : data.actors) name = WithoutControlCharacters(name);
    // One element per genre name: empty and blank names are not written.
    std::string genres;
    std::string_view rest = data.genres;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string name(rest.substr(0, comma));
        if (!name.empty() && !BlankOnly(name)) {
            genres += (genres.empty() ? "" : ",") + name;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    data.genres = std::move(genres);
    // A date that held one reads as a date once it is gone.
    data.premiered = NormalisedDate(data.premiered);
    return data;
}

// Texts of only blanks (possible through CDATA) are written as such but read as empty.
bool RoundTrips(const NfoData& data) {
    for (const auto* text : {&data.title, &data.premiered, &data.runtimeMinutes, &data.plot,
                             &data.studio, &data.genres}) {
        if (BlankOnly(*text)) return false;
    }
    for (const auto& name : data.actors) {
        if (name.empty() || BlankOnly(name)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = Presented(fuzz::AsText(data, size));
    const auto file = fuzz::ScratchFolder() / "movie.nfo";
    fuzz::WriteBytes(file, bytes);

    NfoData read;
    const bool ok = ReadNfo(file, read);
    if (!ok) {
        FUZZ_CHECK(read == NfoData{});
        return 0;
    }
    for (const auto& name : read.actors) {
        FUZZ_CHECK(!name.empty());
    }
    if (const NfoData written = AsWritten(read); RoundTrips(written)) {
        const auto copy = fuzz::ScratchFolder() / "copy.nfo";
        fuzz::WriteBytes(copy, FormatNfo(read));
        NfoData again;
        FUZZ_CHECK(ReadNfo(copy, again));
        FUZZ_CHECK(again == written);
    }

    std::string converted = bytes;
    ConvertDocumentToUtf8(converted);
    (void)DeclaredEncoding(bytes);
    return 0;
}
