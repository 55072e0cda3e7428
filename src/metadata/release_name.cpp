#include "metadata/release_name.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "library/text_fold.h"
#include "metadata/release_words.h"
#include "metadata/sidecars.h"

namespace cineshelf {
namespace {

using namespace std::string_view_literals;

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsDigit(c) || IsAsciiLetter(c); }

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool AllAsciiAlnum(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

// Chinese, Japanese and Korean scripts and the full-width forms: names in these scripts are
// written without blanks, so a tag or a year glued to them still stands apart.
bool IsWideScript(char32_t point) {
    return (point >= 0x2E80 && point <= 0x9FFF) || (point >= 0xAC00 && point <= 0xD7AF) ||
           (point >= 0xF900 && point <= 0xFAFF) || (point >= 0xFF01 && point <= 0xFFEF);
}

bool IsYear(std::string_view text, int latestYear) {
    if (text.size() != 4 || !AllDigits(text)) return false;
    const int year = std::stoi(std::string(text));
    return year >= kFirstFilmYear && year <= latestYear;
}

// Resolution, source, codec and audio tags: where one stands, the title has ended.
const std::unordered_set<std::string_view>& StrongTags() {
    static const std::unordered_set<std::string_view> tags = {
        "480p",   "576p",   "720p",   "1080p",   "1080i",  "2160p",  "4320p",   "4k",    "8k",
        "uhd",    "fhd",    "bluray", "blu-ray", "bdrip",  "brrip",  "bdremux", "remux", "web-dl",
        "webdl",  "webrip", "hdtv",   "hdrip",   "dvdrip", "dvdscr", "dvd5",    "dvd9",  "hdcam",
        "hdtc",   "pdtv",   "uhdtv",  "bd",      "bd25",   "bd50",   "x264",    "x265",  "h264",
        "h265",   "h.264",  "h.265",  "hevc",    "avc",    "xvid",   "divx",    "10bit", "8bit",
        "hi10p",  "av1",    "vp9",    "mpeg2",   "dts",    "dts-hd", "dtshd",   "dts-x", "dtsx",
        "ac3",    "eac3",   "aac",    "ddp",     "dd+",    "truehd", "atmos",   "flac",  "lpcm",
        "hdr",    "hdr10",  "hdr10+", "dovi",    "sdr",    "amzn",   "nf",      "dsnp",  "hmax",
        "atvp",   "itunes", "yts",    "yify",    "rarbg",  "2ch",    "6ch",     "8ch",   "dd5.1",
        "ddp5.1", "aac2.0", "aac5.1", "5.1",     "7.1",    "2.0",    "imax"};
    return tags;
}

// Words that are tags after the year but may be words of a title before it.
const std::unordered_set<std::string_view>& WeakTags() {
    static const std::unordered_set<std::string_view> tags = {
        "hd",       "sd",       "web",       "dvd",        "cam",       "ts",        "tc",
        "r5",       "scr",      "screener",  "dv",         "proper",    "repack",    "rerip",
        "extended", "unrated",  "uncut",     "remastered", "remaster",  "directors", "dc",
        "limited",  "internal", "criterion", "multi",      "multisubs", "subbed",    "dubbed",
        "dual",     "complete", "3d",        "hsbs",       "sbs",       "hou",       "readnfo",
        "chinese",  "chs",      "cht",       "eng",        "english",   "french",    "truefrench",
        "german",   "italian",  "spanish",   "japanese",   "korean",    "mandarin",  "cantonese",
        "chi",      "sub",      "subs",      "vostfr",     "hindi",     "ita",       "ger",
        "fre",      "rus",      "edition",   "cut",        "version",   "dd",        "mp3",
        "ma",       "hybrid"};
    return tags;
}

// Extensions left out of the file name; anything else after the last dot is a word.
const std::unordered_set<std::string_view>& KnownExtensions() {
    static const std::unordered_set<std::string_view> extensions = {
        "mkv", "mp4", "m4v",  "avi", "wmv", "asf", "asx",  "rm",   "rmvb", "mpg",  "mpeg",
        "mpe", "3gp", "mov",  "dat", "flv", "vob", "bdmv", "webm", "ts",   "m2ts", "mts",
        "ogv", "m2v", "divx", "iso", "ogm", "f4v", "mxf",  "wtv",  "nfo",  "jpg",  "jpeg",
        "png", "srt", "ass",  "ssa", "sub", "idx", "txt",  "part", "tmp"};
    return extensions;
}

// Folders that hold a film's files rather than name the film.
bool IsContainerFolder(std::string_view name) {
    static const std::unordered_set<std::string_view> names = {
        "bdmv",        "stream",  "playlist", "clipinf", "backup",    "certificate", "video_ts",
        "audio_ts",    "sample",  "samples",  "subs",    "subtitles", "extras",      "featurettes",
        "movieobject", "auxdata", "meta",     "jar",     "bdjo",      "any!"};
    const std::string lower = Lower(name);
    if (names.contains(lower)) return true;
    // "CD1", "Disc 2", "DVD1", "Part 3".
    for (std::string_view prefix : {"cd"sv, "disc"sv, "disk"sv, "dvd"sv, "part"sv}) {
        if (lower.starts_with(prefix)) {
            std::string_view rest = std::string_view(lower).substr(prefix.size());
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '_' ||
                                     rest.front() == '.' || rest.front() == '-')) {
                rest.remove_prefix(1);
            }
            if (!rest.empty() && rest.size() <= 2 && AllDigits(rest)) return true;
        }
    }
    return false;
}

