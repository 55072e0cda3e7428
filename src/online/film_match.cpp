#include "online/film_match.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "library/chinese_script.h"
#include "library/text_fold.h"

namespace cineshelf {
namespace {

std::u32string CodePoints(const icu::UnicodeString& text) {
    std::u32string points;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        points += static_cast<char32_t>(text.char32At(i));
    }
    return points;
}

// Folds case, accents, width and the Chinese script in one pass, as the search does.
std::u32string Folded(std::string_view title) {
    const std::string folded = FoldText(title);
    return CodePoints(icu::UnicodeString::fromUTF8(
        icu::StringPiece(folded.data(), static_cast<int32_t>(folded.size()))));
}

bool IsWordCharacter(char32_t c) {
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
    // Letters of other scripts, CJK included; punctuation blocks are not words.
    const bool punctuation = (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
                             (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFE30 && c <= 0xFE4F) ||
                             c == 0x00B7 || c == 0x30FB;
    return !punctuation;
}

bool IsCjk(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

std::string Utf8(const std::u32string& text) {
    icu::UnicodeString unicode;
    for (const char32_t c : text) unicode.append(static_cast<UChar32>(c));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::u32string FromUtf8(std::string_view text) {
    return CodePoints(icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

std::string RomanAsArabic(const std::string& word) {
    static const std::pair<const char*, const char*> kNumerals[] = {
        {"ii", "2"},  {"iii", "3"},  {"iv", "4"}, {"v", "5"}, {"vi", "6"},
        {"vii", "7"}, {"viii", "8"}, {"ix", "9"}, {"x", "10"}};
    for (const auto& [roman, arabic] : kNumerals) {
        if (word == roman) return arabic;
    }
    return word;
}

std::size_t EditDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

int YearOf(std::string_view year) {
    if (year.size() < 4) return 0;
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (year[i] < '0' || year[i] > '9') return 0;
        value = value * 10 + (year[i] - '0');
    }
    return value;
}

}  // namespace

std::string NormaliseTitle(std::string_view title) {
    const std::u32string folded = Folded(title);
    // Words: runs of word characters; "&" reads as "and"; each CJK character stands alone
    // and is joined to its neighbours again below.
    std::vector<std::u32string> words;
    std::u32string word;
    const auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (char32_t c : folded) {
        if (c == U'&') {
            flush();
            words.push_back(U"and");
        } else if (c == U'\'' || c == U'\u2019') {
            // "Schindler's" and "Schindlers" alike.
        } else if (IsWordCharacter(c)) {
            word += c;
        } else {
            flush();
        }
    }
    flush();

    static const std::set<std::u32string> kArticles = {U"the", U"a",   U"an",  U"le",  U"la",
                                                       U"les", U"l",   U"der", U"die", U"das",
                                                       U"el",  U"los", U"las", U"il"};
    if (words.size() > 1 && kArticles.count(words.front()) != 0) words.erase(words.begin());
    std::string normalised;
    const std::u32string* previous = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u32string& current = words[i];
        // "Part 3", "Chapter 2": the number alone.
        if ((current == U"part" || current == U"chapter" || current == U"episode") &&
            i + 1 < words.size()) {
            continue;
        }
        // Blanks between words, but none between two Chinese (or Japanese, Korean) ones.
        if (previous != nullptr && !(IsCjk(previous->back()) && IsCjk(current.front()))) {
            normalised += ' ';
        }
        normalised += i > 0 ? RomanAsArabic(Utf8(current)) : Utf8(current);
        previous = &current;
    }
    return normalised;
}

double TitleSimilarity(std::string_view a, std::string_view b) {
    // Titles are short; a reply's title of any length costs no more than one of this length
    // (the distance takes time in the product of the lengths).
    constexpr std::size_t kLongestTitle = 256;
    std::u32string left = FromUtf8(NormaliseTitle(a.substr(0, 4 * kLongestTitle)));
    std::u32string right = FromUtf8(NormaliseTitle(b.substr(0, 4 * kLongestTitle)));
    left.resize(std::min(left.size(), kLongestTitle));
    right.resize(std::min(right.size(), kLongestTitle));
    if (left.empty() || right.empty()) return 0;
    if (left == right) return 1;
    const double longer = static_cast<double>(std::max(left.size(), right.size()));
    return std::max(0.0, 1.0 - static_cast<double>(EditDistance(left, right)) / longer);
}

double YearAgreement(std::string_view nameYear, std::string_view candidateYear) {
    const int name = YearOf(nameYear);
    const int candidate = YearOf(candidateYear);
    if (name == 0) return candidate == 0 ? 0.85 : 0.9;
    if (candidate == 0) return 0.8;
    switch (std::abs(name - candidate)) {
        case 0:
            return 1.0;
        case 1:
            return 0.92;
        case 2:
            return 0.7;
        default:
            return 0.4;
    }
}

std::vector<std::string> TitleVariants(std::string_view title) {
    std::vector<std::string> variants{std::string(title)};
    // "星际穿越 Interstellar": the Chinese and the Latin part each on their own as well.
    std::string chinese, latin;
    std::u32string word;
    const auto flush = [&] {
        if (word.empty()) return;
        std::string& part = std::any_of(word.begin(), word.end(), IsCjk) ? chinese : latin;
        if (!part.empty()) part += ' ';
        part += Utf8(word);
        word.clear();
    };
    for (const char32_t c : FromUtf8(title)) {
        if (c == U' ' || c == U'.') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    if (!chinese.empty() && !latin.empty()) {
        variants.push_back(chinese);
        variants.push_back(latin);
    }
    return variants;
}

double ScoreHit(const ReleaseName& name, const SearchHit& hit) {
    double title = 0;
    for (const std::string& variant : TitleVariants(name.title)) {
        title = std::max(title, TitleSimilarity(variant, hit.title));
        if (!hit.originalTitle.empty()) {
            title = std::max(title, TitleSimilarity(variant, hit.originalTitle));
        }
    }
    return title * YearAgreement(name.year, hit.year);
}

double RuntimeAgreement(int videoMinutes, int candidateMinutes) {
    if (videoMinutes < kMinFeatureMinutes || candidateMinutes <= 0) return 1.0;
    const int distance = std::abs(videoMinutes - candidateMinutes);
    // Cuts and credits move a running time by a few minutes; other editions by more, which
    // only leaves the choice to the user.
    if (distance <= 4) return 1.1;
    if (distance <= 10) return 1.0;
    return 0.8;
}

FilmMatch DecideMatch(const ReleaseName& name, std::vector<MatchCandidate> candidates,
                      double minScore) {
    FilmMatch match;
    match.name = name;
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const MatchCandidate& a, const MatchCandidate& b) { return a.score > b.score; });
    // One film once, at its best score.
    std::set<std::string> seen;
    for (auto& candidate : candidates) {
        if (!seen.insert(candidate.filmId).second) continue;
        match.candidates.push_back(std::move(candidate));
        if (match.candidates.size() == kMaxCandidates) break;
    }
    if (match.candidates.empty()) return match;
    const double best = match.candidates.front().score;
    const double next = match.candidates.size() > 1 ? match.candidates[1].score : 0.0;
    const bool sure = best >= minScore && best - next >= kMinMatchLead && !name.sample;
    match.decision = sure ? MatchDecision::kAccepted : MatchDecision::kReview;
    return match;
}

FilmMatcher::FilmMatcher(TmdbSettings settings, double minScore, WebLimits limits)
    : minScore_(minScore), client_(std::move(settings), limits) {
    client_.KeepReplies();
}

SearchHits FilmMatcher::Search(const std::string& title, const std::string& year,
                               std::stop_token stop) {
    auto answer = client_.Search(title, year, std::move(stop));
    if (!answer.ok()) throw MatchServiceError(answer.problem);
    return std::move(answer.value);
}

std::vector<std::string> SearchedReadings(const ReleaseName& name) {
    std::vector<std::string> readings;
    const auto add = [&](std::string reading) {
        if (reading.empty()) return;
        if (std::find(readings.begin(), readings.end(), reading) != readings.end()) return;
        readings.push_back(std::move(reading));
    };
    const auto addWithScripts = [&](const std::string& title) {
        for (std::string& variant : TitleVariants(title)) add(std::move(variant));
        add(OtherChineseScript(title));
    };
    addWithScripts(name.title);
    for (const std::string& other : name.otherTitles) addWithScripts(other);
    return readings;
}

std::vector<MatchCandidate> FilmMatcher::SearchReadings(const ReleaseName& name,
                                                        std::stop_token stop) {
    // The title first (with the year, then without it); while no hit is sure, the other
    // readings, their hits merged, each scored by the best reading it answers.
    std::vector<MatchCandidate> candidates;
    const int before = RequestsSent();
    const std::vector<std::string> readings = SearchedReadings(name);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i > 0 && RequestsSent() - before >= kMostSearchRequests) break;
        ReleaseName asRead = name;
        asRead.title = readings[i];
        for (const SearchHit& hit : Search(readings[i], name.year, stop)) {
            const double score = std::max(ScoreHit(name, hit), ScoreHit(asRead, hit));
            auto known =
                std::find_if(candidates.begin(), candidates.end(),
                             [&](const MatchCandidate& c) { return c.filmId == hit.filmId; });
            if (known != candidates.end()) {
                known->score = std::max(known->score, score);
                continue;
            }
            candidates.push_back(
                {hit.filmId, hit.title, hit.originalTitle, hit.year, hit.posterPath, score});
        }
        if (DecideMatch(name, candidates, minScore_).decision == MatchDecision::kAccepted) break;
    }
    return candidates;
}

