#include "metadata/release_name.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "library/ascii_case.h"
#include "library/text_fold.h"
#include "metadata/release_tags.h"
#include "metadata/release_tokens.h"
#include "metadata/release_words.h"
#include "metadata/sidecars.h"

namespace cineshelf {
namespace {

using namespace std::string_view_literals;

bool AllAsciiAlnum(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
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
    const std::string lower = AsciiLower(name);
    if (names.contains(lower)) return true;
    // "CD1", "Disc 2", "DVD1", "Part 3".
    for (std::string_view prefix : {"cd"sv, "disc"sv, "disk"sv, "dvd"sv, "part"sv}) {
        if (lower.starts_with(prefix)) {
            std::string_view rest = std::string_view(lower).substr(prefix.size());
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '_' ||
                                     rest.front() == '.' || rest.front() == '-')) {
                rest.remove_prefix(1);
            }
            if (!rest.empty() && rest.size() <= 2 && AllAsciiDigits(rest)) return true;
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
        if (digits.empty() || digits.size() > 2 || !AllAsciiDigits(digits)) continue;
        strong = prefix != "part" && prefix != "pt";
        return std::stoi(std::string(digits));
    }
    return 0;
}

// kJunk: a hashtag, a percentage, emoji: no part of a title wherever it stands. kDash: a
// dash between words (" - ").
enum class Kind { kWord, kYear, kStrongTag, kSoftTag, kWeakTag, kPart, kSample, kJunk, kDash };

struct NameReading {
    std::string title;
    std::string year;
    int part = 0;
    bool sample = false;
    bool weak = false;       // says too little to name the film
    bool released = false;   // has a year or a release tag: names a release of one film
    bool bracketed = false;  // read from inside brackets, where tags may open the text
    // The words before a year in brackets, when some of them make a title: what follows it
    // ("(1994) #cult", "(2001) 🐉") is no part of the title.
    std::size_t bracketYearCut = SIZE_MAX;
    std::vector<std::string> otherTitles;  // a title in round brackets, and the rest without it
};

bool IsGenericName(std::string_view title) {
    static const std::unordered_set<std::string_view> generic = {
        "movie",   "film", "video",    "sample", "main", "feature", "index", "title",
        "trailer", "bdmv", "video_ts", "stream", "电影", "视频",    "正片",  "影片"};
    const std::string lower = AsciiLower(title);
    if (generic.contains(lower)) return true;
    // A disc's stream and title-set file names: "00000", "VTS_01_1".
    if (lower.size() >= 5 && AllAsciiDigits(lower)) return true;
    if (lower.starts_with("vts_") || lower.starts_with("vts ")) return true;
    return false;
}

NameReading ReadName(std::string_view rawName, std::string_view ignoredKeywords, int latestYear,
                     int depth = 0, bool bracketed = false);

Kind Classify(Token& token, int latestYear, int& part, bool& strongPart) {
    const bool wide = std::any_of(token.text.begin(), token.text.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (wide) {
        token.text = StripChineseTags(StripPictographs(token.text));
        if (token.text.empty()) return Kind::kJunk;
    }
    if (IsJunkWord(token.text)) return Kind::kJunk;
    const std::string lower = AsciiLower(token.text);
    if (IsReleaseYear(lower, latestYear)) return Kind::kYear;
    // "2019-GROUP": the year with the release group after it.
    const std::size_t dash = lower.find('-');
    if (dash == 4 && IsReleaseYear(lower.substr(0, 4), latestYear) &&
        AllAsciiAlnum(lower.substr(dash + 1))) {
        token.text.erase(4);
        return Kind::kYear;
    }
    // "2019HD" glued to a wide-script title: the year with a tag after it.
    if (lower.size() > 4 && IsReleaseYear(lower.substr(0, 4), latestYear) &&
        TagStrengthOf(token.text.substr(4)) != TagStrength::kNone) {
        token.text.erase(4);
        return Kind::kYear;
    }
    if (lower == "sample") return Kind::kSample;
    if (const int number = PartNumber(lower, strongPart); number > 0) {
        part = number;
        return Kind::kPart;
    }
    switch (TagStrengthOf(token.text)) {
        case TagStrength::kStrong:
            return Kind::kStrongTag;
        case TagStrength::kSoft:
            return Kind::kSoftTag;
        case TagStrength::kWeak:
            return Kind::kWeakTag;
        case TagStrength::kNone:
            break;
    }
    if (lower.find_first_not_of("-~=") == std::string::npos) return Kind::kDash;
    return Kind::kWord;
}

// "heat-sample": the sample of a release, named after it. Cuts the marker off `name`.
bool CutSampleSuffix(std::string& name) {
    for (std::string_view separator : {"-"sv, "."sv, "_"sv, " "sv}) {
        const std::string suffix = std::string(separator) + "sample";
        if (name.size() > suffix.size() && AsciiLower(name).ends_with(suffix)) {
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
        if (IsReleaseYear(TrimPunctuation(group.content), latestYear)) year = &group;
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
    std::size_t titleStart = 0;     // the first word of the title
};

// "Barbecue-2014-French-mHD-1080p", "Child-2007-TRUEFRENCH": words joined by dashes where
// one of them is a year or a release tag are words of their own; "Spider-Man" stays whole.
std::vector<Token> SplitDashedWords(std::vector<Token> tokens, int latestYear) {
    std::vector<Token> split;
    for (Token& token : tokens) {
        std::vector<std::string> parts;
        for (std::size_t from = 0; from <= token.text.size();) {
            std::size_t dash = token.text.find('-', from);
            if (dash == std::string::npos) dash = token.text.size();
            parts.push_back(token.text.substr(from, dash - from));
            from = dash + 1;
        }
        const bool tagged =
            parts.size() > 1 && TagStrengthOf(token.text) == TagStrength::kNone &&
            std::none_of(parts.begin(), parts.end(), [](const auto& p) { return p.empty(); }) &&
            std::any_of(parts.begin() + 1, parts.end(), [&](const std::string& part) {
                return IsReleaseYear(part, latestYear) ||
                       TagStrengthOf(part) == TagStrength::kStrong;
            });
        if (!tagged) {
            split.push_back(std::move(token));
            continue;
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            split.push_back({std::move(parts[i]), i == 0 && token.gluedToPrevious});
        }
    }
    return split;
}

// Words that together name a cut ("Director Cut", "Ultimate Fan Collection") are tags as
// surely as the codes; "2 CD", the number of discs, is a tag that ends the title.
void MarkPhraseTags(ClassifiedWords& words) {
    std::vector<std::string> lower;
    for (const Token& token : words.tokens) lower.push_back(AsciiLower(token.text));
    const std::vector<bool> edition = EditionPhraseWords(lower);
    for (std::size_t i = 0; i < lower.size(); ++i) {
        Kind& kind = words.kinds[i];
        if (edition[i] && (kind == Kind::kWord || kind == Kind::kWeakTag)) kind = Kind::kSoftTag;
        if ((lower[i] == "cd" || lower[i] == "cds") && i > 0 && lower[i - 1].size() <= 2 &&
            AllAsciiDigits(lower[i - 1])) {
            kind = Kind::kStrongTag;
            words.kinds[i - 1] = Kind::kStrongTag;
        }
    }
}

// Where the title begins: after release tags that open the name when a dash or a strong tag
// is among them ("h265 - HEVC Riddick", "Fr - Paris 2054"), and after a date that opens it
// ("09.03.08.The.Doors"); else at the first word, whatever it looks like ("Extended Family").
std::size_t TitleStart(const ClassifiedWords& words) {
    const auto& kinds = words.kinds;
    std::size_t numbers = 0;
    while (numbers < 3 && numbers < kinds.size() && words.tokens[numbers].text.size() <= 2 &&
           AllAsciiDigits(words.tokens[numbers].text)) {
        ++numbers;
    }
    if (numbers == 3 && kinds.size() > 3 && kinds[3] == Kind::kWord) return 3;
    bool opensWithTags = false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        switch (kinds[i]) {
            case Kind::kStrongTag:
            case Kind::kDash:
                opensWithTags = true;
                break;
            case Kind::kSoftTag:
            case Kind::kWeakTag:
            case Kind::kJunk:
                break;
            default:
                return opensWithTags ? i : 0;
        }
    }
    return 0;
}

ClassifiedWords ClassifyWords(std::vector<Token> tokens, int latestYear) {
    tokens = SplitDashedWords(std::move(tokens), latestYear);
    ClassifiedWords words;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        int part = 0;
        bool strongPart = false;
        Kind kind = Classify(tokens[i], latestYear, part, strongPart);
        // "Part 2", "CD 1": the word and its number apart.
        const std::string lower = AsciiLower(tokens[i].text);
        if (kind == Kind::kWord && i + 1 < tokens.size() && tokens[i + 1].text.size() <= 2 &&
            AllAsciiDigits(tokens[i + 1].text) &&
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
    MarkPhraseTags(words);
    words.titleStart = TitleStart(words);
    return words;
}

// The first word that certainly ends the title (a release tag, "sample", a disc number), or
// the number of words.
std::size_t FirstStrongTag(const ClassifiedWords& words) {
    const auto& kinds = words.kinds;
    for (std::size_t i = words.titleStart; i < kinds.size(); ++i) {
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
    // Tags end the title where only tags follow them; words that are also tags ("Extended",
    // "French") only without a year after them. The title's first word stays, but in brackets.
    const bool yearEnds = yearAt && cut == *yearAt;
    const std::size_t first = words.titleStart + (reading.bracketed ? 0 : 1);
    while (cut > first) {
        const Kind kind = kinds[cut - 1];
        if (kind != Kind::kSoftTag && kind != Kind::kJunk && kind != Kind::kDash &&
            (kind != Kind::kWeakTag || yearEnds)) {
            break;
        }
        --cut;
    }
    return cut;
}

// The words before `cut` but the tags, joined as they were written.
std::string JoinTitle(const ClassifiedWords& words, std::size_t cut) {
    std::string title;
    for (std::size_t i = words.titleStart; i < cut; ++i) {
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
        if (group.role != GroupRole::kLeftOut) continue;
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
        if (group.role == GroupRole::kLeftOut) continue;
        const bool beside = group.role == GroupRole::kOtherTitle;
        const NameReading inner = ReadName(group.content, {}, latestYear, 1, beside);
        if (inner.weak || FoldText(inner.title) == FoldText(reading.title)) continue;
        reading.otherTitles.push_back(inner.title);
        if (beside) continue;
        std::string without = name;
        if (const auto at = without.find(group.content); at != std::string::npos) {
            without.erase(at, group.content.size());
            const NameReading rest = ReadName(without, {}, latestYear, 1);
            if (!rest.weak) reading.otherTitles.push_back(rest.title);
        }
    }
}

// The words of `name` (made ready by ReadName) as a title, a year, a part and other titles.
NameReading ReadWords(const std::string& name, int latestYear, int depth, bool bracketed) {
    NameReading reading;
    reading.bracketed = bracketed;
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
    reading.released = !reading.year.empty() || firstStrong < words.kinds.size();
    reading.title = JoinTitle(words, TitleEnd(words, firstStrong, yearAt, reading));
    if (reading.title.empty() && depth == 0) TitleFromGroups(groups, latestYear, depth, reading);
    reading.weak = reading.title.empty() || IsGenericName(reading.title);
    if (depth == 0 && !reading.weak) AddBracketedTitles(name, groups, latestYear, reading);
    return reading;
}

NameReading ReadName(std::string_view rawName, std::string_view ignoredKeywords, int latestYear,
                     int depth, bool bracketed) {
    std::string name(rawName);
    if (!ignoredKeywords.empty()) name = StripIgnoredKeywords(name, ignoredKeywords);
    const bool sample = CutSampleSuffix(name);
    name = StripSceneGroupPrefix(StripDiscFolderPrefix(RemoveSiteAddresses(std::move(name))));
    // "Moon (2009)-x02-Making Of": an extra of the film, whose name tells the year only where
    // the film's part has none.
    const ExtraSplit split = SplitExtraMarker(name);
    NameReading reading = ReadWords(split.film, latestYear, depth, bracketed);
    if (!split.extra.empty() && reading.year.empty()) {
        reading.year = ReadWords(split.extra, latestYear, 1, false).year;
    }
    reading.sample = reading.sample || sample;
    // "XD607ebb-BRc59935-5155473f-1c5f49": a hash names nothing.
    if (IsHashName(TrimPunctuation(name))) reading.weak = true;
    return reading;
}

std::string FileStem(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(fileName);
    if (!KnownExtensions().contains(AsciiLower(fileName.substr(dot + 1))))
        return std::string(fileName);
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

// The first folder above the file, nearest first, that names a film, and its name; those that
// only hold the film's parts ("CD1", "BDMV", "VIDEO_TS") are passed over.
struct Folder {
    NameReading reading;
    std::string name;
};

std::optional<Folder> TellingFolder(const std::vector<std::string>& components,
                                    std::string_view ignoredKeywords, int latestYear) {
    for (std::size_t i = components.size() - 1; i-- > 0;) {
        if (IsContainerFolder(components[i])) continue;
        NameReading reading = ReadName(components[i], ignoredKeywords, latestYear);
        if (reading.weak) continue;
        return Folder{std::move(reading), components[i]};
    }
    return std::nullopt;
}

// A file name a release group made up, inside a folder named after the release:
// "Film.2010.1080p.BluRay.x264-GRP/grp-film-1080p.mkv", and, where the folder has tags but no
// year, one whose letters stand for the folder's title ("Charlie.And.Boots.DVDRip.XviD-GRP/
// wthd-cab.avi"). A site glued to it ("UsaBit.com_esd-americanbh") is no part of it.
bool IsMadeUpBeside(std::string_view stem, const NameReading& folder) {
    const std::string bare = TrimPunctuation(RemoveSiteAddresses(std::string(stem)));
    if (!folder.year.empty() && IsObfuscatedName(bare)) return true;
    return folder.released && IsMadeUpName(bare) && AbbreviatesTitle(bare, folder.title);
}

// Whether `folderTitle` is one side of a " - " in `title`, as folded for comparing.
bool IsDashedSide(const std::string& title, const std::string& folderTitle) {
    const std::string folded = FoldText(folderTitle);
    for (std::size_t from = 0;;) {
        const std::size_t dash = title.find(" - ", from);
        const std::string side = title.substr(from, dash == std::string::npos ? dash : dash - from);
        if (dash != std::string::npos || from > 0) {
            if (FoldText(TrimPunctuation(side)) == folded) return true;
        }
        if (dash == std::string::npos) return false;
        from = dash + 3;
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

    const std::optional<Folder> folder = TellingFolder(components, ignoredKeywords, latestYear);
    const std::string stem = FileStem(components.back());
    bool ripped = false;
    std::string fileName = StripRipperSuffix(stem, ripped);
    const bool madeUp = folder && IsMadeUpBeside(stem, folder->reading);
    if (folder && !madeUp) {
        fileName = StripReleaseGroupPrefix(fileName, ReleaseGroupOf(folder->name));
    }
    NameReading file = ReadName(fileName, ignoredKeywords, latestYear);
    // A ripper's "title_t00" or "D1_t00" names the disc, not the film.
    if (ripped && IsDiscLabel(file.title)) file.weak = true;
    if (madeUp && !file.sample) file.weak = true;
    result.part = file.part;
    result.sample = file.sample;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        result.sample = result.sample || AsciiLower(components[i]) == "sample" ||
                        AsciiLower(components[i]) == "samples";
    }
    // "Bunker Palace Hôtel (1989)/Enki Bilal - Bunker Palace Hotel.avi": the folder's title is
    // one side of a dash in the file's.
    if (folder && !file.weak && file.year.empty() &&
        IsDashedSide(file.title, folder->reading.title)) {
        file.title = folder->reading.title;
    }
    if (file.weak && folder) {
        result.title = folder->reading.title;
        result.year = folder->reading.year;
    } else {
        result.title = file.title;
        result.year = file.year;
        if (result.year.empty() && folder && !folder->reading.year.empty() &&
            FoldText(folder->reading.title) == FoldText(file.title)) {
            result.year = folder->reading.year;
        }
    }
    if (result.title.empty()) result.title = TrimPunctuation(stem);
    if (result.title.empty()) result.title = components.back();
    result.edition = ReadEdition(stem);
    if (result.edition.empty() && components.size() > 1) {
        result.edition = ReadEdition(components[components.size() - 2]);
    }
    AddOtherTitles(result, file,
                   folder ? std::optional<NameReading>(folder->reading) : std::nullopt);
    return result;
}

}  // namespace cineshelf