// "cd1", "part2", "disc3", "pt1" → the number, with `strong` set for the disc words (a
// "part" may belong to a title); 0 for anything else.
int PartNumber(std::string_view lower, bool& strong) {
    for (std::string_view prefix : {"cd"sv, "disc"sv, "disk"sv, "dvd"sv, "part"sv, "pt"sv}) {
        if (!lower.starts_with(prefix)) continue;
        const std::string_view digits = lower.substr(prefix.size());
        if (digits.empty() || digits.size() > 2 || !AllDigits(digits)) continue;
        strong = prefix != "part" && prefix != "pt";
        return std::stoi(std::string(digits));
    }
    return 0;
}

bool IsStrongTag(std::string_view lower) {
    if (StrongTags().contains(lower)) return true;
    // "x264-GROUP", "1080p-GROUP": a tag with the release group after it.
    const std::size_t dash = lower.find('-');
    if (dash != std::string_view::npos && dash > 0 &&
        StrongTags().contains(lower.substr(0, dash))) {
        return true;
    }
    // Any "<digits>p" resolution, and audio written with its channels ("ddp5.1", "dts-hd.ma").
    if (lower.size() >= 4 && lower.back() == 'p' && AllDigits(lower.substr(0, lower.size() - 1))) {
        return true;
    }
    for (std::string_view channels : {"5.1"sv, "7.1"sv, "2.0"sv}) {
        if (lower.size() > channels.size() && lower.ends_with(channels) &&
            IsAsciiLetter(lower[lower.size() - channels.size() - 1])) {
            return true;
        }
    }
    return false;
}

struct Token {
    std::string text;
    bool gluedToPrevious = false;  // split off a word in a wide script: joined without a blank
};

