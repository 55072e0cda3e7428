#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

struct WebLimits;
struct WebResult;

// Settings of the movie database service in the settings file.
namespace ini {
inline constexpr std::string_view kNetwork = "联网设置";
inline constexpr std::string_view kTmdbApiKey = "密钥";
inline constexpr std::string_view kTmdbApiHost = "接口地址";
inline constexpr std::string_view kTmdbImageHost = "图片地址";
inline constexpr std::string_view kTmdbLanguage = "语言";
}  // namespace ini

inline constexpr std::string_view kDefaultTmdbApiKey = "3f0a9d2e71c84b56a0e9d3c27f1b8e64";
inline constexpr std::string_view kDefaultTmdbApiHost = "https://api.themoviedb.org";
inline constexpr std::string_view kDefaultTmdbImageHost = "https://image.tmdb.org";
inline constexpr std::string_view kDefaultTmdbLanguage = "zh-CN";
// Appended to the image host to give the poster base.
inline constexpr std::string_view kPosterSizePath = "/t/p/w500";

// Where and how the service is reached, as the settings say now.
struct TmdbSettings {
    std::string apiKey;     // sent with every request, never shown
    std::string apiBase;    // scheme and host (and port), no trailing slash
    std::string imageBase;  // likewise, for posters
    std::string language = std::string(kDefaultTmdbLanguage);  // of titles and plots
};

// Whether `key` is a read-access token (a JSON web token: three dot-separated parts, the
// first starting "eyJ") rather than a 32-character API key. A token travels in an
// Authorization header, a key as the api_key parameter.
bool IsReadAccessToken(std::string_view key);

// A language setting as sent: letters, digits and hyphens, at most 16 of them; anything else
// (or nothing) gives the default.
std::string UsableLanguage(std::string_view configured);

// A configured service address that cannot be used; what() is a Chinese text for the user
// (it names the address, never the key).
class TmdbAddressError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The settings file's values, each falling back to its default when missing or empty.
// Throws TmdbAddressError for an address ServiceBase refuses.
TmdbSettings LoadTmdbSettings();

// A configured address as the base of request addresses, without trailing slashes. An empty
// value gives `fallback`. Plain "http://" is kept only for this machine (127.0.0.0/8,
// localhost, [::1]) and becomes https for any other host, so the key never crosses a network
// in the clear. An address without a scheme, of another scheme or without a host is refused
// (TmdbAddressError): guessing would send the key somewhere the user did not name.
std::string ServiceBase(std::string_view configured, std::string_view fallback);

// The search request for a title (UTF-8; invalid sequences are sent as U+FFFD).
std::string SearchAddress(std::string_view query, const TmdbSettings& settings);
std::string SearchAddress(std::string_view query);

// The detail request for a film id; it asks for the credits, the translations and the
// alternative titles as well (matching compares the last two without another request).
std::string DetailAddress(std::string_view id, const TmdbSettings& settings);
std::string DetailAddress(std::string_view id);

// One request to the service: its address and the headers it needs (the token's).
struct TmdbRequest {
    std::string url;
    std::vector<std::string> headers;
};
TmdbRequest SearchRequest(std::string_view query, const TmdbSettings& settings);
// The same, narrowed to films first released in `year` (four digits; ignored when empty).
TmdbRequest SearchRequest(std::string_view query, std::string_view year,
                          const TmdbSettings& settings);
TmdbRequest DetailRequest(std::string_view id, const TmdbSettings& settings);

// How long a busy service is waited for: the reply's Retry-After, at most 10 s (1 s when it
// gives none), at most twice per request.
inline constexpr int kMaxBusyRetries = 2;
inline constexpr std::chrono::seconds kMaxBusyWait{10};
// Requests from one process start at least this far apart, well under the service's
// documented ceiling of about 50 a second.
inline constexpr std::chrono::milliseconds kServiceRequestSpacing{25};

// Told the seconds before each wait for a busy service.
using BusyNotice = std::function<void(int seconds)>;

