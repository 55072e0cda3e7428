/*
 * Builds requests to the movie database service from the settings, sends them spaced apart with
 * retries on a busy reply, and turns the JSON replies into search hits and film details.
 * LoadTmdbSettings reads and checks the key, hosts and language. SearchRequest and DetailRequest
 * combine these into an address, plus an Authorization header when the key is a read-access token.
 * FetchFromService sends the request through FetchPage. ReplyProblem decides whether a reply is
 * usable before ReadSearchReply or ReadDetailReply parse it. One pacing clock in WaitForTurn is
 * shared by every thread that calls FetchFromService.
 */
#include "online/tmdb.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "library/settings.h"
#include "online/get_web.h"
#include "online/tmdb_translations.h"

namespace cineshelf {
namespace {

using nlohmann::json;

// Strips only spaces and tabs from both ends, not newlines or other whitespace, so an all-blank
// text becomes empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Each byte passes through unsigned char, so bytes above 127 stay a valid argument to tolower.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsLoopbackHost(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) {
        return false;  // user information hides the real host
    }
    std::string_view host = authority;
    if (host.starts_with('[')) {
        // With no closing bracket, npos + 1 wraps to 0, which gives an empty host that fails the
        // comparison.
        host = host.substr(0, host.find(']') + 1);
        return host == "[::1]";
    }
    // With no port, find returns npos and substr keeps the whole host.
    host = host.substr(0, host.find(':'));
    if (Lower(host) == "localhost") {
        return true;
    }
    // A dotted quad 127.x.y.z.
    if (!host.starts_with("127.")) {
        return false;
    }
    int dots = 0;
    for (const char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3 && !host.ends_with('.') && host.find("..") == std::string_view::npos;
}

// The text form of a value: a string as it is, a number in decimal, null as "null".
std::string TextForm(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return value.get_ref<const std::string&>();
        case json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case json::value_t::number_float:
            // dump gives the library's shortest round-trip decimal, for example 7.25 as "7.25" and
            // 7.0 as "7.0".
            return value.dump();
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        default:
            return {};  // arrays and objects have no text form
    }
}

// The text form of `object[name]`, or nothing when `object` lacks it.
bool ReadMember(const json& object, const char* name, std::string& field) {
    // This check lets callers pass any array element: an entry that is a number or a string leaves
    // the field untouched instead of being searched.
    if (!object.is_object()) {
        return false;
    }
    const auto found = object.find(name);
    if (found == object.end()) {
        return false;
    }
    // A member whose value is an array or an object still counts as found, but it sets the field
    // to an empty text.
    field = TextForm(*found);
    return true;
}

// `object[name]` when it is a string, else an empty text.
std::string StringMember(const json& object, const char* name) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The cast and the first production company, read only from a reply that carries the
// credits: a reply without them keeps both empty, as a scrape always did.
void ReadCredits(const json& document, FilmDetails& page) {
    const auto credits = document.find("credits");
    if (credits == document.end() || !credits->is_object()) {
        return;
    }
    const auto cast = credits->find("cast");
    if (cast != credits->end() && cast->is_array()) {
        for (const auto& person : *cast) {
            // A cast entry that is not an object, or that has no string name, gives an empty name
            // and is skipped.
            CastMember member{StringMember(person, "name"), StringMember(person, "character")};
            if (!member.name.empty()) {
                page.cast.push_back(std::move(member));
            }
        }
    }
    const auto companies = document.find("production_companies");
    if (companies != document.end() && companies->is_array() && !companies->empty()) {
        // Only the first company is read, and a first entry without a string name leaves studio
        // empty.
        page.studio = StringMember(companies->front(), "name");
    }
}

// The poster path when it is a text; a null one says the service has no poster.
void ReadPoster(const json& document, FilmDetails& page) {
    const auto found = document.find("poster_path");
    if (found == document.end()) return;
    // A missing member leaves both fields untouched. A null sets noPoster. A string fills
    // posterPath and leaves noPoster false.
    page.noPoster = found->is_null();
    if (found->is_string()) page.posterPath = found->get<std::string>();
}

