#include <iostream>

#include "cli/command.h"
#include "cli/output.h"
#include "library/video_db.h"

namespace cineshelf::cli {
namespace {

int ListFilms(const CliContext& context) {
    VideoDBData store;
    store.Create();
    const auto rows = store.AllRows();
    if (context.json) {
        auto films = nlohmann::json::array();
        for (const auto& row : rows) {
            films.push_back({{"Name", row.Name},
                             {"Path", row.Path},
                             {"Actor", row.Actor},
                             {"RunTime", row.RunTime},
                             {"INFO", row.INFO}});
        }
        PrintJson(films);
        return kExitOk;
    }
    for (const auto& row : rows) {
        std::cout << Printable(row.Path) << '\t' << Printable(row.Name) << '\t'
                  << Printable(row.Actor) << '\t' << Printable(row.RunTime) << '\t'
                  << Printable(row.INFO) << '\n';
    }
    return kExitOk;
}

const CommandRegistrar registrar(20, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    app.add_subcommand("list", "列出库中的影片: 路径, 标题, 演员, 日期, 技术信息 (以制表符分隔)");
    return [&context] { return ListFilms(context); };
});

}  // namespace
}  // namespace cineshelf::cli
