#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scan/film_record_keeper.h"

namespace cineshelf {

// The facets of the filter panel (分类查找), in the panel's order.
enum class Facet : int { kGenre = 0, kDecade, kResolution, kStatus, kActor };
inline constexpr int kFacetCount = 5;

// The facets' names as the panel and the status line show them.
inline constexpr std::array<std::string_view, kFacetCount> kFacetNames = {"类型", "年代", "分辨率",
                                                                          "状态", "演员"};

// Values of the facets that are not taken from the films' own texts.
inline constexpr std::string_view kUnknownValue = "未知";
inline constexpr std::string_view kMissingNfoValue = "缺少影片信息";
inline constexpr std::string_view kMissingPosterValue = "缺少海报";
inline constexpr std::string_view kNotProbedValue = "未探测";
inline constexpr std::string_view kNoVideoValue = "没有视频轨道";
inline constexpr std::array<std::string_view, 5> kResolutionValues = {"4K", "1080p", "720p", "SD",
                                                                      kUnknownValue};
// The status facet's values; a film may have several.
inline constexpr std::array<std::string_view, 4> kStatusValues = {
    kMissingNfoValue, kMissingPosterValue, kNotProbedValue, kNoVideoValue};
// How many actors the actor facet offers: the most frequent ones.
inline constexpr int kActorFacetSize = 20;

// What the user chose: a film matches when it has one of the chosen values of every facet with
// a choice (and its year lies in the range, when one is set).
struct FilmFilter {
    std::array<std::set<std::string>, kFacetCount> chosen;
    int yearFrom = 0;  // 0: open
    int yearTo = 0;
    bool privateOnly = false;  // only the films kept private

    std::set<std::string>& Of(Facet facet) { return chosen[static_cast<int>(facet)]; }
    const std::set<std::string>& Of(Facet facet) const { return chosen[static_cast<int>(facet)]; }
    bool HasYearRange() const { return yearFrom != 0 || yearTo != 0; }
    bool Empty() const;
    bool operator==(const FilmFilter&) const = default;
};

// The film's year from its date ("1994-09-23", "1994"), or 0.
int FilmYear(const ListedFilm& film);
// "1990" for the films of 1990 to 1999, kUnknownValue without a year.
std::string DecadeOf(const ListedFilm& film);
// One of kResolutionValues from the INFO text's width and height.
std::string_view ResolutionOf(std::string_view info);
// The film's values of one facet (none, one or several).
std::vector<std::string> FacetValues(const ListedFilm& film, Facet facet);

bool Matches(const ListedFilm& film, const FilmFilter& filter);

// One value of a facet with the number of films that have it.
struct FacetCount {
    std::string value;
    int count = 0;
};

// The values of every facet over `films`, each with its count: genres and decades in order
// (the unknown decade last), the resolutions and the statuses in their fixed order, the
// kActorFacetSize most frequent actors by count. Values no film has are left out.
std::array<std::vector<FacetCount>, kFacetCount> CountFacets(const std::vector<ListedFilm>& films);

// The filter in words for the status line: "类型: 剧情/喜剧; 年代: 1990年代", "" for none.
std::string DescribeFilter(const FilmFilter& filter);
// The status line of a filtered listing: the filter in words, then ListingStatusText.
std::string FilterStatusText(const FilmFilter& filter, int count, unsigned elapsedMilliseconds);

// Adds one command-line term to `filter`: genre=, decade=1990, year=1990-1999 (or one year),
// resolution=, missing=nfo|poster|probe|video, actor=, private. The files without a video
// track (missing=video) are only listed where the store is told to show them. Returns a Chinese
// error text for a term it does not know.
std::optional<std::string> AddFilterTerm(FilmFilter& filter, std::string_view term);

}  // namespace cineshelf