// Exceptions are off, so malformed text gives a discarded value that is not an object, and the
// callers' is_object checks reject it.
json Parse(std::string_view reply) { return json::parse(reply, nullptr, false); }

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
    // Carries from the right: "129" becomes "130", and a string of nines grows by one digit, "99"
    // becoming "100".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The key as the api_key parameter (with its "&"), or nothing for a token, which travels in a
// header instead.
std::string KeyParameter(const TmdbSettings& settings) {
    // The trailing ampersand lets the caller append the next parameter directly. A key gives
    // "?api_key=K&query=..." and a token gives "?query=...".
    if (IsReadAccessToken(settings.apiKey)) return {};
    return "api_key=" + UrlEncode(settings.apiKey) + "&";
}

std::vector<std::string> KeyHeaders(const TmdbSettings& settings) {
    if (!IsReadAccessToken(settings.apiKey)) return {};
    // The token is trimmed the same way IsReadAccessToken trimmed it when judging it.
    return {"Authorization: Bearer " + std::string(TrimBlanks(settings.apiKey))};
}

// Sleeps until `until`; false when a stop came first.
bool SleepUnlessStopped(std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
    // Nothing notifies this local condition variable. Because the predicate is always false,
    // wait_until returns only at the deadline or when the stop token wakes it.
    std::mutex waitMutex;
    std::unique_lock lock(waitMutex);
    std::condition_variable_any wake;
    wake.wait_until(lock, stop, until, [] { return false; });
    // The result is read after the wait, so a stop that came at the deadline still gives false.
    return !stop.stop_requested();
}

// Gives each request to the service its start time, kServiceRequestSpacing after the one
// before; false when a stop came first.
bool WaitForTurn(const std::stop_token& stop) {
    // Shared by every thread in the process. next starts at the clock's epoch, so the first caller
    // goes at once.
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point next;
    std::chrono::steady_clock::time_point turn;
    {
        std::lock_guard lock(mutex);
        // Each caller reserves its slot under the lock and sleeps outside it. Three callers
        // arriving at the same moment get now, now + 25 ms and now + 50 ms.
        turn = std::max(next, std::chrono::steady_clock::now());
        next = turn + kServiceRequestSpacing;
    }
    return SleepUnlessStopped(turn, stop);
}

}  // namespace

TmdbSettings LoadTmdbSettings() {
    // Trims the setting and uses the fallback when the result is empty. The host settings pass an
    // empty fallback, so ServiceBase then applies the default host.
    const auto read = [](std::string_view key, std::string_view fallback) {
        const std::string value{TrimBlanks(ReadSetting(ini::kNetwork, key, fallback))};
        return value.empty() ? std::string(fallback) : value;
    };
    TmdbSettings settings;
    settings.apiKey = read(ini::kTmdbApiKey, kDefaultTmdbApiKey);
    settings.apiBase = ServiceBase(read(ini::kTmdbApiHost, {}), kDefaultTmdbApiHost);
    settings.imageBase = ServiceBase(read(ini::kTmdbImageHost, {}), kDefaultTmdbImageHost);
    settings.language = UsableLanguage(read(ini::kTmdbLanguage, kDefaultTmdbLanguage));
    return settings;
}

std::string BusyRetryText(int seconds) {
    return "服务器繁忙, " + std::to_string(seconds) + "秒后重试";
}

bool IsReadAccessToken(std::string_view key) {
    const std::string_view token = TrimBlanks(key);
    // The dots are counted across the whole trimmed text. A plain API key has no dots, so it fails
    // this test.
    return token.starts_with("eyJ") && std::count(token.begin(), token.end(), '.') == 2;
}

