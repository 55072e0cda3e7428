/*
 * Turns what the media library reports about a video into an INFO text of eight comma-joined
 * fields, splits that text back into values, and formats single fields for display. ProbeFile
 * opens one file through MediaFile, ReadMediaValues collects the eight values in INFO order and
 * BuildInfoText joins them. ProbeStore runs ProbeFile over the store's unprobed rows and hands
 * each text to a callback, so storing it is up to the caller. ParseInfoText and the Format
 * functions read the stored text, and their number parsing accepts a field only when all of it is
 * a number.
 */
#include "metadata/media_probe.h"

#include <cstdlib>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

#include "library/split_text.h"
#include "library/video_db.h"

namespace cineshelf {
namespace {

// Strips only spaces and tabs; an all-blank text becomes empty.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The whole of `text` (blanks around it allowed, an optional sign) as a decimal integer.
template <typename Integer>
bool ReadInteger(std::string_view text, Integer& value) {
    text = TrimBlanks(text);
    // from_chars rejects a leading "+", so it is dropped here. "+-5" keeps its plus and fails
    // rather than reading as -5, and a lone "+" also fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Fails on overflow, on trailing characters such as "12px" and on an empty text.
    return error == std::errc() && stop == end && !text.empty();
}

template <typename Integer>
Integer IntegerOrZero(std::string_view text) {
    Integer value = 0;
    // "abc" and "0" both give 0, so 0 cannot tell a missing value from a real zero.
    return ReadInteger(text, value) ? value : 0;
}

// The whole of `text` as a finite decimal number, with "." or the locale's decimal separator.
bool ReadDecimal(std::string_view text, double& value) {
    text = TrimBlanks(text);
    // from_chars always wants ".", so the C locale's separator is rewritten to it: with "," as the
    // separator, "23,976" reads as 23.976. A "." is accepted in either case.
    const std::string_view separator = std::localeconv()->decimal_point;
    std::string number;
    while (!text.empty()) {
        if (!separator.empty() && separator != "." && text.starts_with(separator)) {
            number += '.';
            text.remove_prefix(separator.size());
        } else {
            number += text.front();
            text.remove_prefix(1);
        }
    }
    std::string_view digits = number;
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // isfinite rejects "inf" and "nan", which from_chars would otherwise accept.
    return error == std::errc() && stop == end && !digits.empty() && std::isfinite(value);
}

// Nearest integer, a value exactly halfway going to the even neighbour.
double RoundHalfToEven(double value) {
    const double rounded = std::round(value);  // halves away from zero
    // Only exact halves take this branch: 2.5 gives 2*round(1.25) = 2, 3.5 gives 2*round(1.75) =
    // 4, and -2.5 gives -2.
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return rounded;
}

std::string Printf(const char* format, double value) {
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    // A negative snprintf result or empty output gives an empty string.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

// The positions must match INFO order, which BuildInfoText and ParseInfoText both rely on. Stream
// 0 of each kind is asked, and the frame rate comes fifth while the audio format comes seventh.
MediaValues ReadMediaValues(const MediaFile& file) {
    return {{file.Get(kStreamVideo, 0, "Width"), file.Get(kStreamVideo, 0, "Height"),
             file.Get(kStreamGeneral, 0, "FileSize"), file.Get(kStreamGeneral, 0, "Format"),
             file.Get(kStreamVideo, 0, "FrameRate"),
             file.Get(kStreamVideo, 0, "DisplayAspectRatio/String"),
             file.Get(kStreamAudio, 0, "Format"), file.Get(kStreamVideo, 0, "BitRate/String")}};
}

std::string BuildInfoText(const MediaValues& values) {
    std::string info;
    // Writes exactly seven commas. A value that itself contains "," would shift every later field
    // when the text is split again.
    for (int i = 0; i < 7; ++i) {
        info += values.values[i];
        info += ',';
    }
    // Normalizes the bit rate: "5 000 kb/s" becomes "5000KBS". Only ASCII letters are upper-cased.
    for (const char c : values.values[7]) {
        if (c == ' ' || c == '/') {
            continue;
        }
        info += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return info;
}

ProbeResult ProbeFile(const MediaInfoLibrary& library, const std::filesystem::path& path) {
    const MediaFile file(library, path);
    if (!file.IsOpen()) {
        // An unreadable file still gets seven commas, a non-empty text, so its row reads as
        // probed.
        return {false, std::string(kEmptyInfoText)};
    }
    ProbeResult result{true, BuildInfoText(ReadMediaValues(file))};
    // An empty Get result means the library reported nothing. The flag needs a known format, no
    // video count and an audio or text count, so a file with no counts at all is not flagged.
    result.noVideoTrack = !file.Get(kStreamGeneral, 0, "Format").empty() &&
                          file.Get(kStreamGeneral, 0, "VideoCount").empty() &&
                          (!file.Get(kStreamGeneral, 0, "AudioCount").empty() ||
                           !file.Get(kStreamGeneral, 0, "TextCount").empty());
    return result;
}

int VideoMinutes(const std::filesystem::path& path) {
    const MediaInfoLibrary* library = LoadedMediaInfo();
    if (library == nullptr) return 0;
    const MediaFile file(*library, path);
    if (!file.IsOpen()) return 0;
    return MinutesFromMilliseconds(file.Get(kStreamGeneral, 0, "Duration"));
}

int MinutesFromMilliseconds(const std::string& text) {
    char* end = nullptr;
    const double milliseconds = std::strtod(text.c_str(), &end);
    // !(x > 0) rejects zero, negatives and NaN. The cap is 1e9 ms. strtod reads only a leading
    // number, so trailing text is ignored.
    if (end == text.c_str() || !(milliseconds > 0) || milliseconds > 1e9) return 0;
    // Halves round up: 90000 ms gives 1.5 + 0.5, which is 2 minutes, and 5400000 ms gives 90.
    return static_cast<int>(milliseconds / 60000.0 + 0.5);
}

TechnicalInfo ParseInfoText(std::string_view info) {
    const auto fields = SplitText(info, ",");
    // Field numbers start at 1. A short text such as "1920,1080" leaves fields 3 to 8 empty.
    const auto field = [&fields](std::size_t number) -> std::string {
        return number <= fields.size() ? fields[number - 1] : std::string();
    };
    TechnicalInfo data;
    data.width = IntegerOrZero<std::int32_t>(field(1));
    data.height = IntegerOrZero<std::int32_t>(field(2));
    data.fileSize = field(3);
    data.containerFormat = field(4);
    data.audioFormat = field(7);
    data.frameRate = field(5);
    data.aspectRatio = field(6);
    data.videoBitRate = field(8);
    return data;
}

std::string FormatFileSize(std::string_view text) {
    // Units are binary: 1536 gives "1.50KB" and 1073741824 gives "1.00GB". A non-number becomes
    // "0Byte".
    const auto bytes = IntegerOrZero<std::int64_t>(text);
    constexpr std::int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    if (bytes >= kGB) {
        return Printf("%.2fGB", static_cast<double>(bytes) / static_cast<double>(kGB));
    }
    if (bytes >= kMB) {
        return Printf("%.2fMB", static_cast<double>(bytes) / static_cast<double>(kMB));
    }
    if (bytes >= kKB) {
        return Printf("%.2fKB", static_cast<double>(bytes) / static_cast<double>(kKB));
    }
    return std::to_string(bytes) + "Byte";
}

std::string FormatFrameRate(std::string_view text) {
    double rate = 0;
    // Rejects a zero rate before rounding. A rate between zero and 0.5 still rounds to "0FPS".
    if (!ReadDecimal(text, rate) || rate == 0) {
        return {};
    }
    double rounded = RoundHalfToEven(rate);
    // round(-0.4) is -0.0, which compares equal to 0. Assigning a plain 0 keeps "%.0f" from
    // printing "-0".
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    return Printf("%.0f", rounded) + "FPS";
}

namespace {

// The bits per second of a stored bit rate; nothing when it is not one. Blanks and "/" are
// dropped and letters upper-cased first, as BuildInfoText does, so the library's own form
// ("5 000 kb/s") reads too.
std::optional<double> BitsPerSecond(std::string_view stored) {
    std::string text;
    for (const char c : stored) {
        if (c == ' ' || c == '/') continue;
        text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Longer units come first because every listed unit ends in "BS". This makes "5000KBS" match
    // "KBS" and "5000KBPS" match "KBPS".
    static constexpr std::pair<std::string_view, double> kUnits[] = {
        {"GBPS", 1e9}, {"MBPS", 1e6}, {"KBPS", 1e3}, {"BPS", 1.0},
        {"GBS", 1e9},  {"MBS", 1e6},  {"KBS", 1e3},  {"BS", 1.0}};
    for (const auto& [unit, factor] : kUnits) {
        if (!text.ends_with(unit)) continue;
        const std::string_view number = std::string_view(text).substr(0, text.size() - unit.size());
        // Digits with at most one point inside, as the library writes them.
        const std::size_t point = number.find('.');
        const auto digits = [](std::string_view part) {
            return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
        };
        // "12.5" passes. ".5", "5.", "1.2.3" and an empty number fail. Once a unit has matched, a
        // failure ends the search without trying the other units.
        if (!digits(number.substr(0, point)) ||
            (point != std::string_view::npos && !digits(number.substr(point + 1)))) {
            return std::nullopt;
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        // The finiteness check covers a digit string so long that value * factor overflows.
        if (error != std::errc() || end != number.data() + number.size() ||
            !std::isfinite(value * factor)) {
            return std::nullopt;
        }
        return value * factor;
    }
    return std::nullopt;
}

}  // namespace

std::string FormatBitRate(std::string_view text) {
    const std::optional<double> bits = BitsPerSecond(text);
    if (!bits) return std::string(text);
    // Below 1000 b/s the value is shown whole: "740BS" gives "740 b/s".
    if (*bits < 1e3) return Printf("%.0f", *bits) + " b/s";
    static constexpr std::pair<double, std::string_view> kScales[] = {
        {1e3, " kb/s"}, {1e6, " Mb/s"}, {1e9, " Gb/s"}};
    std::size_t scale = 0;
    while (scale + 1 < std::size(kScales) && *bits >= 1e4 * kScales[scale].first) ++scale;
    const double value = *bits / kScales[scale].first;
    // One decimal for small numbers, and none when it is 0.
    const double tenths = std::round(value * 10.0) / 10.0;
    const bool whole = value >= 100 || tenths == std::trunc(tenths);
    return Printf(whole ? "%.0f" : "%.1f", whole ? std::round(value) : tenths) +
           std::string(kScales[scale].second);
}

std::string ShortContainerName(std::string_view format) {
    // Exact, case-sensitive matches only.
    if (format == "Matroska") return "MKV";
    if (format == "MPEG-4") return "MP4";
    if (format == "Windows Media") return "WMV";
    if (format == "MPEG-PS") return "MPG";
    return std::string(format);
}

std::size_t ProbeStore(VideoDatabase& store, const MediaInfoLibrary& library,
                       const ProbeResultCallback& onResult, std::stop_token stop,
                       const NoVideoCallback& onNoVideo) {
    // An unusable library returns before the store is read.
    if (!library.Usable()) {
        return 0;
    }
    // Rows added after this listing wait for the next run.
    const FilmList rows = store.Unprobed();
    std::size_t probed = 0;
    for (std::size_t i = 0; i < rows.paths.size(); ++i) {
        // Checked only between files, so a file already being probed finishes together with its
        // callbacks.
        if (stop.stop_requested()) {
            break;
        }
        // Even an unreadable file gets a non-empty text, so it is not probed again.
        const ProbeResult result = ProbeFile(library, rows.paths[i]);
        if (onResult) {
            onResult(rows.paths[i], result.info);
        }
        if (result.noVideoTrack && onNoVideo) {
            onNoVideo(rows.paths[i]);
        }
        // Counts every probed file, including those the library could not open.
        ++probed;
    }
    return probed;
}

std::size_t ProbeStore(VideoDatabase& store, const ProbeResultCallback& onResult,
                       std::stop_token stop, const NoVideoCallback& onNoVideo) {
    const MediaInfoLibrary* library = LoadedMediaInfo();
    return library != nullptr ? ProbeStore(store, *library, onResult, std::move(stop), onNoVideo)
                              : 0;
}

}  // namespace cineshelf
