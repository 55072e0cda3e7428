/*
 * Word-level helpers for reading release names. They decode UTF-8 one code point at a time, cut
 * Chinese release tags and site addresses out of a name, and read the cut's name. They also
 * recognize names that carry no title (disc labels, ripper suffixes, made-up abbreviations,
 * hash-like names) and the prefixes and markers around a title. No function keeps state between
 * calls; the fixed tag tables are the only shared data. Malformed UTF-8 decodes to the replacement
 * character, which the letter tests treat as a letter.
 */
#include "metadata/release_words.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "library/ascii_case.h"
#include "metadata/release_tags.h"

namespace cineshelf {
namespace {

using namespace std::string_view_literals;

// Lower-case ASCII letters and digits only; capitals fail.
bool IsLowerAlnum(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z'); }

// Chinese release tags, longest first, as they are glued before or after a title.
constexpr std::array kChineseTags = {
    "中英双字幕"sv, "国粤英三语"sv, "导演剪辑版"sv, "中英双字"sv, "中英字幕"sv, "中文字幕"sv,
    "国英双语"sv,   "国粤双语"sv,   "国语中字"sv,   "粤语中字"sv, "英语中字"sv, "韩语中字"sv,
    "日语中字"sv,   "国语配音"sv,   "特效字幕"sv,   "官方中字"sv, "无删减"sv,   "未删减"sv,
    "完整版"sv,     "加长版"sv,     "修复版"sv,     "重制版"sv,   "收藏版"sv,   "无水印"sv,
    "中字"sv,       "双字"sv,       "双语"sv,       "国语"sv,     "粤语"sv,     "国粤"sv,
    "英语"sv,       "日语"sv,       "韩语"sv,       "法语"sv,     "中英"sv,     "简繁"sv,
    "简体"sv,       "繁体"sv,       "字幕"sv,       "内封"sv,     "内嵌"sv,     "外挂"sv,
    "高清"sv,       "超清"sv,       "蓝光"sv,       "原盘"sv,     "高码"sv,     "压制"sv};

// Endings of site addresses. RemoveSiteAddresses needs a host label before each ending and nothing
// alphanumeric after it.
constexpr std::array kSiteEndings = {".com"sv, ".net"sv, ".org"sv, ".cn"sv,   ".cc"sv,
                                     ".tv"sv,  ".la"sv,  ".me"sv,  ".info"sv, ".xyz"sv,
                                     ".top"sv, ".vip"sv, ".co"sv,  ".io"sv};

// Endings that are also words or word endings. A host before them must hold a digit to count as a
// site.
bool IsWordLikeEnding(std::string_view ending) {
    return ending == ".me" || ending == ".net" || ending == ".tv" || ending == ".la" ||
           ending == ".co" || ending == ".io" || ending == ".info" || ending == ".top" ||
           ending == ".vip";
}

// The lower-case words of a name, separated by single blanks, the apostrophe kept.
std::string Words(std::string_view name) {
    // For example, "The.Director's_Cut (2001)" gives "the director's cut 2001". A run of
    // separators makes one blank, and no blank is left at either end.
    std::string words;
    for (char c : name) {
        const bool separator = c == '.' || c == '_' || c == ' ' || c == '-' || c == '(' ||
                               c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
        if (separator) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += AsciiLower(c);
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// Emoji and symbol blocks, plus two code points used inside emoji sequences. Both StripPictographs
// and IsTitleCharacter use it.
bool IsPictograph(char32_t point) {
    return (point >= 0x1F000 && point <= 0x1FAFF) || (point >= 0x2600 && point <= 0x27BF) ||
           (point >= 0x2B00 && point <= 0x2BFF) || point == 0xFE0F || point == 0x200D ||
           (point >= 0x1F1E6 && point <= 0x1F1FF);
}

// A letter or digit of any script: ASCII, the accented Latin, Greek and Cyrillic letters,
// and the wide scripts past their punctuation blocks.
bool IsTitleCharacter(char32_t point) {
    // ASCII counts only as a letter or digit after lowering.
    if (point < 0x80) return IsLowerAlnum(AsciiLower(static_cast<char>(point)));
    // Bytes that are not UTF-8 (a name in GBK, say) may well be letters.
    if (point == 0xFFFD) return true;
    if (point < 0xC0 || IsPictograph(point)) return false;
    if (point < 0x2000) return true;
    if (point < 0x2E80) return false;                      // punctuation, arrows, shapes
    if (point >= 0x3000 && point <= 0x303F) return false;  // CJK punctuation
    if (point >= 0xFF00 && point <= 0xFF0F) return false;  // full-width punctuation
    return true;
}

// `text` cut at each of `separators`, empty pieces kept.
std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separators) {
    // Empty pieces are kept, and an empty `text` gives one empty piece, so the result is never
    // empty and front() is always valid: "a..b" cut at "." gives "a", "", "b".
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find_first_of(separators); at != std::string_view::npos;
         at = text.find_first_of(separators, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// Any strength counts, weak included.
bool IsTag(std::string_view word) { return TagStrengthOf(word) != TagStrength::kNone; }

// Whether `part` is spelled with letters of `letters` in their order.
bool SpelledWith(std::string_view part, std::string_view letters) {
    // A subsequence test: each letter is searched after the previous match. "tdk" in
    // "thedarkknight" finds t at 0, d at 3 and k at 6. An empty part always passes.
    std::size_t at = 0;
    for (char c : part) {
        at = letters.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
}

// "-x02-", "-f21-" at `at`: the marker's length, or 0.
std::size_t MarkerAt(std::string_view name, std::size_t at, char letter) {
    // The marker is a dash, the given lower-case letter, one or two digits and a dash. "-x01-"
    // returns 5 and "-x1-" returns 4, while "-x123-" returns 0 because a third digit stands where
    // the closing dash must be.
    if (name.substr(at, 2) != std::string{'-', letter}) return 0;
    std::size_t end = at + 2;
    while (end < name.size() && end - at - 2 < 2 && IsAsciiDigit(name[end])) ++end;
    if (end == at + 2 || end >= name.size() || name[end] != '-') return 0;
    return end + 1 - at;
}

}  // namespace

// Requires at < text.size(). Decodes one UTF-8 sequence from its lead byte. A continuation byte as
// lead, a sequence cut off by the end, or a bad continuation byte each give the replacement
// character 0xFFFD with length 1, so callers always advance. For example, C3 A9 has length 2; the
// mask 0x7F >> 2 = 0x1F keeps 0x03, and (0x03 << 6) | 0x29 = 0xE9.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        point = (point << 6) | (next & 0x3F);
    }
    return {point, length};
}

// Removes the Chinese release tags glued to the start or the end of `word`.
std::string StripChineseTags(std::string word) {
    bool changed = true;
    // Repeats whole passes until one removes nothing, so several tags glued on in a row all come
    // off. A word made only of tags ends empty.
    while (changed && !word.empty()) {
        changed = false;
        for (std::string_view tag : kChineseTags) {
            // Matches bytes of UTF-8 text, and for each tag tries the end before the start.
            if (word.size() >= tag.size() && std::string_view(word).ends_with(tag)) {
                word.erase(word.size() - tag.size());
                changed = true;
            } else if (word.size() >= tag.size() && std::string_view(word).starts_with(tag)) {
                word.erase(0, tag.size());
                changed = true;
            }
        }
    }
    return word;
}

// Cuts site addresses ("www.ygdy8.com", "dygod.net") out of `name`.
std::string RemoveSiteAddresses(std::string name) {
    // Positions found in the lower-case copy are used to cut the original, so the original's case
    // is kept outside the cuts.
    const std::string lower = AsciiLower(name);
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (std::string_view ending : kSiteEndings) {
        for (std::size_t at = lower.find(ending); at != std::string::npos;
             at = lower.find(ending, at + 1)) {
            const std::size_t end = at + ending.size();
            // An ending followed by a letter or digit is part of a longer word, so the ".com" in
            // "the.company" is no address.
            if (end < lower.size() && IsAsciiAlnum(lower[end])) continue;
            std::size_t begin = at;
            // The host is one label: "MkvCage.com", not "Life.1946.999MB.MkvCage.com".
            while (begin > 0 && (IsAsciiAlnum(lower[begin - 1]) || lower[begin - 1] == '-')) {
                --begin;
            }
            // A bare ".com" after a word of the title is no address: it needs a host name.
            if (begin == at) continue;
            // ".me", ".net", ".tv" also end words of titles ("Stand.by.Me", "The.Net"): only
            // a host with a digit in it ("dy2018.me") is taken for a site; "www." is below.
            const std::string_view host(lower.data() + begin, at - begin);
            if (IsWordLikeEnding(ending) &&
                std::none_of(host.begin(), host.end(), [](char c) { return IsAsciiDigit(c); })) {
                continue;
            }
            // For example, "Life.1946.999MB.MkvCage.com" backs up from ".com" over "MkvCage",
            // stops at the dot, and cuts only "MkvCage.com".
            cuts.emplace_back(begin, end);
        }
    }
    for (std::size_t at = lower.find("www."); at != std::string::npos;
         at = lower.find("www.", at + 1)) {
        std::size_t end = at;
        while (end < lower.size() &&
               (IsAsciiAlnum(lower[end]) || lower[end] == '.' || lower[end] == '-')) {
            ++end;
        }
        // "www.example.tv.Heat.1995": the address ends with its first ending.
        std::size_t firstEnding = end;
        for (std::string_view ending : kSiteEndings) {
            for (auto e = lower.find(ending, at + 4); e != std::string::npos && e < firstEnding;
                 e = lower.find(ending, e + 1)) {
                const std::size_t after = e + ending.size();
                // An ending counts only where no letter or digit follows it. Each search stops
                // before the current firstEnding, so the nearest such ending of any kind bounds
                // the address.
                if (after >= lower.size() || !IsAsciiAlnum(lower[after])) {
                    firstEnding = after;
                    break;
                }
            }
        }
        cuts.emplace_back(at, std::min(end, firstEnding));
    }
    // Cuts are sorted by start so that overlapping cuts merge, such as an address found by both
    // passes: a cut already covered is skipped, and each kept cut leaves a single blank.
    std::sort(cuts.begin(), cuts.end());
    std::string kept;
    std::size_t from = 0;
    for (const auto& [begin, end] : cuts) {
        if (end <= from) continue;
        if (begin > from) kept.append(name, from, begin - from);
        kept += ' ';
        from = std::max(from, end);
    }
    if (from < name.size()) kept.append(name, from);
    return kept;
}

// Returns the cut's label, or an empty string for none. A "{edition-…}" label comes first and is
// returned in its original case. Otherwise the lower-case words are searched for the phrases
// below, and then the raw name for a capital "SE".
std::string ReadEdition(std::string_view name) {
    // A Plex-style tag names the cut as the user wrote it.
    const std::string lower = Words(name);
    const std::string raw(name);
    const std::string rawLower = AsciiLower(name);
    // Found without regard to case through rawLower; the 9 characters skipped are the length of
    // "{edition-".
    if (const auto at = rawLower.find("{edition-"); at != std::string::npos) {
        const auto end = raw.find('}', at);
        if (end != std::string::npos) return raw.substr(at + 9, end - at - 9);
    }
    // Longest first, so that "extended cut" is not read as "extended".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kCuts = {{
        {"director's cut"sv, "Director's Cut"sv},
        {"directors cut"sv, "Director's Cut"sv},
        {"director cut"sv, "Director's Cut"sv},
        {"collector's edition"sv, "Collector's Edition"sv},
        {"edition collector"sv, "Collector's Edition"sv},
        {"open matte"sv, "Open Matte"sv},
        {"anniversary edition"sv, "Anniversary Edition"sv},
        {"ultimate edition"sv, "Ultimate Edition"sv},
        {"special edition"sv, "Special Edition"sv},
        {"extended edition"sv, "Extended"sv},
        {"extended cut"sv, "Extended"sv},
        {"theatrical cut"sv, "Theatrical"sv},
        {"final cut"sv, "Final Cut"sv},
        {"unrated cut"sv, "Unrated"sv},
        {"extended"sv, "Extended"sv},
        {"theatrical"sv, "Theatrical"sv},
        {"unrated"sv, "Unrated"sv},
        {"uncut"sv, "Uncut"sv},
        {"imax"sv, "IMAX"sv},
        {"remastered"sv, "Remastered"sv},
        {"criterion"sv, "Criterion"sv},
        {"dc"sv, "Director's Cut"sv},
        {"director's"sv, "Director's Cut"sv},
    }};
    // Padding with blanks makes each needle match whole words only, so " extended " does not match
    // inside "extendedly".
    const std::string padded = " " + lower + " ";
    for (const auto& [words, label] : kCuts) {
        const std::string needle = " " + std::string(words) + " ";
        const auto at = padded.find(needle);
        // The first word is the title's, whatever it says ("Extended Family").
        if (at != std::string::npos && at > 0) return std::string(label);
    }
    // "SE" in capitals: a Special Edition ("Se" is a word of titles in several languages).
    for (std::size_t at = raw.find("SE", 1); at != std::string::npos; at = raw.find("SE", at + 1)) {
        if (!IsAsciiAlnum(raw[at - 1]) && (at + 2 == raw.size() || !IsAsciiAlnum(raw[at + 2]))) {
            return "Special Edition";
        }
    }
    return {};
}

bool IsJunkWord(std::string_view word) {
    if (word.empty()) return true;
    // A hashtag or handle: '#' or '@' followed by a letter or digit.
    if ((word.front() == '#' || word.front() == '@') && word.size() > 1 && IsAsciiAlnum(word[1])) {
        return true;
    }
    // A percentage such as "100%"; a lone "%" is not caught here.
    if (word.size() > 1 && word.back() == '%' &&
        std::all_of(word.begin(), word.end() - 1, IsAsciiDigit)) {
        return true;
    }
    // ASCII punctuation between words ("&", "-") is left to the title's own trimming.
    if (std::all_of(word.begin(), word.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // Any other pure-ASCII word is not junk here.
        return false;
    }
    // A non-ASCII word is junk only when none of its code points is a title character, such as a
    // word of emoji or CJK punctuation alone. Undecodable bytes count as letters.
    for (std::size_t i = 0; i < word.size();) {
        const auto [point, length] = CodePointAt(word, i);
        if (IsTitleCharacter(point)) return false;
        i += length;
    }
    return true;
}

std::string StripPictographs(std::string_view word) {
    std::string kept;
    for (std::size_t i = 0; i < word.size();) {
        const auto [point, length] = CodePointAt(word, i);
        // Bytes that are not UTF-8 decode to 0xFFFD, which is not a pictograph, so they are kept
        // one by one.
        if (!IsPictograph(point)) kept.append(word.substr(i, length));
        i += length;
    }
    return kept;
}

// True for a stem of lower-case letters, digits and at least one inner dash, such as "grp-abbr". A
// capital, a dot, a blank, or a dash at either end makes it false.
bool IsObfuscatedName(std::string_view stem) {
    if (stem.find('-') == std::string_view::npos) return false;
    if (!std::all_of(stem.begin(), stem.end(), [](char c) { return IsLowerAlnum(c) || c == '-'; }))
        return false;
    return stem.front() != '-' && stem.back() != '-';
}

// `ripped` is always set. It is false unless the stem ends in '_', then 't' or 'T', then two
// digits, with at least one character before them: "Heat_t01" gives "Heat".
std::string StripRipperSuffix(std::string_view stem, bool& ripped) {
    ripped = false;
    // "_t00" … "_t99", as the ripper numbers a disc's titles.
    if (stem.size() > 4 && stem[stem.size() - 4] == '_' &&
        AsciiLower(stem[stem.size() - 3]) == 't' && IsAsciiDigit(stem[stem.size() - 2]) &&
        IsAsciiDigit(stem.back())) {
        ripped = true;
        return std::string(stem.substr(0, stem.size() - 4));
    }
    return std::string(stem);
}

bool IsDiscLabel(std::string_view label) {
    const std::string lower = AsciiLower(label);
    // Whole-word labels are matched without regard to case.
    if (lower == "title" || lower == "disc" || lower == "disk" || lower == "dvd" ||
        lower == "bluray" || lower == "movie") {
        return true;
    }
    // A prefix followed only by digits, '_' or blanks, such as "disc1", "dvd_2" or "bd 3".
    for (std::string_view prefix : {"disc"sv, "disk"sv, "dvd"sv, "bd"sv}) {
        if (lower.starts_with(prefix) && lower.size() > prefix.size() &&
            std::all_of(lower.begin() + static_cast<std::ptrdiff_t>(prefix.size()), lower.end(),
                        [](char c) { return IsAsciiDigit(c) || c == '_' || c == ' '; })) {
            return true;
        }
    }
    // "D1", "A1", "B12": a letter and a number.
    return lower.size() >= 2 && lower.size() <= 3 && lower[0] >= 'a' && lower[0] <= 'z' &&
           std::all_of(lower.begin() + 1, lower.end(), IsAsciiDigit);
}

bool IsMadeUpName(std::string_view stem) {
    // Only the text before the first dot is checked as the name; every piece after a dot must be a
    // tag.
    const std::vector<std::string_view> dotted = SplitAt(stem, ".");
    const std::vector<std::string_view> parts = SplitAt(dotted.front(), "-_");
    // At least two parts, each non-empty lower-case letters and digits. "grp-abbr.720p" passes,
    // and so does "grp-abbr" (it has no dotted pieces), while "Grp-abbr" and "grp--abbr" fail.
    if (parts.size() < 2) return false;
    for (std::string_view part : parts) {
        if (part.empty() || !std::all_of(part.begin(), part.end(), IsLowerAlnum)) return false;
    }
    return std::all_of(dotted.begin() + 1, dotted.end(), IsTag);
}

// Tests whether any dash- or underscore-separated part of the made-up name, taken before its first
// dot, could come from `title` by one of three rules.
bool AbbreviatesTitle(std::string_view madeUp, std::string_view title) {
    std::string letters;
    std::string initials;
    std::vector<std::string> words;
    const std::string lowerTitle = AsciiLower(title);
    // Title words are lowered and cut down to ASCII letters and digits; a word left with none is
    // dropped from all three forms.
    for (std::string_view word : SplitAt(lowerTitle, " .-_'")) {
        std::string kept;
        for (char c : word) {
            if (IsLowerAlnum(c)) kept += c;
        }
        if (kept.empty()) continue;
        letters += kept;
        initials += kept.front();
        words.push_back(std::move(kept));
    }
    const std::string_view name = madeUp.substr(0, madeUp.find('.'));
    for (std::string_view part : SplitAt(name, "-_")) {
        // With the title "The Dark Knight", the letters are "thedarkknight" and the initials
        // "tdk". A part "tdk" passes the first test as a subsequence of the letters, and a part
        // "dk" passes the second.
        if (part.size() >= 3 && SpelledWith(part, letters)) return true;
        if (part.size() >= 2 && SpelledWith(part, initials)) return true;
        for (const std::string& word : words) {
            // Four or more shared opening letters with a title word: "knig" or "knightfall"
            // matches "knight".
            if (part.size() >= 4 && word.size() >= 4 && part.substr(0, 4) == word.substr(0, 4)) {
                return true;
            }
        }
    }
    return false;
}

bool IsHashName(std::string_view name) {
    const std::vector<std::string_view> parts = SplitAt(name, "-");
    // Needs at least three dash-separated parts and twelve characters, with each part made of
    // ASCII letters and digits and holding at least one digit. "a1b2-c3d4-e5f6" passes, while
    // "spider-man-3" fails on its parts without digits.
    if (parts.size() < 3 || name.size() < 12) return false;
    return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), IsAsciiAlnum) &&
               std::any_of(part.begin(), part.end(), IsAsciiDigit);
    });
}

