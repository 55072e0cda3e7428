/*
 * Registers the "rename" subcommand, which after the owner check sets a new title on one film
 * found by its stored path.
 */
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "library/video_db.h"

namespace cineshelf::cli {
namespace {

struct RenameOptions {
    std::string path;
    std::string title;
};

int Rename(const RenameOptions& options) {
    // This check runs only after the owner check has passed, because the runner confirms the
    // password before calling Rename.
    if (options.title.empty()) {
        std::cerr << "cineshelf-cli: 标题不能为空\n";
        return kExitUsage;
    }
    VideoDatabase store;
    store.Create();
    // An unknown path fails here, before anything is written to the store.
    if (store.GetItem(options.path, FilmColumn::kPath).empty()) {
        std::cerr << "cineshelf-cli: 库中没有这个路径: " << Printable(options.path) << '\n';
        return kExitFailure;
    }
    store.RenameByUser(options.path, options.title);
    std::cout << "已改名: " << Printable(options.title) << '\n';
    return kExitOk;
}

const CommandRegistrar registrar(60, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<RenameOptions>();
    auto* sub = app.add_subcommand("rename", "修改库中一部影片的标题; 需要管理员密码 (若已设置)");
    sub->add_option("PATH", options->path, "库中存储的视频路径")->required();
    sub->add_option("TITLE", options->title, "新标题")->required();
    return
        [options, &context] { return OwnerConfirmed(context) ? Rename(*options) : kExitFailure; };
});

}  // namespace
}  // namespace cineshelf::cli