// Splits at dots, underscores, blanks and between a wide script and ASCII letters or digits.
// A dot inside "5.1", "h.264" stays.
std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string current;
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
        bool separator =
            c == ' ' || c == '_' || c == '\t' || c == ',' || point == 0x3000 || point == 0xFF0C;
        if (c == '.') {
            const bool digitDot = i > 0 && i + 1 < text.size() && IsDigit(text[i - 1]) &&
                                  IsDigit(text[i + 1]) && (i < 2 || !IsDigit(text[i - 2])) &&
                                  (i + 2 >= text.size() || !IsDigit(text[i + 2]));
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
        const int wide = IsWideScript(point) ? 1 : (point < 0x80 && IsAsciiAlnum(c) ? 0 : -1);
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

std::string TrimPunctuation(std::string text) {
    constexpr std::string_view kPunctuation = " -_,.;:~+&|/\\'\"!?*#@=";
    const std::size_t begin = text.find_first_not_of(kPunctuation);
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(kPunctuation);
    return text.substr(begin, end - begin + 1);
}

// kJunk: a hashtag, a percentage, emoji: no part of a title wherever it stands.
enum class Kind { kWord, kYear, kStrongTag, kWeakTag, kPart, kSample, kJunk };

struct Group {
    std::string content;
    bool keepsText;      // round brackets and 《》: their words belong to the name
    std::size_t at = 0;  // where it stood in the text left outside the brackets
};

// Takes the bracketed groups out of `name`; round groups that hold words stay as words.
std::string TakeGroups(std::string_view name, std::vector<Group>& groups, int latestYear) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPairs = {
        {{"[", "]"}, {"【", "】"}, {"{", "}"}, {"(", ")"}, {"（", "）"}, {"《", "》"}}};
    std::string rest;
    for (std::size_t i = 0; i < name.size();) {
        bool matched = false;
        for (std::size_t p = 0; p < kPairs.size(); ++p) {
            const auto& [open, close] = kPairs[p];
            if (name.substr(i, open.size()) != open) continue;
            const std::size_t end = name.find(close, i + open.size());
            if (end == std::string_view::npos) break;
            std::string content(name.substr(i + open.size(), end - i - open.size()));
            const bool isYear = IsYear(TrimPunctuation(content), latestYear);
            groups.push_back({std::move(content), p >= 3 && !isYear, rest.size()});
            rest += ' ';
            if (groups.back().keepsText) rest += groups.back().content;
            rest += ' ';
            i = end + close.size();
            matched = true;
            break;
        }
        if (!matched) {
            // A bracket that is never closed is dropped.
            const char c = name[i];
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

struct NameReading {
    std::string title;
    std::string year;
    int part = 0;
    bool sample = false;
    bool weak = false;  // says too little to name the film
    // The words before a year in brackets, when some of them make a title: what follows it
    // ("(1994) #cult", "(2001) 🐉") is no part of the title.
    std::size_t bracketYearCut = SIZE_MAX;
    std::vector<std::string> otherTitles;  // a title in round brackets, and the rest without it
};

bool IsGenericName(std::string_view title) {
    static const std::unordered_set<std::string_view> generic = {
        "movie",   "film", "video",    "sample", "main", "feature", "index", "title",
        "trailer", "bdmv", "video_ts", "stream", "电影", "视频",    "正片",  "影片"};
    const std::string lower = Lower(title);
    if (generic.contains(lower)) return true;
    // A disc's stream and title-set file names: "00000", "VTS_01_1".
    if (lower.size() >= 5 && AllDigits(lower)) return true;
    if (lower.starts_with("vts_") || lower.starts_with("vts ")) return true;
    return false;
}

NameReading ReadName(std::string_view rawName, std::string_view ignoredKeywords, int latestYear,
                     int depth = 0);

Kind Classify(Token& token, int latestYear, int& part, bool& strongPart) {
    const bool wide = std::any_of(token.text.begin(), token.text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (wide) {
        token.text = StripChineseTags(StripPictographs(token.text));
        if (token.text.empty()) return Kind::kJunk;
    }
    if (IsJunkWord(token.text)) return Kind::kJunk;
    const std::string lower = Lower(token.text);
    if (IsYear(lower, latestYear)) return Kind::kYear;
    // "2019-GROUP": the year with the release group after it.
    const std::size_t dash = lower.find('-');
    if (dash == 4 && IsYear(lower.substr(0, 4), latestYear) &&
        AllAsciiAlnum(lower.substr(dash + 1))) {
        token.text.erase(4);
        return Kind::kYear;
    }
    // "2019HD" glued to a wide-script title: the year with a tag after it.
    if (lower.size() > 4 && IsYear(lower.substr(0, 4), latestYear) &&
        (IsStrongTag(lower.substr(4)) || WeakTags().contains(lower.substr(4)))) {
        token.text.erase(4);
        return Kind::kYear;
    }
    if (lower == "sample") return Kind::kSample;
    if (const int number = PartNumber(lower, strongPart); number > 0) {
        part = number;
        return Kind::kPart;
    }
    if (IsStrongTag(lower)) return Kind::kStrongTag;
    if (WeakTags().contains(lower)) return Kind::kWeakTag;
    return Kind::kWord;
}

// "heat-sample": the sample of a release, named after it. Cuts the marker off `name`.
bool CutSampleSuffix(std::string& name) {
    for (std::string_view separator : {"-"sv, "."sv, "_"sv, " "sv}) {
        const std::string suffix = std::string(separator) + "sample";
        if (name.size() > suffix.size() && Lower(name).ends_with(suffix)) {
            name.erase(name.size() - suffix.size());
            return true;
        }
    }
    return false;
}

// A year in brackets ("(2019)", "[2019]"): the last one names the year.
const Group* BracketYear(const std::vector<Group>& groups, int latestYear) {
    const Group* year = nullptr;
    for (const Group& group : groups) {
        if (IsYear(TrimPunctuation(group.content), latestYear)) year = &group;
    }
    return year;
}

// The words of a name outside brackets and what each is, element i of each list belonging to
// word i.
struct ClassifiedWords {
    std::vector<Token> tokens;
    std::vector<Kind> kinds;
    std::vector<int> parts;         // the part number of a kPart word
    std::vector<bool> strongParts;  // a kPart word that ends the title ("CD1", not "Part 2")
};

ClassifiedWords ClassifyWords(std::vector<Token> tokens, int latestYear) {
    ClassifiedWords words;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        int part = 0;
        bool strongPart = false;
        Kind kind = Classify(tokens[i], latestYear, part, strongPart);
        // "Part 2", "CD 1": the word and its number apart.
        const std::string lower = Lower(tokens[i].text);
        if (kind == Kind::kWord && i + 1 < tokens.size() && tokens[i + 1].text.size() <= 2 &&
            AllDigits(tokens[i + 1].text) &&
            (lower == "cd" || lower == "disc" || lower == "disk" || lower == "part")) {
            part = std::stoi(tokens[i + 1].text);
            strongPart = lower != "part";
            kind = Kind::kPart;
            tokens[i].text += ' ' + tokens[i + 1].text;
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        words.kinds.push_back(kind);
        words.parts.push_back(part);
        words.strongParts.push_back(strongPart);
    }
    words.tokens = std::move(tokens);
    return words;
}

// The first word that certainly ends the title (a release tag, "sample", a disc number), or
// the number of words.
std::size_t FirstStrongTag(const ClassifiedWords& words) {
    const auto& kinds = words.kinds;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const bool cuts = kinds[i] == Kind::kStrongTag || kinds[i] == Kind::kSample ||
                          (kinds[i] == Kind::kPart && words.strongParts[i]);
        if (cuts) return i;
    }
    return kinds.size();
}

// The year: the last plausible one before the tags that leaves a title before it, else the
// last such one after them.
std::optional<std::size_t> FindYear(const ClassifiedWords& words, std::size_t firstStrong) {
    const auto& kinds = words.kinds;
    auto lastYearIn = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::optional<std::size_t> found;
        for (std::size_t i = from; i < to; ++i) {
            if (kinds[i] != Kind::kYear) continue;
            bool titleBefore = false;
            for (std::size_t j = 0; j < i; ++j) {
                titleBefore = titleBefore || kinds[j] == Kind::kWord || kinds[j] == Kind::kYear;
            }
            if (titleBefore) found = i;
        }
        return found;
    };
    std::optional<std::size_t> yearAt = lastYearIn(0, firstStrong);
    if (!yearAt) yearAt = lastYearIn(firstStrong, kinds.size());
    return yearAt;
}

// Where the title ends: at the first strong tag, the year or a part marker after them (whose
// number and sample mark go into `reading`), before weak tags that close a name without year.
std::size_t TitleEnd(const ClassifiedWords& words, std::size_t firstStrong,
                     std::optional<std::size_t> yearAt, NameReading& reading) {
    const auto& kinds = words.kinds;
    std::size_t cut = std::min(firstStrong, yearAt.value_or(kinds.size()));
    cut = std::min(cut, reading.bracketYearCut);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == Kind::kSample) reading.sample = true;
        if (kinds[i] == Kind::kPart && (i >= cut || i + 1 == kinds.size())) {
            reading.part = words.parts[i];
            cut = std::min(cut, i);
        }
    }
    // Without a year, words that are also tags ("Extended", "HD") end the title where only
    // tags follow them.
    if (!yearAt || cut != *yearAt) {
        while (cut > 1 && (kinds[cut - 1] == Kind::kWeakTag || kinds[cut - 1] == Kind::kJunk)) {
            --cut;
        }
    }
    return cut;
}

