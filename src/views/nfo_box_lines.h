#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/media_probe.h"

namespace cineshelf {

// Shown on the genre line of a film whose NFO names no genre.
inline constexpr std::string_view kNoGenreText = "暂无分类";
// Said where the poster goes when a poster lies beside the video but gave no thumbnail.
inline constexpr std::string_view kUnreadablePosterText = "海报无法读取";

// Everything the detail panel writes for one film.
struct DetailTexts {
    std::string title;      // the NFO title, else the file-name title
    std::string dateLine;   // date, runtime and file size (empty without an NFO)
    std::string techLine;   // container, frame size, frame rate, bit rate (empty without a size)
    std::string genreLine;  // genres or kNoGenreText (empty without an NFO)
    std::vector<std::string> actors;  // the non-empty actor names, in the NFO's order
    std::string plot;
    std::string posterPath;  // the poster thumbnail when that file exists, else empty
    std::string posterNote;  // kUnreadablePosterText for a poster that could not be read
};

// The premiere date in words: "2019-05-01" gives "2019年05月01日", "2019-05" "2019年05月",
// "2019" "2019年" (a time after the date is left out); any other text stays as written.
std::string PremiereDateText(std::string_view date);

// "<n>分钟" for a runtime that starts with a number of minutes above 0, else empty ("null",
// "0" and words are no runtime).
std::string RuntimeText(std::string_view runtime);

// The date line: "<date>  (<runtime> , <file size>)", leaving out each part that is unknown
// with its separator, and the brackets when both runtime and size are. `date` is the NFO's
// premiere text as written.
std::string DateRuntimeLine(std::string_view date, std::string_view runtime,
                            const TechnicalInfo& info);

// "<container>,<width>×<height>,<frame rate>,<bit rate>" without the unknown parts when
// `info` has a width and a height above 0, else empty.
std::string TechnicalLine(const TechnicalInfo& info);

// The NFO's genre text, or kNoGenreText when it is empty.
std::string GenreLine(std::string_view genres);

// What the date line says of a film that is more than one video file.
inline constexpr std::string_view kBluRayFolderText = "蓝光原盘";
inline constexpr std::string_view kDvdFolderText = "DVD 原盘";
// "蓝光原盘" or "DVD 原盘" for a disc's folder, "共N个部分" for a film in N parts (N > 1), else
// empty. Looks at the video's folder for its parts.
std::string FilmFormText(const std::filesystem::path& video);

// Reads the texts of the film `video` from its files: its sidecars and NFO (which may copy
// the NFO into the cache, as every lookup does) and the technical text `info` the library
// stores for it; the date line ends with FilmFormText. Missing files fall back silently: no NFO
// leaves the file-name title and no date, genre, actors or plot.
DetailTexts ReadDetailTexts(const std::filesystem::path& video, std::string_view info);

}  // namespace cineshelf