std::string StripSceneGroupPrefix(std::string_view name) {
    // A capital anywhere means the name is not all lower case, and it is returned as it is.
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return std::string(name);
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string(name);
    const std::vector<std::string_view> parts = SplitAt(name.substr(0, dot), "-");
    const std::string_view group = parts.front();
    // The group is the first dash piece of the text before the first dot, and it must be two to
    // eight lower-case letters or digits.
    if (parts.size() < 2 || group.size() < 2 || group.size() > 8 ||
        !std::all_of(group.begin(), group.end(), IsLowerAlnum)) {
        return std::string(name);
    }
    std::size_t first = 1;
    while (first + 1 < parts.size() && IsTag(parts[first])) ++first;
    const std::string_view opening = parts[first];
    // When no tag was skipped, only an article shows that the first piece is a group:
    // "grp-the.film.2010" gives "the.film.2010", while "spider-man.2002" stays whole.
    if (first == 1 && opening != "the" && opening != "a" && opening != "an") {
        return std::string(name);
    }
    // `opening` points into `name`, so its offset is the pointer difference.
    return std::string(name.substr(opening.data() - name.data()));
}

std::string StripReleaseGroupPrefix(std::string_view name, std::string_view group) {
    // Needs the group, case ignored, then a dash, then at least one more character; otherwise the
    // name comes back unchanged.
    if (group.empty() || name.size() <= group.size() + 1 || name[group.size()] != '-' ||
        !EqualsIgnoringAsciiCase(name.substr(0, group.size()), group)) {
        return std::string(name);
    }
    return std::string(name.substr(group.size() + 1));
}