// The words before `cut` but the tags, joined as they were written.
std::string JoinTitle(const ClassifiedWords& words, std::size_t cut) {
    std::string title;
    for (std::size_t i = 0; i < cut; ++i) {
        if (words.kinds[i] == Kind::kStrongTag || words.kinds[i] == Kind::kSample ||
            words.kinds[i] == Kind::kJunk) {
            continue;
        }
        if (!title.empty() && !words.tokens[i].gluedToPrevious) title += ' ';
        title += words.tokens[i].text;
    }
    return TrimPunctuation(std::move(title));
}

// Everything was in square brackets ("[流浪地球][2019][1080p]"): the first group that names
// something is the title.
void TitleFromGroups(const std::vector<Group>& groups, int latestYear, int depth,
                     NameReading& reading) {
    for (const Group& group : groups) {
        if (group.keepsText) continue;
        const NameReading inner = ReadName(group.content, {}, latestYear, depth + 1);
        if (!inner.title.empty() && !inner.weak) {
            reading.title = inner.title;
            if (reading.year.empty()) reading.year = inner.year;
            return;
        }
    }
}

// "Amelie (Le Fabuleux Destin d'Amélie Poulain) 2001": the title in round brackets read on
// its own, and the name read without it, for a search when the whole finds nothing sure.
void AddBracketedTitles(const std::string& name, const std::vector<Group>& groups, int latestYear,
                        NameReading& reading) {
    for (const Group& group : groups) {
        if (!group.keepsText) continue;
        const NameReading inner = ReadName(group.content, {}, latestYear, 1);
        if (inner.weak || FoldText(inner.title) == FoldText(reading.title)) continue;
        reading.otherTitles.push_back(inner.title);
        std::string without = name;
        if (const auto at = without.find(group.content); at != std::string::npos) {
            without.erase(at, group.content.size());
            const NameReading rest = ReadName(without, {}, latestYear, 1);
            if (!rest.weak) reading.otherTitles.push_back(rest.title);
        }
    }
}

