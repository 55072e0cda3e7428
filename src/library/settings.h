#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/ini_file.h"

namespace cineshelf {

// The user's settings as held in memory. Numbers stay decimal text; their users convert them.
struct Settings {
    std::string videoPatterns;                // video file patterns, ";"-separated
    std::string excludedFolders;              // excluded folder names, ";"-separated
    std::string ignoredWords;                 // keywords removed from titles made from file names
    std::string titleIndex;                   // never loaded
    std::string cornerRadius;                 // corner radius of the posters
    std::vector<std::string> libraryFolders;  // library folders
    std::string player;            // external player; empty opens with the associated program
    std::string password;          // the unlock password as stored (its hash), empty: none
    std::int32_t unlockState = 0;  // unlock state: -1 none set, 0 locked, 1 unlocked
    std::string horizontalGap;     // horizontal gap between posters
    std::string verticalGap;       // vertical gap between posters
    std::string titleAlign;        // "左", "中" or "右"
    std::string dateStyle;         // "年月日", "年" or "不显示"
    std::string wallOrder;         // the wall's sort, "标题" by default
    std::string watchLibrary;      // "1" (the default) follows the library folders on disk
    std::string skipExtras;        // "1" (the default) leaves samples, extras and trash out
};

// Whether the window follows changes in the library folders on disk ("监视媒体库" is not "0").
bool WatchesLibrary(const Settings& settings);

// Whether the library leaves samples, extras and trash folders out ("忽略样片花絮" is not "0").
bool SkipsExtras(const Settings& settings);

// Section and key names of the settings file.
namespace ini {
inline constexpr std::string_view kFilterSection = "过滤";
inline constexpr std::string_view kVideoPatterns = "读取格式";
inline constexpr std::string_view kExcludedFolders = "不包含";
inline constexpr std::string_view kIgnoredWords = "忽略关键字";
inline constexpr std::string_view kLibraryFolders = "媒体库";
inline constexpr std::string_view kWatchLibrary = "监视媒体库";
inline constexpr std::string_view kSkipExtras = "忽略样片花絮";
inline constexpr std::string_view kPosterSection = "海报设置";
inline constexpr std::string_view kCornerRadius = "圆角";
inline constexpr std::string_view kHorizontalGap = "横向间隔";
inline constexpr std::string_view kVerticalGap = "纵向间隔";
inline constexpr std::string_view kTitleAlign = "标题对齐";
inline constexpr std::string_view kDateStyle = "副标题";
inline constexpr std::string_view kTitle = "标题";
inline constexpr std::string_view kWallOrder = "排序";
inline constexpr std::string_view kPlaySection = "播放设置";
inline constexpr std::string_view kPlayer = "播放器";
inline constexpr std::string_view kSecuritySection = "安全设置";
inline constexpr std::string_view kPassword = "密码";
}  // namespace ini

// Default of "读取格式", as the settings window restores it (with its trailing blank): the
// known video containers only. No bare "*" entry, which would take every file without an
// extension (README, LICENSE, ...) for a film.
inline constexpr std::string_view kDefaultVideoPatterns =
    "*.wmv;*.asf;*.asx;*.rm;*.rmvb;*.mpg;*.mpeg;*.mpe;*.3gp;*.mov;*.mp4;*.m4v;*.avi;*.dat;*.mkv;"
    "*.flv;*.vob;*.bdmv;*.webm;*.ts;*.m2ts;*.mts;*.ogv;*.m2v;*.divx;*.iso ";
inline constexpr std::string_view kDefaultExcludedFolders = "sample;demo";
inline constexpr std::string_view kDefaultIgnoredWords =
    "4K;1080P;720P;AAC;576P;480P;360P;x264;HDTV;KORSUB;HDRip;BluRay;DTS;H264;WEB-DL;WEBRip;WEB;"
    "2160P;AC3";

// A value comes back cut to this many characters.
inline constexpr std::size_t kMaxSettingLength = 2047;

// "设置.ini" in the program folder.
std::filesystem::path SettingsFilePath();

// One value from the settings file as it is now; `fallback` (without trailing blanks) when the
// file or key is missing. At most 2047 characters come back.
std::string ReadSetting(std::string_view section, std::string_view key,
                        std::string_view fallback = {});

// Writes key=value (empty values as "key="), creating the file on first use.
// Throws IniWriteError ("Unable to write to <path>") when the write is refused.
void WriteSetting(std::string_view section, std::string_view key, std::string_view value);
// Several settings at once, with one write of the file (WriteIniValues).
void WriteSettings(const std::vector<IniEntry>& entries);

// Whether `folder` can be kept in the "媒体库" list: "|" joins the folders there and a line
// break (also U+2028 and U+2029) would end the value, so such a path could not come back as
// the same folder.
bool CanKeepLibraryFolder(std::string_view folder);

// The notice for a folder CanKeepLibraryFolder refuses; its path follows.
inline constexpr std::string_view kUnkeepableFolderText =
    "文件夹路径中含有“|”或换行符,无法加入媒体库:\n";

// What AddLibraryFolder did.
enum class FolderAdded {
    kAdded,     // written to the settings file, and the settings reloaded
    kKnown,     // it was listed already: nothing written
    kUnusable,  // CanKeepLibraryFolder refuses it: nothing written
};

// Adds `folder` to the library folders in the settings file. Throws IniWriteError when the
// file cannot be written.
FolderAdded AddLibraryFolder(std::string_view folder);

// Reads every setting into the process's current settings (titleIndex and unlockState kept).
void LoadSettings();

// An independent copy of the current settings; safe while another thread reloads them.
Settings GetSettings();

// Changes the current settings in place (the settings window's live preview, the unlock check).
void ChangeSettings(const std::function<void(Settings&)>& change);

}  // namespace cineshelf
