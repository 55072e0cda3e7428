#include "metadata/nfo_encoding.h"

#include "library/ascii_case.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace cineshelf {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Where the declaration is looked for: real declarations are a few dozen bytes long.
constexpr std::size_t kDeclarationLimit = 512;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct EncodingAlias {
    std::string_view label;
    const char* iconvName;  // nullptr: already UTF-8, nothing to convert
};

// Labels that NFO writers use, mapped to what the bytes behind them really are.
constexpr std::array kAliases = {
    EncodingAlias{"utf-8", nullptr},
    EncodingAlias{"utf8", nullptr},
    // A declaration readable as ASCII cannot be UTF-16 or UTF-32, whatever it claims.
    EncodingAlias{"utf-16", nullptr},
    EncodingAlias{"utf-16le", nullptr},
    EncodingAlias{"utf-16be", nullptr},
    EncodingAlias{"utf-32", nullptr},
    EncodingAlias{"gbk", "GB18030"},
    EncodingAlias{"gb2312", "GB18030"},
    EncodingAlias{"gb18030", "GB18030"},
    EncodingAlias{"gb_2312-80", "GB18030"},
    EncodingAlias{"csgb2312", "GB18030"},
    EncodingAlias{"euc-cn", "GB18030"},
    EncodingAlias{"x-gbk", "GB18030"},
    EncodingAlias{"cp936", "GB18030"},
    EncodingAlias{"ms936", "GB18030"},
    EncodingAlias{"windows-936", "GB18030"},
    EncodingAlias{"big5", "CP950"},
    EncodingAlias{"big-5", "CP950"},
    EncodingAlias{"cn-big5", "CP950"},
    EncodingAlias{"csbig5", "CP950"},
    EncodingAlias{"x-x-big5", "CP950"},
    EncodingAlias{"cp950", "CP950"},
    EncodingAlias{"ms950", "CP950"},
    EncodingAlias{"windows-950", "CP950"},
    EncodingAlias{"big5-hkscs", "BIG5-HKSCS"},
    EncodingAlias{"shift_jis", "CP932"},
    EncodingAlias{"shift-jis", "CP932"},
    EncodingAlias{"sjis", "CP932"},
    EncodingAlias{"x-sjis", "CP932"},
    EncodingAlias{"ms_kanji", "CP932"},
    EncodingAlias{"csshiftjis", "CP932"},
    EncodingAlias{"windows-31j", "CP932"},
    EncodingAlias{"cp932", "CP932"},
    EncodingAlias{"ms932", "CP932"},
    EncodingAlias{"iso-8859-1", "CP1252"},
    EncodingAlias{"iso8859-1", "CP1252"},
    EncodingAlias{"iso_8859-1", "CP1252"},
    EncodingAlias{"latin1", "CP1252"},
    EncodingAlias{"latin-1", "CP1252"},
    EncodingAlias{"l1", "CP1252"},
    EncodingAlias{"cp819", "CP1252"},
    EncodingAlias{"us-ascii", "CP1252"},
    EncodingAlias{"ascii", "CP1252"},
    EncodingAlias{"windows-1252", "CP1252"},
    EncodingAlias{"cp1252", "CP1252"},
    EncodingAlias{"x-cp1252", "CP1252"},
};

// A label other than the known ones goes to iconv as it is, but only when it looks like an
// encoding name: iconv would read "//" suffixes in it as conversion options.
bool IsPlainLabel(std::string_view label) {
    return !label.empty() && label.size() <= 40 &&
           std::all_of(label.begin(), label.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == ':';
           });
}

// Converts `input` from `from` to UTF-8. Each invalid or cut-off unit of `unit` bytes becomes
// U+FFFD. Returns false, leaving `output` alone, when iconv does not know `from`.
bool ConvertWithIconv(std::string_view input, const char* from, std::size_t unit,
                      std::string& output) {
    const iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::string converted;
    converted.resize(input.size() * 2 + 16);
    // iconv's interface takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = converted.data() + used;
        std::size_t outLeft = converted.size() - used;
        const std::size_t result = ::iconv(cd, &in, &inLeft, &out, &outLeft);
        used = converted.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            converted.resize(converted.size() * 2);
            continue;
        }
        // EILSEQ (a unit the encoding does not have) or EINVAL (the text ends inside a
        // character): mark the spot and go on after it.
        if (converted.size() - used < kReplacement.size()) {
            converted.resize(converted.size() * 2);
        }
        std::memcpy(converted.data() + used, kReplacement.data(), kReplacement.size());
        used += kReplacement.size();
        const std::size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    }
    ::iconv_close(cd);
    converted.resize(used);
    output = std::move(converted);
    return true;
}

}  // namespace

std::string_view DeclaredEncoding(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size() && start < kDeclarationLimit && IsBlank(bytes[start])) {
        ++start;
    }
    if (bytes.substr(start, 5) != "<?xml") {
        return {};
    }
    const std::string_view window = bytes.substr(start + 5, kDeclarationLimit);
    const std::string_view declaration = window.substr(0, window.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) {
        return {};
    }
    at += 8;
    while (at < declaration.size() && IsBlank(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != '=') {
        return {};
    }
    ++at;
    while (at < declaration.size() && IsBlank(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return {};
    }
    const char quote = declaration[at++];
    const std::size_t end = declaration.find(quote, at);
    if (end == std::string_view::npos) {
        return {};
    }
    return declaration.substr(at, end - at);
}

void ConvertDocumentToUtf8(std::string& bytes) {
    const std::string_view view = bytes;
    const char* from = nullptr;
    std::string otherLabel;
    std::size_t bom = 0;
    std::size_t unit = 1;
    if (view.starts_with(kUtf8Bom)) {
        bytes.erase(0, kUtf8Bom.size());
        return;
    }
    if (view.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) {
        from = "UTF-32BE", bom = 4, unit = 4;
    } else if (view.starts_with(std::string_view("\xFF\xFE\x00\x00", 4))) {
        from = "UTF-32LE", bom = 4, unit = 4;
    } else if (view.starts_with("\xFE\xFF")) {
        from = "UTF-16BE", bom = 2, unit = 2;
    } else if (view.starts_with("\xFF\xFE")) {
        from = "UTF-16LE", bom = 2, unit = 2;
    } else if (view.starts_with(std::string_view("<\0?\0", 4))) {
        from = "UTF-16LE", unit = 2;  // no mark, but "<?" can only be UTF-16 this way round
    } else if (view.starts_with(std::string_view("\0<\0?", 4))) {
        from = "UTF-16BE", unit = 2;
    } else {
        const std::string_view label = DeclaredEncoding(view);
        if (label.empty()) {
            return;
        }
        const auto alias = std::find_if(kAliases.begin(), kAliases.end(), [&](const auto& a) {
            return EqualsIgnoringAsciiCase(a.label, label);
        });
        if (alias != kAliases.end()) {
            from = alias->iconvName;
        } else if (IsPlainLabel(label)) {
            otherLabel.assign(label);
            from = otherLabel.c_str();
        }
        if (from == nullptr) {
            return;
        }
    }
    ConvertWithIconv(view.substr(bom), from, unit, bytes);
}

}  // namespace cineshelf
