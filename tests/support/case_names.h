#pragma once

// Readable names for the cases of parameterised tests, so that the test listing and CTest show
// ".../Missing" instead of ".../3".

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cineshelf::test {

// `text` as a part of a test name: ASCII letters and digits kept, every other run of characters
// one '_', none at either end. Empty when `text` has no letter or digit.
inline std::string NamePart(std::string_view text) {
    std::string part;
    bool gap = false;
    for (const char c : text) {
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = !part.empty();
            continue;
        }
        if (gap) part += '_';
        gap = false;
        part += c;
    }
    return part;
}

// `text` quoted for a case's printout, control characters escaped: the printout ends up in a
// one-line comment of the test listing.
inline std::string Quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown + '"';
}

// Name generator for suites whose cases have a `name`. A name that is already a valid test name
// is used as it is; any other (a path, a Chinese text) gets its case number appended, so two
// texts that differ only in the characters left out still give two names.
struct CaseName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        const std::string_view name = info.param.name;
        const std::string part = NamePart(name);
        if (!part.empty() && part == name) return part;
        return (part.empty() ? std::string("Case") : part + "_") + std::to_string(info.index);
    }
};

}  // namespace cineshelf::test