NameReading ReadName(std::string_view rawName, std::string_view ignoredKeywords, int latestYear,
                     int depth) {
    NameReading reading;
    std::string name(rawName);
    if (!ignoredKeywords.empty()) name = StripIgnoredKeywords(name, ignoredKeywords);
    reading.sample = CutSampleSuffix(name);
    name = RemoveSiteAddresses(std::move(name));

    std::vector<Group> groups;
    const std::string rest = TakeGroups(name, groups, latestYear);
    const Group* bracketYear = BracketYear(groups, latestYear);
    const ClassifiedWords words = ClassifyWords(Tokenize(rest), latestYear);

    const std::size_t firstStrong = FirstStrongTag(words);
    std::optional<std::size_t> yearAt;
    if (bracketYear == nullptr) {
        yearAt = FindYear(words, firstStrong);
        if (yearAt) reading.year = words.tokens[*yearAt].text;
    } else {
        reading.year = TrimPunctuation(bracketYear->content);
        const ClassifiedWords before =
            ClassifyWords(Tokenize(std::string_view(rest).substr(0, bracketYear->at)), latestYear);
        if (std::count(before.kinds.begin(), before.kinds.end(), Kind::kWord) > 0) {
            reading.bracketYearCut = before.kinds.size();
        }
    }
    reading.title = JoinTitle(words, TitleEnd(words, firstStrong, yearAt, reading));
    if (reading.title.empty() && depth == 0) TitleFromGroups(groups, latestYear, depth, reading);
    reading.weak = reading.title.empty() || IsGenericName(reading.title);
    if (depth == 0 && !reading.weak) AddBracketedTitles(name, groups, latestYear, reading);
    return reading;
}