std::string ReleaseGroupOf(std::string_view folderName) {
    // The group is the text after the last dash, two or more ASCII letters or digits:
    // "Heat.1995.1080p.BluRay.x264-GRP" gives "GRP". A last piece holding a dot, or only one
    // character long, gives an empty string.
    const std::size_t dash = folderName.rfind('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view group = folderName.substr(dash + 1);
    if (group.size() < 2 || !std::all_of(group.begin(), group.end(), IsAsciiAlnum)) return {};
    return std::string(group);
}

std::string StripDiscFolderPrefix(std::string_view name) {
    // Case is ignored, the prefix must be followed by something, and at most one prefix is
    // removed.
    for (std::string_view folder : {"video_ts-"sv, "bdmv-"sv}) {
        if (name.size() > folder.size() &&
            EqualsIgnoringAsciiCase(name.substr(0, folder.size()), folder)) {
            return std::string(name.substr(folder.size()));
        }
    }
    return std::string(name);
}

ExtraSplit SplitExtraMarker(std::string_view name) {
    ExtraSplit split;
    // An "-f" marker drops itself and everything before it, and the scan goes on in what is left.
    // The first "-x" marker then splits the film before it from the extra after it:
    // "Coll-f21-Heat-x01-Trailer" gives the film "Heat" and the extra "Trailer".
    for (std::size_t at = 0; at < name.size(); ++at) {
        if (const std::size_t length = MarkerAt(name, at, 'f'); length > 0) {
            name.remove_prefix(at + length);
            at = 0;
        }
        if (const std::size_t length = MarkerAt(name, at, 'x'); length > 0) {
            split.film = std::string(name.substr(0, at));
            split.extra = std::string(name.substr(at + length));
            return split;
        }
    }
    // With no "-x" marker, the whole name, less any dropped prefix, is the film.
    split.film = std::string(name);
    return split;
}

}  // namespace cineshelf
