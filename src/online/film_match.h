#pragma once

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/release_name.h"
#include "online/get_web.h"
#include "online/tmdb.h"
#include "online/tmdb_client.h"

namespace cineshelf {

// A title as titles are compared: case, accents and width folded, Traditional Chinese as
// Simplified, punctuation as blanks, a leading article dropped ("the", "a", "le", "der"…),
// "Part 3", "III" and "3" alike, blanks between Chinese characters gone.
std::string NormaliseTitle(std::string_view title);

// How alike two titles are once normalised: 1 for the same, down to 0 (edit distance over
// the longer one's length, so "Alien" and "Alien Warfare" stay far apart).
double TitleSimilarity(std::string_view a, std::string_view b);

// How much a candidate's year counts against the year the name gives: 1 for the same, less
// for one off, little for more; a name or a candidate without a year counts as uncertain.
double YearAgreement(std::string_view nameYear, std::string_view candidateYear);

// One film the service offers for a name, with its score in 0…1.
struct MatchCandidate {
    std::string filmId;
    std::string title;
    std::string originalTitle;
    std::string year;
    std::string posterPath;
    double score = 0;
};

// The title a name gives, and for a name holding both a Chinese and a Latin title
// ("星际穿越 Interstellar") each of them on its own.
std::vector<std::string> TitleVariants(std::string_view title);

// What is searched for a name, in order: its title and the title's Chinese and Latin parts,
// the title in the other Chinese script, then each of the name's other readings likewise.
std::vector<std::string> SearchedReadings(const ReleaseName& name);

// The score of a search hit for what a name says: its title (or one of its variants) against
// the hit's title and original title, times the years' agreement.
double ScoreHit(const ReleaseName& name, const SearchHit& hit);

enum class MatchDecision { kAccepted, kReview, kNone };

// What matching decided for one video.
struct FilmMatch {
    ReleaseName name;
    MatchDecision decision = MatchDecision::kNone;
    std::vector<MatchCandidate> candidates;  // best first, at most kMaxCandidates
};

inline constexpr std::size_t kMaxCandidates = 5;
// The default score at or above which the best candidate is taken without asking.
inline constexpr double kDefaultMinMatchScore = 0.85;
// The best candidate must lead the next different film by this much to be taken.
inline constexpr double kMinMatchLead = 0.08;

// How well a candidate's running time fits the video's, both in minutes: a factor for its
// score. 1 when either is unknown (0) or the video is shorter than kMinFeatureMinutes (a
// sample, a clip); above 1 for a close fit; below 1 for a film clearly longer or shorter (a
// remake of another length, a namesake).
inline constexpr int kMinFeatureMinutes = 40;
double RuntimeAgreement(int videoMinutes, int candidateMinutes);

// Decides from scored candidates (any order): accepted when the best reaches `minScore` and
// leads the next by kMinMatchLead; review when there is any candidate; none otherwise.
FilmMatch DecideMatch(const ReleaseName& name, std::vector<MatchCandidate> candidates,
                      double minScore = kDefaultMinMatchScore);

// Matches videos by their names against the service: a search with the title and year, again
// without the year when that finds nothing (TmdbClient::Search), then, while no hit is sure,
// the name's other readings (SearchedReadings) within kMostSearchRequests; replies are reused
// within one matcher's life (the parts of a split film ask once). Sample files are never matched.
class FilmMatcher {
  public:
    FilmMatcher(TmdbSettings settings, double minScore = kDefaultMinMatchScore,
                WebLimits limits = {});

    // The match of one name. A request that fails throws MatchServiceError. `videoMinutes`,
    // the video's running time when known (VideoMinutes), weighs the few best candidates by
    // their running times when the titles and years leave the choice open.
    FilmMatch Match(const ReleaseName& name, std::stop_token stop = {}, int videoMinutes = 0);

    // Requests sent so far (replies reused count nothing).
    int RequestsSent() const { return client_.RequestsSent(); }

    // The details of film `filmId` when matching fetched them (null otherwise), so a save asks
    // for them no second time.
    const FilmDetails* KnownDetails(const std::string& filmId) const {
        return client_.KeptDetails(filmId);
    }

    // How many of the best candidates have their other titles (the translations of their
    // detail reply) compared when no candidate is sure by its title and original title.
    static constexpr std::size_t kTranslatedCandidates = 2;

    // The most search requests for one name's other readings, once the first has been asked.
    static constexpr int kMostSearchRequests = 4;

  private:
    SearchHits Search(const std::string& title, const std::string& year, std::stop_token stop);
    std::vector<MatchCandidate> SearchReadings(const ReleaseName& name, std::stop_token stop);
    // The details of a film, asked once per matcher; null for a film the service no longer
    // has.
    const FilmDetails* Details(const std::string& filmId, std::stop_token stop);

    double minScore_;
    TmdbClient client_;
};

// The service could not answer (no network, a refused key, …); what() is for the user.
class MatchServiceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

const char* DecisionName(MatchDecision decision);

}  // namespace cineshelf
