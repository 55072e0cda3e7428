#include <iostream>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/path_check.h"
#include "library/settings.h"
#include "metadata/sidecars.h"

namespace cineshelf::cli {
namespace {

int PrintSidecars(const CliContext& context, const std::string& video) {
    // The look-up would make up names for anything; only a file has side files to find.
    if (const std::string reason = NotAFileReason(video); !reason.empty()) {
        std::cerr << "cineshelf-cli: " << Printable(video) << ": " << reason << '\n';
        return kExitFailure;
    }
    LoadSettings();
    // The cache names come from the path's spelling, so spell it as the library stores paths:
    // absolute, without "." and ".." steps, links not resolved.
    const auto file = LookupSidecars(std::filesystem::absolute(video).lexically_normal());
    const std::pair<const char*, const std::string*> fields[] = {
        {"video", &file.video},         {"title", &file.title},         {"nfo", &file.nfo},
        {"extension", &file.extension}, {"thumbnail", &file.thumbnail}, {"poster", &file.poster},
        {"date", &file.date},           {"actors", &file.actors}};
    if (context.json) {
        auto document = nlohmann::json::object();
        for (const auto& [key, value] : fields) {
            document[key] = *value;
        }
        PrintJson(document);
        return kExitOk;
    }
    for (const auto& [key, value] : fields) {
        std::cout << key << " = " << Printable(*value) << '\n';
    }
    return kExitOk;
}

const CommandRegistrar registrar(45, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto* command = app.add_subcommand(
        "sidecars",
        "查找一个视频的 NFO, 海报和缓存文件名并显示 (首次找到旁边的 NFO 时会复制到 Data/元数据)");
    auto video = std::make_shared<std::string>();
    command->add_option("VIDEO", *video, "视频文件")->required();
    return [&context, video] { return PrintSidecars(context, *video); };
});

}  // namespace
}  // namespace cineshelf::cli
