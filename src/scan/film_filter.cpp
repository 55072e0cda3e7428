#include "scan/film_filter.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

#include "library/split_text.h"
#include "metadata/genres.h"
#include "metadata/media_probe.h"
#include "scan/library_listing.h"

namespace cineshelf {
namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::optional<int> YearNumber(std::string_view text) {
    int year = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (error != std::errc() || end != text.data() + text.size() || text.size() != 4) {
        return std::nullopt;
    }
    return year;
}

bool InYearRange(int year, const FilmFilter& filter) {
    if (year == 0) return false;
    return (filter.yearFrom == 0 || year >= filter.yearFrom) &&
           (filter.yearTo == 0 || year <= filter.yearTo);
}

// Adds the names of a joined list (genres, actors), trimmed and shown as `shown` says, each once.
void AddNames(
    std::vector<std::string>& values, const std::string& joined, std::string_view separator,
    std::string (*shown)(std::string_view) = [](std::string_view name) {
        return std::string(name);
    }) {
    for (const auto& part : SplitText(joined, separator)) {
        std::string name = shown(Trimmed(part));
        if (!name.empty() && std::find(values.begin(), values.end(), name) == values.end()) {
            values.push_back(std::move(name));
        }
    }
}

}  // namespace

bool FilmFilter::Empty() const {
    return !privateOnly && !HasYearRange() &&
           std::all_of(chosen.begin(), chosen.end(), [](const auto& set) { return set.empty(); });
}

int FilmYear(const ListedFilm& film) {
    const std::string_view date = film.item.date;
    if (date.size() < 4) return 0;
    return YearNumber(date.substr(0, 4)).value_or(0);
}

std::string DecadeOf(const ListedFilm& film) {
    const int year = FilmYear(film);
    return year == 0 ? std::string(kUnknownValue) : std::to_string(year / 10 * 10);
}

std::string_view ResolutionOf(std::string_view info) {
    const TechnicalInfo technical = ParseInfoText(info);
    const int width = technical.width;
    const int height = technical.height;
    if (width <= 0 || height <= 0) return kUnknownValue;
    // By the larger of the two measures, so that wide (cropped) and tall frames count alike.
    if (width >= 3200 || height >= 2000) return "4K";
    if (width >= 1800 || height >= 1000) return "1080p";
    if (width >= 1200 || height >= 700) return "720p";
    return "SD";
}

std::vector<std::string> FacetValues(const ListedFilm& film, Facet facet) {
    std::vector<std::string> values;
    switch (facet) {
        case Facet::kGenre:
            // "Drama" from another program's NFO and "剧情" from ours are one genre.
            AddNames(values, film.genres, ",", ShownGenreName);
            break;
        case Facet::kDecade:
            values.push_back(DecadeOf(film));
            break;
        case Facet::kResolution:
            values.emplace_back(ResolutionOf(film.item.info));
            break;
        case Facet::kStatus:
            if (!film.hasNfo) values.emplace_back(kMissingNfoValue);
            if (!film.hasPoster) values.emplace_back(kMissingPosterValue);
            if (film.item.info.empty()) values.emplace_back(kNotProbedValue);
            if (film.noVideo) values.emplace_back(kNoVideoValue);
            break;
        case Facet::kActor:
            AddNames(values, film.actors, "|");
            break;
    }
    return values;
}

bool Matches(const ListedFilm& film, const FilmFilter& filter) {
    if (filter.privateOnly && !film.item.isPrivate) return false;
    if (filter.HasYearRange() && !InYearRange(FilmYear(film), filter)) return false;
    for (int facet = 0; facet < kFacetCount; ++facet) {
        const auto& chosen = filter.chosen[facet];
        if (chosen.empty()) continue;
        const auto values = FacetValues(film, static_cast<Facet>(facet));
        if (std::none_of(values.begin(), values.end(),
                         [&](const std::string& value) { return chosen.contains(value); })) {
            return false;
        }
    }
    return true;
}

