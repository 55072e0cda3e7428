#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "metadata/media_info.h"

namespace cineshelf {

class VideoDatabase;

// A parsed INFO text: the technical values of one video.
struct TechnicalInfo {
    std::int32_t width = 0;       // field 1, 0 when not a number
    std::int32_t height = 0;      // field 2, likewise
    std::string fileSize;         // field 3: file size in bytes
    std::string containerFormat;  // field 4: container format
    std::string audioFormat;      // field 7
    std::string frameRate;        // field 5: frame rate
    std::string aspectRatio;      // field 6: display aspect ratio
    std::string videoBitRate;     // field 8: video bit rate, blanks and "/" removed, upper case
};

// The INFO text of a video the library cannot read: eight empty fields.
inline constexpr std::string_view kEmptyInfoText = ",,,,,,,";

// The eight values in INFO order: width, height, file size, container, frame rate, display
// aspect ratio, audio format, video bit rate (as the library writes it).
struct MediaValues {
    std::string values[8];
};

// Asks an open file for the eight values, in INFO order.
MediaValues ReadMediaValues(const MediaFile& file);

// The INFO text of `values`: fields 1 to 7 as they are, each followed by ","; then the bit
// rate with every " " and "/" removed and upper-cased ("5 000 kb/s" gives "5000KBS").
std::string BuildInfoText(const MediaValues& values);

struct ProbeResult {
    bool opened = false;  // whether the library could open the file
    std::string info;     // the INFO text; kEmptyInfoText when not opened
    // The library knows the file's format and found tracks in it, none of them video
    // (music, a soundtrack, subtitles alone). A file it cannot read is not said to be one.
    bool noVideoTrack = false;
};

// Probes one file with a handle of its own (not opened when `library` is not usable).
ProbeResult ProbeFile(const MediaInfoLibrary& library, const std::filesystem::path& path);

// The running time of the video at `path` in whole minutes (rounded), as the loaded library
// reads it; 0 when the library is not loaded, the file cannot be opened or tells none.
int VideoMinutes(const std::filesystem::path& path);
// A duration as the library writes it (milliseconds, maybe with a fraction) in whole minutes,
// rounded; 0 for a text that is no positive number.
int MinutesFromMilliseconds(const std::string& text);

// Splits an INFO text at "," into its fields; missing fields read as empty (numbers as 0).
TechnicalInfo ParseInfoText(std::string_view info);

// A file size in bytes for display: "1.50KB", "1.00GB", "500Byte" ("0Byte" for non-numbers).
// The decimal separator follows the process's LC_NUMERIC.
std::string FormatFileSize(std::string_view text);

// A frame rate for display, rounded to the nearest integer (halves to even): "23.976" gives
// "24FPS"; zero or not a number gives "".
std::string FormatFrameRate(std::string_view text);

// A video bit rate as the INFO text keeps it (a number and "BS", "KBS", "MBS" or "GBS", or
// the older "BPS" forms; blanks, "/" and lower case allowed) for display: in b/s below 1 kb/s, in
// kb/s below 10000 kb/s, then in Mb/s and past 10000 Mb/s in Gb/s, with one decimal below 100
// ("4628BS" gives "4.6 kb/s", "740KBS" gives "740 kb/s", "12.5MBS" gives "12.5 Mb/s"). Any other
// text is shown as it is. The decimal separator follows the process's LC_NUMERIC.
std::string FormatBitRate(std::string_view text);

// "MKV", "MP4", "WMV", "MPG" for the library's names of those containers; others unchanged.
std::string ShortContainerName(std::string_view format);

// Receives one probe result: the video's path and its INFO text. Called on the probing
// thread, which waits for it to return; the receiver stores the text.
using ProbeResultCallback = std::function<void(const std::string& path, const std::string& info)>;
// Told of each probed file that has no video track (ProbeResult::noVideoTrack), after its
// result was handed over.
using NoVideoCallback = std::function<void(const std::string& path)>;

// Probes every stored video whose INFO text is empty, in the store's order, and hands each
// result to `onResult` (the probe itself never writes the store). Stops before the next file
// once `stop` is requested. Does nothing when `library` is not usable. Returns how many videos
// were probed. Errors of the store reach the caller.
std::size_t ProbeStore(VideoDatabase& store, const MediaInfoLibrary& library,
                       const ProbeResultCallback& onResult, std::stop_token stop = {},
                       const NoVideoCallback& onNoVideo = {});

// The same with the library LoadMediaInfo loaded; nothing when it did not load one.
std::size_t ProbeStore(VideoDatabase& store, const ProbeResultCallback& onResult,
                       std::stop_token stop = {}, const NoVideoCallback& onNoVideo = {});

}  // namespace cineshelf