std::string UsableLanguage(std::string_view configured) {
    const std::string_view language = TrimBlanks(configured);
    // For example "zh-CN" passes, while "zh_CN" or a blank setting gives the default.
    const bool usable = !language.empty() && language.size() <= 16 &&
                        std::all_of(language.begin(), language.end(), [](char c) {
                            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
                        });
    return usable ? std::string(language) : std::string(kDefaultTmdbLanguage);
}

std::string ServiceBase(std::string_view configured, std::string_view fallback) {
    const std::string_view value = TrimBlanks(configured);
    if (value.empty()) {
        // An empty value makes the fallback go through the same checks and trimming as a
        // configured value.
        return ServiceBase(fallback, fallback);
    }
    const auto refuse = [&] {
        throw TmdbAddressError("联网设置中的地址无效(应以 https:// 开头并含主机名): " +
                               std::string(value));
    };
    const auto schemeEnd = value.find("://");
    if (schemeEnd == std::string_view::npos) {
        refuse();
    }
    const std::string scheme = Lower(value.substr(0, schemeEnd));
    std::string_view rest = value.substr(schemeEnd + 3);
    while (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    // The authority ends at the first path, query or fragment character. Any path after it stays
    // in the returned base.
    const auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || (scheme != "https" && scheme != "http")) {
        refuse();
    }
    const bool plain = scheme == "http" && IsLoopbackHost(authority);
    return (plain ? "http://" : "https://") + std::string(rest);
}

std::string SearchAddress(std::string_view query, const TmdbSettings& settings) {
    // The language is checked again here because TmdbSettings can be filled directly, without
    // LoadTmdbSettings.
    return settings.apiBase + "/3/search/movie?" + KeyParameter(settings) +
           "query=" + UrlEncode(ValidUtf8(query)) +
           "&language=" + UrlEncode(UsableLanguage(settings.language));
}

std::string SearchAddress(std::string_view query) {
    return SearchAddress(query, LoadTmdbSettings());
}

std::string DetailAddress(std::string_view id, const TmdbSettings& settings) {
    // The id is encoded too, so an id holding "/" or "?" cannot change the request's path or
    // query.
    return settings.apiBase + "/3/movie/" + UrlEncode(ValidUtf8(id)) + "?" +
           KeyParameter(settings) + "language=" + UrlEncode(UsableLanguage(settings.language)) +
           "&append_to_response=credits,translations,alternative_titles";
}

std::string DetailAddress(std::string_view id) { return DetailAddress(id, LoadTmdbSettings()); }

TmdbRequest SearchRequest(std::string_view query, const TmdbSettings& settings) {
    return {SearchAddress(query, settings), KeyHeaders(settings)};
}

