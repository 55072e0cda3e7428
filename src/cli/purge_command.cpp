#include <iostream>

#include "cli/command.h"
#include "cli/console_view.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"
#include "scan/purge.h"

namespace cineshelf::cli {
namespace {

int Purge() {
    LoadSettings();
    VideoDBData store;
    store.Create();
    ConsoleView view(false);
    LibraryScanner scanner(store, view, nullptr);
    LibraryListing listing(store, scanner, view, view);
    const int removed = PurgeMissingVideos(store, view, listing);
    std::cout << "已移除 " << removed << " 部文件已不存在的影片\n";
    return kExitOk;
}

const CommandRegistrar registrar(40, [](CLI::App& app, const CliContext&) -> CommandRunner {
    app.add_subcommand("purge", "从库中移除文件已不存在的影片及其缩略图 (缓存的 NFO 保留)");
    return [] { return Purge(); };
});

}  // namespace
}  // namespace cineshelf::cli
