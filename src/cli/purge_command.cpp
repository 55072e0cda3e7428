/*
 * Registers the "purge" subcommand, which after the owner check opens the library with the loaded
 * settings and removes films whose files no longer exist. The result counts the films removed and
 * those kept because their library folder could not be reached. A non-empty error gives
 * kExitFailure, and JSON shows it as null when empty.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/console_view.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "core/film_library.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"
#include "scan/purge.h"

namespace cineshelf::cli {
namespace {

int Purge(const CliContext& context) {
    FilmLibrary library;
    // The owner check runs before the settings are loaded and the library is opened, so a refused
    // password returns before anything is changed.
    if (!OwnerConfirmed(context, library)) return kExitFailure;
    LoadSettings();
    // The view prints the notice of a clean-up that stopped early on stderr.
    ConsoleView view(false);
    library.Open();
    library.UseSettings(GetSettings());
    library.Subscribe(view);
    const PurgeResult result = library.PurgeMissingFilms();
    if (context.json) {
        PrintJson(
            {{"removed", result.removed},
             {"kept", result.kept},
             {"error", result.error.empty() ? nlohmann::json() : nlohmann::json(result.error)}});
    } else {
        std::cout << "已移除 " << result.removed << " 部文件已不存在的影片\n";
        if (result.kept > 0) {
            std::cout << KeptForUnreachableFolderText(result.kept) << '\n';
        }
    }
    return result.error.empty() ? kExitOk : kExitFailure;
}

const CommandRegistrar registrar(40, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    app.add_subcommand(
        "purge",
        "从库中移除文件已不存在的影片及其缩略图 (缓存的 NFO 保留); "
        "所在媒体库文件夹无法访问 (如磁盘未挂载) 的影片保留; 需要管理员密码 (若已设置)");
    return [&context] { return Purge(context); };
});

}  // namespace
}  // namespace cineshelf::cli