TmdbRequest SearchRequest(std::string_view query, std::string_view year,
                          const TmdbSettings& settings) {
    TmdbRequest request = SearchRequest(query, settings);
    // Only exactly four ASCII digits narrow the search. "199", "1999a" or an empty year leave the
    // address as it is.
    const bool fourDigits = year.size() == 4 && std::all_of(year.begin(), year.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
    if (fourDigits) request.url += "&primary_release_year=" + std::string(year);
    return request;
}

TmdbRequest DetailRequest(std::string_view id, const TmdbSettings& settings) {
    return {DetailAddress(id, settings), KeyHeaders(settings)};
}

WebResult FetchFromService(const TmdbRequest& request, std::stop_token stop,
                           const WebLimits& limits, const BusyNotice& busy) {
    // attempt counts the replies. With kMaxBusyRetries at 2 there are at most three sends, and a
    // third 429 is returned as it came.
    for (int attempt = 0;; ++attempt) {
        if (!WaitForTurn(stop)) {
            WebResult stopped;
            stopped.error = WebError::kStopped;
            return stopped;
        }
        WebResult result = FetchPage(request.url, stop, limits, request.headers);
        // A failed fetch, any status other than 429, or the last allowed attempt ends the loop
        // with that reply.
        if (!result.ok() || result.status != 429 || attempt == kMaxBusyRetries) return result;
        const auto wait = std::chrono::seconds(
            std::clamp<std::int64_t>(result.retryAfterSeconds, 1, kMaxBusyWait.count()));
        if (busy) busy(static_cast<int>(wait.count()));
        if (!SleepUnlessStopped(std::chrono::steady_clock::now() + wait, stop)) {
            // The 429 reply is kept but marked as stopped, so the caller sees the stop rather than
            // the busy status.
            result.error = WebError::kStopped;
            return result;
        }
    }
}

std::string PosterBase(const TmdbSettings& settings) {
    return settings.imageBase + std::string(kPosterSizePath);
}

std::string PosterBase() { return PosterBase(LoadTmdbSettings()); }

std::string PosterAddress(std::string_view posterPath, const TmdbSettings& settings) {
    // The path is checked before it is appended. A path holding "..", a scheme, "?" or "%" gives
    // no address at all.
    const bool plain = posterPath.starts_with('/') &&
                       posterPath.find("..") == std::string_view::npos &&
                       std::all_of(posterPath.begin(), posterPath.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) ||
                                  std::string_view("-._~/").find(c) != std::string_view::npos;
                       });
    return plain ? PosterBase(settings) + std::string(posterPath) : std::string();
}

std::string PosterAddress(std::string_view posterPath) {
    return PosterAddress(posterPath, LoadTmdbSettings());
}

SearchHits ReadSearchReply(std::string_view reply) {
    SearchHits hits;
    try {
        const json document = Parse(reply);
        if (!document.is_object()) {
            return hits;
        }
        const auto results = document.find("results");
        if (results == document.end() || !results->is_array()) {
            return hits;
        }
        hits.reserve(results->size());
        for (const auto& element : *results) {
            SearchHit hit;
            ReadMember(element, "title", hit.title);
            ReadMember(element, "original_title", hit.originalTitle);
            // A release_date of "2010-07-16" keeps "2010". A text without a hyphen stays whole, so
            // a null date gives "null".
            if (ReadMember(element, "release_date", hit.year)) {
                hit.year = hit.year.substr(0, hit.year.find('-'));
            }
            // A numeric id becomes its decimal text through TextForm, for example 550 becomes
            // "550".
            ReadMember(element, "id", hit.filmId);
            // A null poster_path gives the text "null" here, whereas ReadPoster leaves posterPath
            // empty and sets noPoster.
            ReadMember(element, "poster_path", hit.posterPath);
            hits.push_back(std::move(hit));
        }
    } catch (...) {
        // Only memory exhaustion gets here; an unreadable reply has no hits.
        hits.clear();
    }
    return hits;
}

FilmDetails ReadDetailReply(std::string_view reply, std::string_view language) {
    FilmDetails page;
    try {
        const json document = Parse(reply);
        if (!document.is_object()) {
            return page;
        }
        ReadMember(document, "id", page.filmId);
        ReadMember(document, "title", page.title);
        ReadMember(document, "original_title", page.originalTitle);
        ReadMember(document, "original_language", page.originalLanguage);
        // rating is set only when vote_average is present. For example "7.3" halves to 3.65, which
        // rounds to "3.7".
        if (ReadMember(document, "vote_average", page.voteAverage)) {
            page.rating = HalfGrade(page.voteAverage);
        }
        ReadMember(document, "release_date", page.releaseDate);
        ReadMember(document, "runtime", page.runtimeMinutes);
        ReadMember(document, "overview", page.plot);
        const auto genres = document.find("genres");
        if (genres != document.end() && genres->is_array()) {
            // The list is sized first so each name lands at its index. A genre without a name
            // stays an empty entry and still adds a comma: Drama followed by a nameless genre
            // gives "Drama,".
            page.genreList.resize(genres->size());
            for (std::size_t i = 0; i < genres->size(); ++i) {
                ReadMember((*genres)[i], "name", page.genreList[i]);
                page.genres += (i == 0 ? "" : ",") + page.genreList[i];
            }
        }
        ReadCredits(document, page);
        ReadPoster(document, page);
        // The titles and translations are read last, so FillFromTranslations sees the fields
        // already filled from the main reply.
        page.titles = TranslatedTitles(document);
        FillFromTranslations(document, language, page);
    } catch (...) {
        // Any exception resets the whole page, so a partly filled page is never returned.
        page = FilmDetails{};
    }
    return page;
}