// Sends `request` (FetchPage), spaced from this process's other requests to the service; a
// 429 reply is retried as kMaxBusyRetries and kMaxBusyWait say, `busy` told each wait. A stop
// ends a wait at once. The last reply is returned as it came.
WebResult FetchFromService(const TmdbRequest& request, std::stop_token stop,
                           const WebLimits& limits, const BusyNotice& busy = {});

// The image base followed by "/t/p/w500"; a poster's address is this plus its poster path.
std::string PosterBase(const TmdbSettings& settings);
std::string PosterBase();

// The address of a poster, or an empty text when `posterPath` is not a plain absolute path
// (a slash first, then only letters, digits, "-", ".", "_", "~" and "/", no "..") and so must
// not be requested.
std::string PosterAddress(std::string_view posterPath, const TmdbSettings& settings);
std::string PosterAddress(std::string_view posterPath);

// One search hit.
struct SearchHit {
    std::string title;          // title in the requested language
    std::string originalTitle;  // title in the film's original language
    std::string year;           // the release date up to its first hyphen
    std::string filmId;         // the film's id, decimal
    std::string posterPath;     // poster path below the poster base; "null" when there is none

    bool operator==(const SearchHit&) const = default;
};

using SearchHits = std::vector<SearchHit>;

// One person of a film's cast.
struct CastMember {
    std::string name;
    std::string role;  // the character played; may be empty
};

// The detail page of one film.
struct FilmDetails {
    std::string filmId;  // the service's id of the film, decimal
    std::string title;
    std::string originalTitle;     // the title in the film's original language
    std::string originalLanguage;  // its ISO 639-1 code, e.g. "en"
    std::string voteAverage;       // the service's own 0-10 rating, as it sent it
    std::string rating;            // rating out of 5, one decimal
    std::string releaseDate;       // release date (year-month-day)
    std::string runtimeMinutes;    // running time in minutes
    std::string plot;
    std::vector<std::string> genreList;
    std::string genres;  // the genre names joined with ","
    // Read only from a reply that carries "credits": the cast in billing order (nameless
    // entries left out) and the first production company.
    std::vector<CastMember> cast;
    std::string studio;
    // The poster's path below the poster base when the reply gives one as a text; noPoster
    // when it says the service has none (poster_path null).
    std::string posterPath;
    bool noPoster = false;
    // Every title the reply gives the film (TranslatedTitles): matching compares them.
    std::vector<std::string> titles;
};

// The hits of a search reply, in order; empty when the reply is not JSON or has no "results"
// array. A member that is missing leaves its field empty.
SearchHits ReadSearchReply(std::string_view reply);

// The detail page of a detail reply; every field empty when the reply is not JSON. An empty
// plot or title is taken from the reply's translations (FillFromTranslations) for `language`,
// the language the request asked for.
FilmDetails ReadDetailReply(std::string_view reply,
                            std::string_view language = kDefaultTmdbLanguage);

// Why the reply of a request to the service cannot be used, a Chinese text for the user that
// never holds the key; empty when it can be used. A request that failed gives
// DescribeWebError's text. The service's refusals are said in words: an invalid key (its
// status_code 7, or HTTP 401) kTmdbInvalidKeyText, an unknown film (34, or 404)
// kTmdbNotFoundText, a busy service (25, or 429) kTmdbBusyText. Any other HTTP status other
// than 2xx gives "影片数据库返回了 HTTP <status>", followed by ": " and the service's own
// status_message when the reply has one; a body that is not a JSON object gives
// "影片数据库的回复无法读取".
std::string ReplyProblem(const WebResult& result);

inline constexpr std::string_view kTmdbInvalidKeyText = "TMDB密钥无效,请在设置中检查";
inline constexpr std::string_view kTmdbNotFoundText = "影片数据库中没有这部影片";
inline constexpr std::string_view kTmdbBusyText = "影片数据库繁忙,请稍后再试";
// What is said while a busy service is waited for: "服务器繁忙, N秒后重试".
std::string BusyRetryText(int seconds);

// Half of a vote_average text, one decimal, a decimal tie rounded away from zero ("6.5" gives
// "3.3"); a text that is not a number counts as 0.
std::string HalfGrade(std::string_view voteText);

}  // namespace cineshelf
