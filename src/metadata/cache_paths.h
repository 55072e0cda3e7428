#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cineshelf {

// Folder names below Data/, as existing Data folders already use them.
inline constexpr std::string_view kPosterCacheFolderName = "海报";
inline constexpr std::string_view kNfoCacheFolderName = "元数据";
inline constexpr std::string_view kTempFolderName = "temp";

// Data/海报: one poster thumbnail per video, "<digest>.jpg".
std::filesystem::path PosterCacheFolder();

// Data/元数据: one cached NFO document per video, "<digest>.NFO".
std::filesystem::path NfoCacheFolder();

// Data/temp: a downloaded poster before it is converted.
std::filesystem::path TempFolder();

// The cache name of a video: the SHA-1 of the path's bytes (the raw bytes of the name on this
// system, so any spelling of the same file gives its own name) as 40 lower-case hex digits.
std::string PathDigest(const std::filesystem::path& path);

// Data/海报/<digest>.jpg and Data/元数据/<digest>.NFO for `video`; neither need exist.
std::filesystem::path ThumbnailCachePath(const std::filesystem::path& video);
std::filesystem::path NfoCachePath(const std::filesystem::path& video);

}  // namespace cineshelf
