#include <iostream>

#include "cli/command.h"
#include "cli/output.h"
#include "library/password.h"
#include "library/program_folder.h"
#include "library/settings.h"

namespace cineshelf::cli {
namespace {

nlohmann::json SettingsJson(const IniConfigData& s) {
    return {{"dwFormat", s.dwFormat},
            {"dwNoFolders", s.dwNoFolders},
            {"dwNoText", s.dwNoText},
            {"dwTitle_Index", s.dwTitle_Index},
            {"dwSmallimg_Range", s.dwSmallimg_Range},
            {"dwDirList", s.dwDirList},
            {"dwPlayerPath", s.dwPlayerPath},
            {"dwPassword", s.dwPassword},
            {"dwIsAdmin", s.dwIsAdmin},
            {"dwHspacer", s.dwHspacer},
            {"dwVspacer", s.dwVspacer},
            {"dwTitleAlign", s.dwTitleAlign},
            {"dwTitleMode", s.dwTitleMode}};
}

int PrintSettings(const CliContext& context) {
    LoadSettings();
    CheckUnlock("");
    const auto settings = GetSettings();
    const auto document = SettingsJson(settings);
    const std::string dataFolder = ProgramFolder().string();
    if (context.json) {
        auto withFolder = document;
        withFolder["dataFolder"] = dataFolder;
        PrintJson(withFolder);
        return kExitOk;
    }
    std::cout << "数据文件夹: " << Printable(dataFolder) << '\n';
    std::cout << "# " << Printable(SettingsFilePath().string()) << '\n';
    for (const auto& [key, value] : document.items()) {
        std::cout << key << " = ";
        if (value.is_array()) {
            std::string joined;
            for (const auto& folder : value) {
                joined += (joined.empty() ? "" : "|") + folder.get<std::string>();
            }
            std::cout << Printable(joined);
        } else if (value.is_string()) {
            std::cout << Printable(value.get<std::string>());
        } else {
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
