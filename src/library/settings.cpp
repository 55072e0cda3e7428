#include "library/settings.h"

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
    return CutToCharacters(value ? std::move(*value) : std::string(WithoutTrailingBlanks(fallback)),
                           kMaxSettingLength);
}

void WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    WriteIniValue(SettingsFilePath(), section, key, value);
}

void LoadSettings() {
    Settings loaded;
    loaded.videoPatterns = ReadSetting(ini::kFilter, ini::kFormat, kDefaultFormats);
    loaded.excludedFolders = ReadSetting(ini::kFilter, ini::kNoFolders);
    loaded.ignoredWords = ReadSetting(ini::kFilter, ini::kNoText);
    loaded.cornerRadius = ReadSetting(ini::kPoster, ini::kRadius, "8");
    loaded.libraryFolders = SplitText(ReadSetting(ini::kFilter, ini::kDirList), "|");
    loaded.player = ReadSetting(ini::kPlay, ini::kPlayer);
    loaded.password = ReadSetting(ini::kSecurity, ini::kPassword);
    loaded.horizontalGap = ReadSetting(ini::kPoster, ini::kHspacer, "12");
    loaded.verticalGap = ReadSetting(ini::kPoster, ini::kVspacer, "12");
    loaded.titleAlign = ReadSetting(ini::kPoster, ini::kTitleAlign, "中");
    loaded.dateStyle = ReadSetting(ini::kPoster, ini::kTitleMode, "年月日");

    std::lock_guard lock(settingsMutex);
    loaded.titleIndex = std::move(currentSettings.titleIndex);
    loaded.unlockState = currentSettings.unlockState;
    currentSettings = std::move(loaded);
}

Settings GetSettings() {
    std::lock_guard lock(settingsMutex);
    return currentSettings;
}

void ChangeSettings(const std::function<void(Settings&)>& change) {
    std::lock_guard lock(settingsMutex);
    change(currentSettings);
}

}  // namespace cineshelf
