#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// What a video's file and folder names say about the film in it.
struct ReleaseName {
    std::string title;    // never empty for a non-empty path
    std::string year;     // four digits, or empty when the names give none
    int part = 0;         // 1, 2, … for "CD1", "part2", "Disc 3"; 0 for a whole film
    bool sample = false;  // "sample" as a word of the name, or inside a "Sample" folder
    // The cut the name gives ("Director's Cut", "Extended", "IMAX", a "{edition-…}" label),
    // empty for none.
    std::string edition{};
    // Other readings worth a search when the title finds nothing sure: the folder's title
    // where it differs from the file's, a title in brackets beside the first. No duplicates.
    std::vector<std::string> otherTitles{};
};

// The earliest and the latest year a release name may carry.
inline constexpr int kFirstFilmYear = 1888;
int LatestPlausibleYear();  // next year

// Reads title and year from the name of the video at `path` (which need not exist), as
// release names are written: words separated by dots, underscores or blanks; scene tags
// (resolution, source, codecs, audio, HDR, editions, a group after "-"), bracketed groups
// and site tags ("[…]", "【…】", "www.….com") and Chinese release tags (国语, 中字, 双语,
// 高清…) are left out, and so are `ignoredKeywords` (";"-separated, as the setting
// "忽略关键字" holds them). The year is the last plausible one (kFirstFilmYear …
// `latestYear`) that is not the whole title, a year in brackets preferred. Tags before a
// dash that opens the name ("h265 - HEVC …"), a date or an index before the title, a
// release group's prefix ("grp-the.film…") and the marks of extras and of places in a
// collection ("-x01-", "-f21-") are left out too; another name in round brackets after the
// title (the original title, a person) is one of `otherTitles`. Where the file name says
// little ("movie.mkv", "CD1.avi", a disc's "00000.m2ts" under BDMV/STREAM, a made-up
// "grp-abbr.avi" or a hash beside a release folder), the first telling folder name above it
// is read instead; a file name without a year takes the year of a folder with the same title.
ReleaseName ReadReleaseName(const std::filesystem::path& path,
                            std::string_view ignoredKeywords = {},
                            int latestYear = LatestPlausibleYear());

}  // namespace cineshelf
