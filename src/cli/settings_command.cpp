/*
 * Implements the settings subcommand. It loads the settings and builds one JSON object from the
 * loaded values plus the movie-service entries read straight from the settings file. It prints
 * that object either as JSON with the data folder added, or as key = value lines under the data
 * folder and the settings file path. The password and the service key appear only as set or not
 * set.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/output.h"
#include "library/password.h"
#include "library/program_folder.h"
#include "library/settings.h"
#include "online/tmdb.h"

namespace cineshelf::cli {
namespace {

nlohmann::json SettingsJson(const Settings& s) {
    return {{"videoPatterns", s.videoPatterns},
            {"excludedFolders", s.excludedFolders},
            {"ignoredWords", s.ignoredWords},
            {"titleIndex", s.titleIndex},
            {"cornerRadius", s.cornerRadius},
            {"libraryFolders", s.libraryFolders},
            {"player", s.player},
            // Whether one is set, never its stored form.
            {"password", s.password.empty() ? "未设置" : "已设置"},
            {"unlockState", s.unlockState},
            {"horizontalGap", s.horizontalGap},
            {"verticalGap", s.verticalGap},
            {"titleAlign", s.titleAlign},
            {"dateStyle", s.dateStyle},
            {"watchLibrary", s.watchLibrary},
            {"skipExtras", s.skipExtras}};
}

// The movie database's settings as the file holds them (empty: the default); the key only
// said to be set or not, never shown.
void AddServiceSettings(nlohmann::json& document) {
    // An empty stored key means the built-in one is used, so only emptiness is reported.
    const bool keySet = !ReadSetting(ini::kNetwork, ini::kTmdbApiKey).empty();
    document["tmdbApiKey"] = keySet ? "已设置 (不显示)" : "未设置 (使用内置密钥)";
    document["tmdbApiHost"] = ReadSetting(ini::kNetwork, ini::kTmdbApiHost);
    document["tmdbImageHost"] = ReadSetting(ini::kNetwork, ini::kTmdbImageHost);
    document["tmdbLanguage"] = ReadSetting(ini::kNetwork, ini::kTmdbLanguage);
}

int PrintSettings(const CliContext& context) {
    LoadSettings();
    CheckUnlock("");
    const auto settings = GetSettings();
    auto document = SettingsJson(settings);
    AddServiceSettings(document);
    const std::string dataFolder = ProgramFolder().string();
    if (context.json) {
        // The folder is added to a copy, so the text listing below does not repeat it as a key.
        auto withFolder = document;
        withFolder["dataFolder"] = dataFolder;
        PrintJson(withFolder);
        return kExitOk;
    }
    std::cout << "数据文件夹: " << Printable(dataFolder) << '\n';
    std::cout << "# " << Printable(SettingsFilePath().string()) << '\n';
    // nlohmann::json objects keep their keys sorted by default, so the text lines come out
    // alphabetically rather than in SettingsJson's order.
    for (const auto& [key, value] : document.items()) {
        std::cout << key << " = ";
        if (value.is_array()) {
            std::string joined;
            // Array items are joined with '|', so ["a","b"] prints as a|b.
            for (const auto& folder : value) {
                joined += (joined.empty() ? "" : "|") + folder.get<std::string>();
            }
            std::cout << Printable(joined);
        } else if (value.is_string()) {
            std::cout << Printable(value.get<std::string>());
        } else {
            // Numbers and booleans print in their JSON form, such as true or 12.
            std::cout << value.dump();
        }
        std::cout << '\n';
    }
    return kExitOk;
}

const CommandRegistrar registrar(10, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    app.add_subcommand("settings", "显示数据文件夹和读入的设置 (设置.ini)");
    return [&context] { return PrintSettings(context); };
});

}  // namespace
}  // namespace cineshelf::cli