std::string FileStem(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fileName);
    if (!KnownExtensions().contains(Lower(fileName.substr(dot + 1)))) return std::string(fileName);
    return std::string(fileName.substr(0, dot));
}

// The readings besides the title: the folder's and the file's (whichever is not the title)
// and the titles in brackets, each once and none the title itself.
void AddOtherTitles(ReleaseName& result, const NameReading& file,
                    const std::optional<NameReading>& folder) {
    std::vector<std::string> seen = {FoldText(result.title)};
    auto add = [&](const std::string& title) {
        if (title.empty()) return;
        std::string folded = FoldText(title);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) return;
        seen.push_back(std::move(folded));
        result.otherTitles.push_back(title);
    };
    if (!file.weak) add(file.title);
    for (const auto& other : file.otherTitles) add(other);
    if (folder) {
        add(folder->title);
        for (const auto& other : folder->otherTitles) add(other);
    }
}

}  // namespace

int LatestPlausibleYear() {
    const auto today = std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
    return static_cast<int>(today.year()) + 1;
}

ReleaseName ReadReleaseName(const std::filesystem::path& path, std::string_view ignoredKeywords,
                            int latestYear) {
    std::vector<std::string> components;
    for (const auto& component : path) {
        const std::string text = component.string();
        if (text.empty() || text == "/" || text == ".") continue;
        components.push_back(text);
    }
    ReleaseName result;
    if (components.empty()) {
        result.title = path.string();
        return result;
    }

    const std::string stem = FileStem(components.back());
    bool ripped = false;
    NameReading file = ReadName(StripRipperSuffix(stem, ripped), ignoredKeywords, latestYear);
    // A ripper's "title_t00" or "D1_t00" names the disc, not the film.
    if (ripped && IsDiscLabel(file.title)) file.weak = true;
    result.part = file.part;
    result.sample = file.sample;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        result.sample =
            result.sample || Lower(components[i]) == "sample" || Lower(components[i]) == "samples";
    }

    // The folders above the file, nearest first, without those that only hold its parts.
    std::optional<NameReading> folder;
    for (std::size_t i = components.size() - 1; i-- > 0;) {
        if (IsContainerFolder(components[i])) continue;
        NameReading reading = ReadName(components[i], ignoredKeywords, latestYear);
        if (reading.weak) continue;
        folder = std::move(reading);
        break;
    }

    // "Film.2010.1080p.BluRay.x264-GRP/grp-film-1080p.mkv": a made-up file name inside a
    // folder named after the release.
    if (folder && !folder->year.empty() && !file.sample && IsObfuscatedName(stem)) {
        file.weak = true;
    }
    if (file.weak && folder) {
        result.title = folder->title;
        result.year = folder->year;
    } else {
        result.title = file.title;
        result.year = file.year;
        if (result.year.empty() && folder && !folder->year.empty() &&
            FoldText(folder->title) == FoldText(file.title)) {
            result.year = folder->year;
        }
    }
    if (result.title.empty()) result.title = TrimPunctuation(stem);
    if (result.title.empty()) result.title = components.back();
    result.edition = ReadEdition(stem);
    if (result.edition.empty() && components.size() > 1) {
        result.edition = ReadEdition(components[components.size() - 2]);
    }
    AddOtherTitles(result, file, folder);
    return result;
}

}  // namespace cineshelf
