/*
 * Reads and writes the program's INI settings file and keeps a process-wide copy of the loaded
 * values behind a mutex. LoadSettings reads every key, with defaults, and swaps the result in,
 * carrying over titleIndex and unlockState, which live only in memory. GetSettings returns a copy.
 * ChangeSettings runs a caller's edit while holding the lock, so that edit must not call
 * GetSettings or LoadSettings. AddLibraryFolder writes to the file and then reloads.
 */
#include "library/settings.h"

#include <algorithm>
#include <mutex>

#include "library/ini_file.h"
#include "library/program_folder.h"
#include "library/split_text.h"

namespace cineshelf {
namespace {

std::mutex settingsMutex;
Settings currentSettings;

// Cuts a UTF-8 text to `limit` characters without splitting a character.
std::string CutToCharacters(std::string text, std::size_t limit) {
    // Each byte that is not a continuation byte (10xxxxxx) starts a character, and the text is cut
    // where character limit + 1 starts. With limit 2, "aéb" (a, C3 A9, b) is cut before the b.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            if (characters == limit) {
                text.resize(i);
                break;
            }
            ++characters;
        }
    }
    return text;
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::filesystem::path SettingsFilePath() { return ProgramFolder() / "设置.ini"; }

std::string ReadSetting(std::string_view section, std::string_view key, std::string_view fallback) {
    auto value = ReadIniValue(SettingsFilePath(), section, key);
    // The fallback loses its trailing blanks, while a value read from the file stays as the INI
    // reader gave it. Both are cut to kMaxSettingLength characters.
    return CutToCharacters(value ? std::move(*value) : std::string(WithoutTrailingBlanks(fallback)),
                           kMaxSettingLength);
}

void WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    WriteIniValue(SettingsFilePath(), section, key, value);
}

void WriteSettings(const std::vector<IniEntry>& entries) {
    WriteIniValues(SettingsFilePath(), entries);
}

bool CanKeepLibraryFolder(std::string_view folder) {
    // The pipe separates folders in the stored value, so a folder containing one would split on
    // reload. Line breaks, including U+2028 and U+2029, are refused along with it.
    for (const std::string_view refused : {"|", "\n", "\r", "\u2028", "\u2029"}) {
        if (folder.find(refused) != std::string_view::npos) return false;
    }
    return true;
}

FolderAdded AddLibraryFolder(std::string_view folder) {
    if (!CanKeepLibraryFolder(folder)) return FolderAdded::kUnusable;
    // The whole value is rebuilt from the in-memory list and rewritten. With folders A and B,
    // adding C writes "A|B|C".
    const auto folders = GetSettings().libraryFolders;
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) {
        return FolderAdded::kKnown;
    }
    std::string joined;
    for (const auto& entry : folders) joined += entry + "|";
    joined += folder;
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, joined);
    // Reloading makes the in-memory settings show the new folder; it rereads every key, not only
    // this one.
    LoadSettings();
    return FolderAdded::kAdded;
}

void LoadSettings() {
    Settings loaded;
    loaded.videoPatterns =
        ReadSetting(ini::kFilterSection, ini::kVideoPatterns, kDefaultVideoPatterns);
    loaded.excludedFolders = ReadSetting(ini::kFilterSection, ini::kExcludedFolders);
    loaded.ignoredWords = ReadSetting(ini::kFilterSection, ini::kIgnoredWords);
    loaded.cornerRadius = ReadSetting(ini::kPosterSection, ini::kCornerRadius, "8");
    loaded.libraryFolders = SplitText(ReadSetting(ini::kFilterSection, ini::kLibraryFolders), "|");
    loaded.player = ReadSetting(ini::kPlaySection, ini::kPlayer);
    loaded.password = ReadSetting(ini::kSecuritySection, ini::kPassword);
    loaded.horizontalGap = ReadSetting(ini::kPosterSection, ini::kHorizontalGap, "12");
    loaded.verticalGap = ReadSetting(ini::kPosterSection, ini::kVerticalGap, "12");
    loaded.titleAlign = ReadSetting(ini::kPosterSection, ini::kTitleAlign, "中");
    loaded.dateStyle = ReadSetting(ini::kPosterSection, ini::kDateStyle, "年月日");
    loaded.wallOrder = ReadSetting(ini::kPosterSection, ini::kWallOrder, "标题");
    loaded.watchLibrary = ReadSetting(ini::kFilterSection, ini::kWatchLibrary, "1");
    loaded.skipExtras = ReadSetting(ini::kFilterSection, ini::kSkipExtras, "1");

    // The file is read before the lock is taken, so only the swap holds the lock.
    std::lock_guard lock(settingsMutex);
    // titleIndex and unlockState are not in the file, so a reload would drop them if they were not
    // carried over.
    loaded.titleIndex = std::move(currentSettings.titleIndex);
    loaded.unlockState = currentSettings.unlockState;
    currentSettings = std::move(loaded);
}

namespace {

// Numbers are decimal text: "0" (blanks around it, "00") turns a switch off; an empty value
// keeps the default, on.
bool SwitchedOn(const std::string& value) {
    // A switch is off only when the value has at least one 0 and nothing but zeros, spaces and
    // tabs. So "0" and " 00 " are off, while "", "1" and "0x" are on.
    const bool zero = value.find('0') != std::string::npos &&
                      value.find_first_not_of("0 \t") == std::string::npos;
    return !zero;
}

}  // namespace

bool WatchesLibrary(const Settings& settings) { return SwitchedOn(settings.watchLibrary); }

bool SkipsExtras(const Settings& settings) { return SwitchedOn(settings.skipExtras); }

Settings GetSettings() {
    std::lock_guard lock(settingsMutex);
    // Returns a copy, so the caller keeps a consistent snapshot after the lock is released.
    return currentSettings;
}

void ChangeSettings(const std::function<void(Settings&)>& change) {
    std::lock_guard lock(settingsMutex);
    change(currentSettings);
}

}  // namespace cineshelf
