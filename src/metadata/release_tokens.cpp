/*
 * Takes a release name apart before its words are read. TakeGroups lifts the bracketed groups out
 * into Group records and returns the text outside them, and Tokenize cuts text into tokens.
 * AddGroup sets each group's role from its bracket kind, its content and the text gathered before
 * it, so the left-to-right walk of TakeGroups matters. IsReleaseYear and IsWideScript are the
 * shared tests behind AddGroup and Tokenize. The year's upper bound is passed in as latestYear.
 */
#include "metadata/release_tokens.h"

#include <algorithm>
#include <array>
#include <utility>

#include "library/ascii_case.h"
#include "metadata/release_name.h"
#include "metadata/release_words.h"

namespace cineshelf {
namespace {

// Decodes `text` with CodePointAt and stops at the first wide-script code point. AddGroup runs it
// on the text before a group, so that a wide-script title's round brackets keep their words.
bool HasWideScript(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto [point, length] = CodePointAt(text, i);
        if (IsWideScript(point)) return true;
        i += length;
    }
    return false;
}

// Adds the group `content` found after the text `before`. Round brackets after the title has
// begun hold another name of the film or a person, and perhaps a year ("(Alain Cavalier,
// 1967)"); where a wide-script title comes before them, their words stay as words.
void AddGroup(std::string content, bool round, bool keepsText, std::string_view before,
              std::vector<Group>& groups, int latestYear) {
    // The year test uses the trimmed text while the stored content keeps the original, so "(1995
    // )" still counts as a year.
    const std::string trimmed = TrimPunctuation(content);
    const std::size_t at = before.size();
    // Square, 【】 and curly groups (keepsText false), and any bare year, are always left out.
    if (IsReleaseYear(trimmed, latestYear) || !keepsText) {
        groups.push_back({std::move(content), GroupRole::kLeftOut, at});
        return;
    }
    // Any ASCII letter or digit, or any byte of a multibyte character, before the group means the
    // title has begun; punctuation and blanks alone do not.
    const bool titleBegun = std::any_of(before.begin(), before.end(), [](char c) {
        return IsAsciiAlnum(c) || static_cast<unsigned char>(c) >= 0x80;
    });
    if (!titleBegun) {
        // "(1)The Girl…": an index before the title.
        const bool index = trimmed.size() <= 2 && AllAsciiDigits(trimmed);
        groups.push_back({std::move(content), index ? GroupRole::kLeftOut : GroupRole::kText, at});
        return;
    }
    // After the title, full-width round brackets and 《》 groups keep their words in the name, and
    // so do round groups that follow wide-script text.
    if (!round || HasWideScript(before)) {
        groups.push_back({std::move(content), GroupRole::kText, at});
        return;
    }
    const std::size_t size = trimmed.size();
    // Splits a trailing year off an other-title group. "Alain Cavalier, 1967" (20 characters) ends
    // in "1967" with a blank at index 15, so the year goes in as a left-out group and "Alain
    // Cavalier," becomes the other title. Both groups share the same `at`.
    if (size > 5 && IsReleaseYear(trimmed.substr(size - 4), latestYear) &&
        !IsAsciiAlnum(trimmed[size - 5])) {
        groups.push_back({trimmed.substr(size - 4), GroupRole::kLeftOut, at});
        content = trimmed.substr(0, size - 5);
    }
    groups.push_back({std::move(content), GroupRole::kOtherTitle, at});
}

}  // namespace

bool IsWideScript(char32_t point) {
    return (point >= 0x2E80 && point <= 0x9FFF) || (point >= 0xAC00 && point <= 0xD7AF) ||
           (point >= 0xF900 && point <= 0xFAFF) || (point >= 0xFF01 && point <= 0xFFEF);
}

bool IsReleaseYear(std::string_view text, int latestYear) {
    // The text is exactly four ASCII digits by the time stoi runs, so stoi cannot fail or overflow
    // here.
    if (text.size() != 4 || !AllAsciiDigits(text)) return false;
    const int year = std::stoi(std::string(text));
    return year >= kFirstFilmYear && year <= latestYear;
}

