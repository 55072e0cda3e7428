#pragma once

#include <algorithm>
#include <string_view>

// Letter case of ASCII letters only: file names, extensions, XML and INI names compare this
// way; every other byte (a character beyond ASCII included) stays as it is.
namespace cineshelf {

inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

}  // namespace cineshelf