FilmMatch FilmMatcher::Match(const ReleaseName& name, std::stop_token stop, int videoMinutes) {
    if (name.sample || name.title.empty()) {
        FilmMatch none;
        none.name = name;
        return none;
    }
    std::vector<MatchCandidate> candidates = SearchReadings(name, stop);
    FilmMatch match = DecideMatch(name, candidates, minScore_);
    if (match.decision != MatchDecision::kReview) return match;
    // Not sure by title and original title: an English name of a Chinese film, a Chinese name
    // of a foreign one, or a remake with the same title. The few best candidates are looked at
    // in their detail reply (which a save needs anyway): those of a fitting year by the titles
    // their translations and alternative titles give, and, when the video's running time is
    // known, each by its running time.
    const bool weighRuntime = videoMinutes >= kMinFeatureMinutes;
    const std::size_t few = std::min(kTranslatedCandidates, match.candidates.size());
    for (std::size_t rank = 0; rank < few; ++rank) {
        const std::string id = match.candidates[rank].filmId;
        const auto candidate =
            std::find_if(candidates.begin(), candidates.end(),
                         [&](const MatchCandidate& each) { return each.filmId == id; });
        if (candidate == candidates.end()) continue;
        const double year = YearAgreement(name.year, candidate->year);
        const bool yearFits = year >= 0.9;
        if (!yearFits && !weighRuntime) continue;
        const FilmDetails* details = Details(id, stop);
        if (details == nullptr) continue;
        if (yearFits) {
            double title = 0;
            for (const std::string& other : details->titles) {
                for (const std::string& variant : TitleVariants(name.title)) {
                    title = std::max(title, TitleSimilarity(variant, other));
                }
            }
            candidate->score = std::max(candidate->score, title * year);
        }
        if (weighRuntime) {
            const int minutes = std::atoi(details->runtimeMinutes.c_str());
            candidate->score =
                std::min(1.0, candidate->score * RuntimeAgreement(videoMinutes, minutes));
        }
    }
    return DecideMatch(name, std::move(candidates), minScore_);
}

const FilmDetails* FilmMatcher::Details(const std::string& filmId, std::stop_token stop) {
    if (const FilmDetails* known = KnownDetails(filmId)) return known;
    const auto answer = client_.Details(filmId, std::move(stop));
    // A film the service no longer has just has nothing more to tell.
    if (answer.last.ok() && answer.last.status == 404) return nullptr;
    if (!answer.ok()) throw MatchServiceError(answer.problem);
    return KnownDetails(filmId);
}

const char* DecisionName(MatchDecision decision) {
    switch (decision) {
        case MatchDecision::kAccepted:
            return "accepted";
        case MatchDecision::kReview:
            return "review";
        case MatchDecision::kNone:
            break;
    }
    return "none";
}

}  // namespace cineshelf