std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string current;
    // Set for the token being built when a script change split it off its neighbor; finish resets
    // it.
    bool glue = false;
    int previousWide = -1;  // -1 none, 0 ASCII letter or digit, 1 wide script
    auto finish = [&] {
        if (!current.empty()) tokens.push_back({std::move(current), glue});
        current.clear();
        glue = false;
        previousWide = -1;
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto [point, length] = CodePointAt(text, i);
        const char c = text[i];
        // Besides ASCII blanks, underscores, tabs and commas, two wide-script code points also
        // separate words. `c` is only the first byte, so a multibyte character never matches the
        // ASCII tests.
        bool separator =
            c == ' ' || c == '_' || c == '\t' || c == ',' || point == 0x3000 || point == 0xFF0C;
        if (c == '.') {
            // A dot stays inside a word only when exactly one digit stands on each side: "5.1" and
            // "2.0" stay whole, while "2019.1080p" splits because more digits surround the dot.
            const bool digitDot = i > 0 && i + 1 < text.size() && IsAsciiDigit(text[i - 1]) &&
                                  IsAsciiDigit(text[i + 1]) &&
                                  (i < 2 || !IsAsciiDigit(text[i - 2])) &&
                                  (i + 2 >= text.size() || !IsAsciiDigit(text[i + 2]));
            // Keeps "h.264" and "x.265" whole: the dot after a lone h or x that is followed by
            // "26".
            const bool codecDot =
                (current == "h" || current == "H" || current == "x" || current == "X") &&
                text.substr(i + 1, 2) == "26";
            separator = !digitDot && !codecDot;
        }
        if (separator) {
            finish();
            i += length;
            continue;
        }
        // 1 for a wide-script character, 0 for an ASCII letter or digit, -1 for anything else.
        // Punctuation joins the current token without changing previousWide.
        const int wide = IsWideScript(point) ? 1 : (point < 0x80 && IsAsciiAlnum(c) ? 0 : -1);
        // A switch between wide script and ASCII letters or digits splits the word, so "霸王别姬1993"
        // gives the title token and a glued "1993".
        if (wide >= 0 && previousWide >= 0 && wide != previousWide && !current.empty()) {
            tokens.push_back({std::move(current), glue});
            current.clear();
            glue = true;
        }
        if (wide >= 0) previousWide = wide;
        current.append(text.substr(i, length));
        i += length;
    }
    finish();
    return tokens;
}

// Returns an empty string when `text` holds only these characters; punctuation inside the text is
// kept.
std::string TrimPunctuation(std::string text) {
    constexpr std::string_view kPunctuation = " -_,.;:~+&|/\\'\"!?*#@=";
    const std::size_t begin = text.find_first_not_of(kPunctuation);
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(kPunctuation);
    return text.substr(begin, end - begin + 1);
}

std::string TakeGroups(std::string_view name, std::vector<Group>& groups, int latestYear) {
    // Pairs are tried in this order at each position. Index 3, the ASCII round bracket, sets the
    // `round` flag, and indices 3 to 5 are the kinds whose words may stay (keepsText).
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPairs = {
        {{"[", "]"}, {"【", "】"}, {"{", "}"}, {"(", ")"}, {"（", "）"}, {"《", "》"}}};
    std::string rest;
    for (std::size_t i = 0; i < name.size();) {
        bool matched = false;
        for (std::size_t p = 0; p < kPairs.size(); ++p) {
            const auto& [open, close] = kPairs[p];
            if (name.substr(i, open.size()) != open) continue;
            // Only the nearest closing mark counts, so groups do not nest: "[a [b] c]" closes at
            // the first ']'.
            const std::size_t end = name.find(close, i + open.size());
            // With no closing mark, the other kinds are not tried at this position, and the
            // character falls to the code below.
            if (end == std::string_view::npos) break;
            AddGroup(std::string(name.substr(i + open.size(), end - i - open.size())), p == 3,
                     p >= 3, rest, groups, latestYear);
            // Each group is replaced by blanks, with a text group's words between them, so the
            // words on either side never run together. AddGroup recorded `at` as the length of
            // `rest` before these blanks.
            rest += ' ';
            // AddGroup always pushes at least one group, so back() exists. For a split other-title
            // it is the title group, not the year.
            if (groups.back().role == GroupRole::kText) rest += groups.back().content;
            rest += ' ';
            i = end + close.size();
            matched = true;
            break;
        }
        if (!matched) {
            // A bracket that is never closed is dropped.
            const char c = name[i];
            // Only ASCII brackets turn into blanks; the bytes of an unmatched wide bracket are
            // copied like any other character.
            if (c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}') {
                rest += ' ';
                ++i;
                continue;
            }
            rest += c;
            ++i;
        }
    }
    return rest;
}

}  // namespace cineshelf
