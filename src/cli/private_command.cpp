/*
 * Registers the "private" subcommand, which after the owner check marks each given library path as
 * private, or clears the mark with --off. Paths are handled one by one: an unknown path is
 * reported and skipped while the others still change, and a single miss makes the exit code
 * kExitFailure.
 */
#include <iostream>
#include <memory>
#include <vector>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "library/video_db.h"

namespace cineshelf::cli {
namespace {

struct PrivateOptions {
    std::vector<std::string> paths;
    bool off = false;
};

int SetPrivate(const PrivateOptions& options) {
    VideoDatabase store;
    store.Create();
    int failures = 0;
    for (const auto& path : options.paths) {
        // Existence is judged by reading back the path column for `path`; an empty result means no
        // such film.
        if (store.GetItem(path, FilmColumn::kPath).empty()) {
            std::cerr << "cineshelf-cli: 库中没有这个路径: " << Printable(path) << '\n';
            ++failures;
            continue;
        }
        store.SetPrivate(path, !options.off);
        std::cout << (options.off ? "已取消私密: " : "已设为私密: ") << Printable(path) << '\n';
    }
    return failures == 0 ? kExitOk : kExitFailure;
}

const CommandRegistrar registrar(57, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<PrivateOptions>();
    auto* sub = app.add_subcommand("private",
                                   "把影片设为私密 (设置了管理员密码时, 锁定状态下的列表, 查找, "
                                   "分类查找和计数都不含私密影片); "
                                   "需要管理员密码 (若已设置)");
    sub->add_option("PATH", options->paths, "库中存储的视频路径 (与 list 显示的完全相同)")
        ->required();
    sub->add_flag("--off", options->off, "取消私密");
    return [options, &context] {
        return OwnerConfirmed(context) ? SetPrivate(*options) : kExitFailure;
    };
});

}  // namespace
}  // namespace cineshelf::cli