std::array<std::vector<FacetCount>, kFacetCount> CountFacets(const std::vector<ListedFilm>& films) {
    std::array<std::map<std::string, int>, kFacetCount> counts;
    for (const auto& film : films) {
        for (int facet = 0; facet < kFacetCount; ++facet) {
            for (auto& value : FacetValues(film, static_cast<Facet>(facet))) {
                ++counts[facet][std::move(value)];
            }
        }
    }
    std::array<std::vector<FacetCount>, kFacetCount> result;
    auto inOrder = [](const std::map<std::string, int>& values, auto&& order) {
        std::vector<FacetCount> listed;
        for (const auto& value : order) {
            const auto found = values.find(std::string(value));
            if (found != values.end()) listed.push_back({found->first, found->second});
        }
        return listed;
    };
    for (const auto& [value, count] : counts[static_cast<int>(Facet::kGenre)]) {
        result[static_cast<int>(Facet::kGenre)].push_back({value, count});
    }
    for (const auto& [value, count] : counts[static_cast<int>(Facet::kDecade)]) {
        if (value != kUnknownValue)
            result[static_cast<int>(Facet::kDecade)].push_back({value, count});
    }
    if (const auto unknown =
            counts[static_cast<int>(Facet::kDecade)].find(std::string(kUnknownValue));
        unknown != counts[static_cast<int>(Facet::kDecade)].end()) {
        result[static_cast<int>(Facet::kDecade)].push_back({unknown->first, unknown->second});
    }
    result[static_cast<int>(Facet::kResolution)] =
        inOrder(counts[static_cast<int>(Facet::kResolution)], kResolutionValues);
    result[static_cast<int>(Facet::kStatus)] =
        inOrder(counts[static_cast<int>(Facet::kStatus)], kStatusValues);
    auto& actors = result[static_cast<int>(Facet::kActor)];
    for (const auto& [value, count] : counts[static_cast<int>(Facet::kActor)]) {
        actors.push_back({value, count});
    }
    std::stable_sort(actors.begin(), actors.end(),
                     [](const FacetCount& a, const FacetCount& b) { return a.count > b.count; });
    if (actors.size() > static_cast<std::size_t>(kActorFacetSize)) actors.resize(kActorFacetSize);
    return result;
}

std::string DescribeFilter(const FilmFilter& filter) {
    std::string text;
    auto part = [&](std::string_view name, const std::string& values) {
        if (!text.empty()) text += "; ";
        text += std::string(name) + ": " + values;
    };
    for (int facet = 0; facet < kFacetCount; ++facet) {
        const auto& chosen = filter.chosen[facet];
        if (chosen.empty()) continue;
        std::string values;
        for (const auto& value : chosen) {
            if (!values.empty()) values += "/";
            values += static_cast<Facet>(facet) == Facet::kDecade && value != kUnknownValue
                          ? value + "年代"
                          : value;
        }
        part(kFacetNames[facet], values);
    }
    if (filter.HasYearRange()) {
        const std::string from = filter.yearFrom != 0 ? std::to_string(filter.yearFrom) : "";
        const std::string to = filter.yearTo != 0 ? std::to_string(filter.yearTo) : "";
        part("年份", from == to ? from : from + "-" + to);
    }
    if (filter.privateOnly) part("私密", "是");
    return text;
}

std::string FilterStatusText(const FilmFilter& filter, int count, unsigned elapsedMilliseconds) {
    return "分类查找 (" + DescribeFilter(filter) + ") " +
           ListingStatusText(count, elapsedMilliseconds);
}

std::optional<std::string> AddFilterTerm(FilmFilter& filter, std::string_view term) {
    if (term == "private") {
        filter.privateOnly = true;
        return std::nullopt;
    }
    const auto equals = term.find('=');
    if (equals == std::string_view::npos || equals + 1 == term.size()) {
        return "无法识别的筛选条件: " + std::string(term) + " (应为 名称=值)";
    }
    const std::string_view key = term.substr(0, equals);
    const std::string value = Trimmed(term.substr(equals + 1));
    static const std::unordered_map<std::string_view, Facet> facets = {
        {"genre", Facet::kGenre},
        {"decade", Facet::kDecade},
        {"resolution", Facet::kResolution},
        {"actor", Facet::kActor}};
    if (key == "missing") {
        static const std::unordered_map<std::string_view, std::string_view> missing = {
            {"nfo", kMissingNfoValue},
            {"poster", kMissingPosterValue},
            {"probe", kNotProbedValue},
            {"video", kNoVideoValue}};
        const auto found = missing.find(value);
        if (found == missing.end()) return "missing 的值应为 nfo, poster, probe 或 video: " + value;
        filter.Of(Facet::kStatus).emplace(found->second);
        return std::nullopt;
    }
    if (key == "year") {
        const auto dash = value.find('-');
        const auto from = YearNumber(Trimmed(std::string_view(value).substr(0, dash)));
        const auto to = dash == std::string::npos
                            ? from
                            : YearNumber(Trimmed(std::string_view(value).substr(dash + 1)));
        if (!from || !to || *from > *to) return "year 的值应为 年份 或 年份-年份: " + value;
        filter.yearFrom = *from;
        filter.yearTo = *to;
        return std::nullopt;
    }
    const auto facet = facets.find(key);
    if (facet == facets.end()) return "未知的筛选名称: " + std::string(key);
    if (facet->second == Facet::kDecade && value != kUnknownValue &&
        (!YearNumber(value) || *YearNumber(value) % 10 != 0)) {
        return "decade 的值应为年代的第一年 (如 1990): " + value;
    }
    if (facet->second == Facet::kResolution &&
        std::find(kResolutionValues.begin(), kResolutionValues.end(), value) ==
            kResolutionValues.end()) {
        return "resolution 的值应为 4K, 1080p, 720p, SD 或 未知: " + value;
    }
    // A genre is chosen by any of its names, as the facet shows it.
    filter.Of(facet->second).insert(facet->second == Facet::kGenre ? ShownGenreName(value) : value);
    return std::nullopt;
}

}  // namespace cineshelf
