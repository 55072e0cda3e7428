/*
 * Decides how surely each word of a release name is a tag rather than a word of its title, and
 * finds the words that make up a cut's name of several words. Three fixed sets of lower-case words
 * back the three strengths. SingleTagStrength lowers a word once, then tries the strong set and
 * its patterns, then the soft set and the capitals-only codes read as written, then the weak set,
 * so the first test that holds in that order sets the strength. TagStrengthOf adds "+"-joined
 * compounds on top of that. EditionPhraseWords works on its own, on words the caller has already
 * lowered.
 */
#include "metadata/release_tags.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "library/ascii_case.h"

namespace cineshelf {
namespace {

using namespace std::string_view_literals;

// Resolution, source, codec and audio tags: where one stands, the title has ended.
const std::unordered_set<std::string_view>& StrongTags() {
    // Looked up by the exact lower-cased word. The function-local static builds the set once on
    // first use, and its string_views point at literals, so the keys outlive every caller.
    static const std::unordered_set<std::string_view> tags = {
        "480p",   "576p",   "720p",     "1080p",    "1080i",   "2160p",  "4320p",     "4k",
        "8k",     "uhd",    "fhd",      "bluray",   "blu-ray", "bdrip",  "brrip",     "bdremux",
        "remux",  "web-dl", "webdl",    "webrip",   "hdtv",    "hdrip",  "dvdrip",    "dvdscr",
        "dvd5",   "dvd9",   "hdcam",    "hdtc",     "pdtv",    "uhdtv",  "bd",        "bd25",
        "bd50",   "x264",   "x265",     "h264",     "h265",    "h.264",  "h.265",     "hevc",
        "avc",    "xvid",   "divx",     "10bit",    "8bit",    "hi10p",  "av1",       "vp9",
        "mpeg2",  "dts",    "dts-hd",   "dtshd",    "dts-x",   "dtsx",   "ac3",       "eac3",
        "aac",    "ddp",    "dd+",      "truehd",   "atmos",   "flac",   "lpcm",      "hdr",
        "hdr10",  "hdr10+", "dovi",     "sdr",      "amzn",    "nf",     "dsnp",      "hmax",
        "atvp",   "itunes", "yts",      "yify",     "rarbg",   "2ch",    "6ch",       "8ch",
        "dd5.1",  "ddp5.1", "aac2.0",   "aac5.1",   "5.1",     "7.1",    "2.0",       "imax",
        "bdmux",  "brmux",  "bdripmux", "brripmux", "dvdmux",  "dvdivx", "web-dlrip", "webdlrip",
        "vhs",    "vhsrip", "tvrip",    "dvdr",     "dvd-r",   "ac3d",   "hdts",      "mhd",
        "hdlight"};
    return tags;
}

// Words that are tags after the year but may be words of a title before it.
const std::unordered_set<std::string_view>& WeakTags() {
    // Checked last in SingleTagStrength, so a word here that also passes a strong or soft test
    // takes that stronger strength.
    static const std::unordered_set<std::string_view> tags = {
        "hd",         "sd",        "web",        "dvd",        "cam",        "ts",        "tc",
        "r5",         "scr",       "screener",   "dv",         "proper",     "repack",    "rerip",
        "extended",   "unrated",   "uncut",      "remastered", "remaster",   "directors", "dc",
        "limited",    "internal",  "criterion",  "multisubs",  "subbed",     "dubbed",    "dual",
        "complete",   "hsbs",      "sbs",        "hou",        "chinese",    "chs",       "cht",
        "english",    "french",    "german",     "italian",    "spanish",    "japanese",  "korean",
        "mandarin",   "cantonese", "chi",        "sub",        "subs",       "hindi",     "ger",
        "fre",        "rus",       "edition",    "cut",        "version",    "dd",        "mp3",
        "ma",         "hybrid",    "theatrical", "collector",  "collectors", "integral",  "rip",
        "alternative"};
    return tags;
}

// Tags no title ends in: dubbing and subtitle codes, the TV norms, scene notes, 3D.
const std::unordered_set<std::string_view>& SoftTags() {
    // Lower-case codes only. "OM" and "SE" stay out of this set because their lower-case forms are
    // words of titles; IsCapitalOnlyTag tests them instead.
    static const std::unordered_set<std::string_view> tags = {
        "3d",         "hfr",         "stv",   "readnfo",   "nfofix",     "convert", "doku",
        "docu",       "xxx",         "multi", "colorized", "colourized", "vostfr",  "vost",
        "vff",        "vfq",         "vf",    "vo",        "fr",         "ita",     "eng",
        "truefrench", "swissgerman", "dl",    "pal",       "ntsc",       "secam"};
    return tags;
}

// Codes that are also words of titles ("Om Shanti Om", "Lo Que Se"): tags in capitals only.
bool IsCapitalOnlyTag(std::string_view word) { return word == "OM" || word == "SE"; }

// "1444x866", "1920X1080".
bool IsFrameSize(std::string_view lower) {
    // Only the first 'x' splits the word, and each side must be three or four digits: "1444x866"
    // passes, while "x264" (empty width) and "10x5" fail.
    const std::size_t x = lower.find('x');
    if (x == std::string_view::npos) return false;
    const std::string_view width = lower.substr(0, x);
    const std::string_view height = lower.substr(x + 1);
    return width.size() >= 3 && width.size() <= 4 && AllAsciiDigits(width) && height.size() >= 3 &&
           height.size() <= 4 && AllAsciiDigits(height);
}

// "48fps", "2cd": a number and its unit.
bool IsNumberWith(std::string_view lower, std::string_view unit, std::size_t mostDigits) {
    // The number must stand right before the unit with at most `mostDigits` digits: "48fps" passes
    // with a limit of 3 and "2cd" with 2, while "100cd" fails.
    if (!lower.ends_with(unit)) return false;
    const std::string_view digits = lower.substr(0, lower.size() - unit.size());
    return digits.size() <= mostDigits && AllAsciiDigits(digits);
}

// Takes a lower-cased word. It tries the set, then the word cut at its first dash and at its last
// dash, then the resolution, frame-size, unit and channel patterns, and returns true on the first
// that holds.
bool IsStrongTag(std::string_view lower) {
    if (StrongTags().contains(lower)) return true;
    // "x264-GROUP", "1080p-GROUP", "DVD-R-KZ": a tag with the release group after it.
    const std::size_t dash = lower.find('-');
    // dash > 0 keeps a leading dash from making an empty prefix; "x264-grp" cuts to "x264" and is
    // strong.
    if (dash != std::string_view::npos && dash > 0 &&
        StrongTags().contains(lower.substr(0, dash))) {
        return true;
    }
    // Cutting at the last dash keeps tags that hold a dash themselves: "dvd-r-kz" cuts to "dvd-r".
    // With one dash or none, lastDash equals dash and this step is skipped.
    const std::size_t lastDash = lower.rfind('-');
    if (lastDash != dash && StrongTags().contains(lower.substr(0, lastDash))) return true;
    // Any "<digits>p" resolution, and audio written with its channels ("ddp5.1", "dts-hd.ma").
    if (lower.size() >= 4 && lower.back() == 'p' &&
        AllAsciiDigits(lower.substr(0, lower.size() - 1))) {
        // Reached for any digits followed by 'p' with four or more characters in all: "1440p"
        // counts, "4p" does not.
        return true;
    }
    if (IsFrameSize(lower) || IsNumberWith(lower, "fps", 3) || IsNumberWith(lower, "cd", 2) ||
        IsNumberWith(lower, "cds", 2)) {
        return true;
    }
    // A channel count glued to a codec name: "dtshd5.1" ends in "5.1" after the letter 'd' and is
    // strong. A bare "5.1" is already in the set, and "15.1" fails because a digit stands before
    // the count.
    for (std::string_view channels : {"5.1"sv, "7.1"sv, "2.0"sv}) {
        if (lower.size() > channels.size() && lower.ends_with(channels) &&
            IsAsciiLetter(lower[lower.size() - channels.size() - 1])) {
            return true;
        }
    }
    return false;
}

// Lowers the word once for the set lookups but passes the word as written to IsCapitalOnlyTag. The
// order strong, soft, weak decides any word that more than one test accepts.
TagStrength SingleTagStrength(std::string_view word) {
    const std::string lower = AsciiLower(word);
    if (IsStrongTag(lower)) return TagStrength::kStrong;
    if (SoftTags().contains(lower) || IsCapitalOnlyTag(word)) return TagStrength::kSoft;
    if (WeakTags().contains(lower)) return TagStrength::kWeak;
    return TagStrength::kNone;
}

}  // namespace

// A word that is a single tag, or that has no '+', is settled by SingleTagStrength. Only unknown
// words holding a '+' are split.
TagStrength TagStrengthOf(std::string_view word) {
    const TagStrength single = SingleTagStrength(word);
    if (single != TagStrength::kNone || word.find('+') == std::string_view::npos) return single;
    // "VO+VFF+VFQ", "ENG+RU": as sure as the least sure of its parts.
    TagStrength least = TagStrength::kStrong;
    std::size_t parts = 0;
    // Runs up to word.size() inclusive so that the piece after the last '+' is read. Empty pieces
    // from "++" or a trailing '+' are skipped by plus > from.
    for (std::size_t from = 0; from <= word.size();) {
        std::size_t plus = word.find('+', from);
        if (plus == std::string_view::npos) plus = word.size();
        if (plus > from) {
            const TagStrength part = SingleTagStrength(word.substr(from, plus - from));
            if (part == TagStrength::kNone) return TagStrength::kNone;
            least = std::min(least, part);
            ++parts;
        }
        from = plus + 1;
    }
    // At least two real parts are needed: "x264+" yields one part and stays kNone, while
    // "VO+VFF+VFQ" gives three soft parts and is soft.
    return parts >= 2 ? least : TagStrength::kNone;
}

// Expects words the caller has already lowered. Every phrase is tried at every place, and
// overlapping matches simply mark the union.
std::vector<bool> EditionPhraseWords(const std::vector<std::string>& lowerWords) {
    // "Final Cut" is left out: "The Final Cut" is a film's title.
    static constexpr std::array kPhrases = {std::array{"director's"sv, "cut"sv, ""sv},
                                            std::array{"directors"sv, "cut"sv, ""sv},
                                            std::array{"director"sv, "cut"sv, ""sv},
                                            std::array{"special"sv, "edition"sv, ""sv},
                                            std::array{"edition"sv, "collector"sv, ""sv},
                                            std::array{"ultimate"sv, "edition"sv, ""sv},
                                            std::array{"anniversary"sv, "edition"sv, ""sv},
                                            std::array{"theatrical"sv, "edition"sv, ""sv},
                                            std::array{"ultimate"sv, "fan"sv, "collection"sv},
                                            std::array{"criterion"sv, "collection"sv, ""sv},
                                            std::array{"open"sv, "matte"sv, ""sv},
                                            std::array{"collector's"sv, "edition"sv, ""sv},
                                            std::array{"collectors"sv, "edition"sv, ""sv},
                                            std::array{"extended"sv, "version"sv, ""sv},
                                            std::array{"integral"sv, "version"sv, ""sv},
                                            std::array{"alternative"sv, "version"sv, ""sv}};
    std::vector<bool> marks(lowerWords.size(), false);
    for (std::size_t i = 0; i < lowerWords.size(); ++i) {
        for (const auto& phrase : kPhrases) {
            // An empty third entry marks a phrase of two words.
            const std::size_t length = phrase[2].empty() ? 2 : 3;
            // A phrase that would run past the last word is skipped.
            if (i + length > lowerWords.size()) continue;
            bool matches = true;
            for (std::size_t k = 0; k < length && matches; ++k) {
                matches = lowerWords[i + k] == phrase[k];
            }
            if (!matches) continue;
            // For example, ["the", "director's", "cut"] gives [false, true, true].
            for (std::size_t k = 0; k < length; ++k) marks[i + k] = true;
        }
    }
    return marks;
}

}  // namespace cineshelf
