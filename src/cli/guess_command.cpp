/*
 * Registers the guess subcommand, which reads title, year and edition out of each given path's
 * file and folder names, using the ignored words from the settings. It prints one tab-separated
 * line per path, or a single JSON array.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/output.h"
#include "library/settings.h"
#include "metadata/release_name.h"

namespace cineshelf::cli {
namespace {

int Guess(const CliContext& context, const std::vector<std::string>& paths) {
    // The ignored words come from the settings, so the settings must be loaded before any name is
    // read.
    LoadSettings();
    const std::string ignored = GetSettings().ignoredWords;
    auto document = nlohmann::json::array();
    for (const std::string& path : paths) {
        const ReleaseName name = ReadReleaseName(path, ignored);
        if (context.json) {
            document.push_back({{"path", path},
                                {"title", name.title},
                                {"year", name.year},
                                {"edition", name.edition}});
        } else {
            // The text form leaves out the edition; only the JSON form carries it.
            std::cout << Printable(name.title) << '\t' << name.year << '\n';
        }
    }
    // In JSON mode nothing is printed until every path has been read, and then everything goes out
    // as one array.
    if (context.json) PrintJson(document);
    return kExitOk;
}

const CommandRegistrar registrar(47, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto* command = app.add_subcommand(
        "guess", "从文件名和文件夹名读出片名和年份 (每个路径一行: 片名<TAB>年份; 路径不必存在)");
    auto paths = std::make_shared<std::vector<std::string>>();
    command->add_option("PATH", *paths, "视频文件的路径")->required();
    return [&context, paths] { return Guess(context, *paths); };
});

}  // namespace
}  // namespace cineshelf::cli
