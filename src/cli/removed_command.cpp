/*
 * Registers two subcommands that share one runner: "removed" lists films deleted from the library,
 * and "restore" puts some or all of them back. The runner tells them apart by whether "removed"
 * was parsed, and runs Restore otherwise. Listing needs no password, while restoring asks for the
 * owner check only after its arguments are validated.
 */
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "library/video_db.h"

namespace cineshelf::cli {
namespace {

nlohmann::json RowJson(const VideoRow& row) {
    return {{"path", row.Path},
            {"title", row.Name},
            {"actors", row.Actor},
            {"date", row.RunTime},
            {"info", row.INFO}};
}

int ListRemoved(const CliContext& context) {
    VideoDatabase store;
    store.Create();
    const auto rows = store.RemovedItems();
    if (context.json) {
        auto array = nlohmann::json::array();
        for (const auto& row : rows) array.push_back(RowJson(row));
        PrintJson(array);
        return kExitOk;
    }
    for (const auto& row : rows) {
        std::cout << Printable(row.Path) << '\t' << Printable(row.Name) << '\n';
    }
    std::cout << "共 " << rows.size() << " 部删除的影片, 扫描媒体库时跳过\n";
    return kExitOk;
}

struct RestoreOptions {
    std::vector<std::string> paths;
    bool all = false;
};

int Restore(const RestoreOptions& options, const CliContext& context) {
    // Giving neither paths nor --all is a usage error, reported before any password is asked.
    if (options.paths.empty() && !options.all) {
        std::cerr << "cineshelf-cli: 请给出要恢复的路径, 或用 --all 恢复全部删除的影片\n";
        return kExitUsage;
    }
    if (!OwnerConfirmed(context)) return kExitFailure;
    VideoDatabase store;
    store.Create();
    int restored = 0;
    std::vector<std::string> unknown;
    if (options.all) {
        // With --all the store reports the count itself, so no path can end up unknown.
        restored = store.RestoreAllItems();
    } else {
        for (const auto& path : options.paths) {
            if (store.RestoreItem(path)) {
                ++restored;
            } else {
                unknown.push_back(path);
            }
        }
    }
    if (context.json) {
        // Unknown paths appear under "notRemoved" and are also reported on stderr below, one line
        // each.
        PrintJson({{"restored", restored}, {"notRemoved", unknown}});
    } else {
        std::cout << "已恢复 " << restored << " 部影片到库中\n";
    }
    for (const auto& path : unknown) {
        std::cerr << "cineshelf-cli: 这个路径不在删除的影片中: " << Printable(path) << '\n';
    }
    // A single unknown path fails the command even when other paths were restored.
    return unknown.empty() ? kExitOk : kExitFailure;
}

const CommandRegistrar registrar(55, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<RestoreOptions>();
    auto* removed = app.add_subcommand(
        "removed", "列出从库中删除的影片 (路径, 标题); 扫描媒体库文件夹时跳过它们");
    auto* restore = app.add_subcommand(
        "restore",
        "把删除的影片恢复到库中, 连同它们原来的标题等信息 (用 scan 文件 直接导入也会恢复); "
        "需要管理员密码 (若已设置)");
    restore->add_option("PATH", options->paths, "删除的影片的路径 (与 removed 显示的完全相同)");
    auto* all = restore->add_flag("--all", options->all, "恢复全部删除的影片");
    // The parser rejects --all together with PATH, so Restore sees at most one of them.
    all->excludes(restore->get_option("PATH"));
    return [&context, removed, options]() {
        if (removed->parsed()) return ListRemoved(context);
        return Restore(*options, context);
    };
});

}  // namespace
}  // namespace cineshelf::cli
