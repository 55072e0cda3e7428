#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/command.h"
#include "cli/console_view.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "cli/path_check.h"
#include "core/film_library.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/media_info.h"
#include "scan/library_scanner.h"

namespace cineshelf::cli {
namespace {

struct ScanOptions {
    std::vector<std::string> paths;
    bool noProbe = false;
};

int Scan(const ScanOptions& options) {
    LoadSettings();
    ConsoleView view(true);  // before the library, whose workers tell it until they end
    FilmLibrary library;
    library.Open();
    library.UseSettings(GetSettings());
    library.Subscribe(view);
    if (!options.noProbe) {
        LoadMediaInfo();  // takes a while; only the probe needs it
    }

    LibraryScanner& scanner = library.Scanner();
    scanner.SetProbeAfterImport(!options.noProbe);
    scanner.SetFileSeenHook([&view](const std::string& path) { view.FileSeen(path); });

    CatchInterrupts();

    bool started = false;
    if (options.paths.empty()) {
        if (GetSettings().libraryFolders.empty()) {
            std::cerr << "设置中还没有媒体库文件夹; 可用 cineshelf-cli scan 文件夹 直接导入。\n";
        }
        started = scanner.StartLibraryScan();
    } else {
        std::vector<std::string> paths;
        for (const auto& path : options.paths) {
            paths.push_back(std::filesystem::absolute(path).string());
        }
        started = scanner.StartDropImport(std::move(paths));
    }
    if (!started) {
        return kExitFailure;
    }
    bool announcedProbe = false;
    while (scanner.IsBusy()) {
        if (Interrupted()) {
            scanner.StopWorkers();
            view.FinishProgress();
            std::cerr << "已中断; 已存入的影片保留在库中。\n";
            return 130;
        }
        if (!announcedProbe && !scanner.IsImportRunning() && scanner.IsProbeRunning()) {
            view.FinishProgress();
            std::cerr << "正在读取技术信息…\n";
            announcedProbe = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!announcedProbe) {
        view.FinishProgress();
    }
    // The worker has shown why it stopped; what it stored before stays in the library.
    return scanner.WorkerFailed() ? kExitFailure : kExitOk;
}

// Tells each given path that names nothing; true when all of them exist. A scan that would
// import none of a path the user typed is refused as a whole, before anything is stored.
bool AllPathsExist(const std::vector<std::string>& paths) {
    bool all = true;
    for (const auto& path : paths) {
        if (const std::string reason = MissingPathReason(path); !reason.empty()) {
            std::cerr << "cineshelf-cli: " << Printable(path) << ": " << reason << '\n';
            all = false;
        }
    }
    return all;
}

const CommandRegistrar registrar(30, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<ScanOptions>();
    auto* sub = app.add_subcommand(
        "scan",
        "导入影片: 不给路径时扫描设置中的媒体库文件夹; 给出路径时像拖放一样导入这些文件和文件夹。"
        "随后读取技术信息。Ctrl-C 可随时停止, 已存入的影片保留。给出路径时需要管理员密码 "
        "(若已设置)。");
    sub->add_option("PATH", options->paths, "要导入的视频文件或文件夹");
    sub->add_flag("--no-probe", options->noProbe, "不读取技术信息");
    return [options, &context] {
        if (!AllPathsExist(options->paths)) return kExitFailure;
        // Importing given paths adds films as a drop does; the library folders' own scan
        // (the reload) is open to everyone.
        if (!options->paths.empty() && !OwnerConfirmed(context)) return kExitFailure;
        return Scan(*options);
    };
});

}  // namespace
}  // namespace cineshelf::cli