std::string ReplyProblem(const WebResult& result) {
    if (!result.ok()) {
        return DescribeWebError(result);
    }
    // The body is parsed before the status check because an error reply carries status_code and
    // status_message in its JSON. A body that is not JSON reads as having neither member.
    const json reply = Parse(ValidUtf8(result.body));
    if (result.status < 200 || result.status > 299) {
        std::string code;
        ReadMember(reply, "status_code", code);
        // The service's status_code is checked before the HTTP status, so a 404 reply carrying
        // code 7 reports the invalid key.
        if (code == "7" || result.status == 401) return std::string(kTmdbInvalidKeyText);
        if (code == "34" || result.status == 404) return std::string(kTmdbNotFoundText);
        if (code == "25" || result.status == 429) return std::string(kTmdbBusyText);
        std::string message = "影片数据库返回了 HTTP " + std::to_string(result.status);
        // The service explains its refusals in status_message.
        const std::string explanation = StringMember(reply, "status_message");
        if (!explanation.empty()) {
            message += ": " + explanation;
        }
        // The whole message passes through MaskSecrets because status_message is the service's own
        // text and is shown to the user.
        return MaskSecrets(message);
    }
    // A 2xx reply still fails when its body is not a JSON object, for example an HTML page.
    if (!reply.is_object()) {
        return "影片数据库的回复无法读取";
    }
    return {};
}

std::string HalfGrade(std::string_view voteText) {
    std::string text(TrimBlanks(voteText));
    if (text.ends_with('.')) {
        text += '0';
    }
    std::string_view number = text;
    // from_chars does not accept a leading plus sign, so it is dropped here and "+8" counts as 8.
    if (number.starts_with('+')) {
        number.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Leftover characters, an overflow, inf or nan all make the value 0, so "7.5/10" gives "0.0".
    if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(value)) {
        value = 0;
    }

    // Round the shortest decimal form of the half, so that a tie on the decimal digits
    // (3.25, 0.15) goes up as the user reads it, whatever its binary value is.
    char buffer[400];
    // Fixed notation of half the largest double runs to over 300 digits, which the 400-character
    // buffer holds.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value / 2, std::chars_format::fixed);
    if (written.ec != std::errc()) {
        return "0.0";
    }
    std::string decimal(buffer, written.ptr);
    const bool negative = decimal.starts_with('-');
    if (negative) {
        decimal.erase(0, 1);
    }
    const auto point = decimal.find('.');
    // The integer digits followed by the first decimal give the value in tenths. For 3.25 this is
    // "32", and the second decimal '5' carries it to "33".
    std::string tenths = decimal.substr(0, point);  // the value in tenths, as digits
    const std::string fraction = point == std::string::npos ? "" : decimal.substr(point + 1);
    tenths += fraction.empty() ? '0' : fraction[0];
    if (fraction.size() > 1 && fraction[1] >= '5') {
        Increment(tenths);
    }
    // A half that rounds to zero loses its minus sign. For example "-0.04" halves to -0.02 and
    // gives "0.0", not "-0.0".
    const bool zero = tenths.find_first_not_of('0') == std::string::npos;
    // The point goes before the last digit, so "33" becomes "3.3" and "50" becomes "5.0".
    tenths.insert(tenths.size() - 1, ".");
    return (negative && !zero ? "-" : "") + tenths;
}

}  // namespace cineshelf
