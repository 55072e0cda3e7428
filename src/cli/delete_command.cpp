/*
 * Registers the delete subcommand, which removes one film's record from the library by its exact
 * stored path and leaves the file on disk. The owner must confirm before anything is removed.
 */
#include <iostream>
#include <memory>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "library/video_db.h"

namespace cineshelf::cli {
namespace {

int Delete(const std::string& path) {
    VideoDatabase store;
    store.Create();
    // An empty path column means no record matches, so the command fails with exit code 1 before
    // deleting anything.
    if (store.GetItem(path, FilmColumn::kPath).empty()) {
        std::cerr << "cineshelf-cli: 库中没有这个路径: " << Printable(path) << '\n';
        return kExitFailure;
    }
    store.DeleteItem(path);
    std::cout << "已从库中删除 (文件仍在磁盘上): " << Printable(path) << '\n'
              << "扫描媒体库时将跳过它; 用 cineshelf-cli restore 路径 可恢复。\n";
    return kExitOk;
}

const CommandRegistrar registrar(50, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto path = std::make_shared<std::string>();
    auto* sub =
        app.add_subcommand("delete",
                           "从库中删除一部影片 (磁盘上的文件不动); 以后扫描媒体库时跳过它, 直到用 "
                           "restore 或 scan 文件 把它加回来; 需要管理员密码 (若已设置)");
    sub->add_option("PATH", *path, "库中存储的视频路径 (与 list 显示的完全相同)")->required();
    // The owner check runs first; a refusal exits with 1 without opening the library.
    return [path, &context] { return OwnerConfirmed(context) ? Delete(*path) : kExitFailure; };
});

}  // namespace
}  // namespace cineshelf::cli
