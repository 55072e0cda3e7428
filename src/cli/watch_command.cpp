/*
 * Implements the watch subcommand. It validates the folders and the interval, then sets up the
 * store and a LibraryWatcher that syncs disk changes into it. Unless --no-probe is given, it also
 * sets up a LibraryScanner that probes newly imported videos. ChangePrinter turns the watcher's
 * callbacks into one stdout line per change, and WatchConsole sends status texts and notices to
 * stderr. The main thread waits for Ctrl-C, then stops the watcher before the prober's workers.
 */
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/media_info.h"
#include "scan/library_scanner.h"
#include "scan/library_watcher.h"

namespace cineshelf::cli {
namespace {

struct WatchCommandOptions {
    std::vector<std::string> folders;
    bool rescan = false;
    // Seconds between rescans; Watch rejects values below 1.
    int interval = 180;
    bool noProbe = false;
};

// One line per change on stdout, flushed at once (the output is often a pipe or a log).
class ChangePrinter : public WatchListener {
  public:
    explicit ChangePrinter(bool json) : json_(json) {}

    void VideoAdded(const std::string& path) override { Print("新增", "added", {path}); }
    void VideoUpdated(const std::string& path) override { Print("更新", "updated", {path}); }
    void VideoMoved(const std::string& from, const std::string& to) override {
        Print("移动", "moved", {from, to});
    }
    void VideoRemoved(const std::string& path) override { Print("移除", "removed", {path}); }

  private:
    void Print(std::string_view word, std::string_view change,
               const std::vector<std::string>& paths) {
        // The lock keeps each line whole when callbacks overlap.
        std::lock_guard lock(mutex_);
        if (json_) {
            // path is the last entry, which is the destination for a move; from is added only for
            // moves, as in {"change":"moved","path":"/b.mkv","from":"/a.mkv"}.
            nlohmann::json line{{"change", change}, {"path", paths.back()}};
            if (paths.size() > 1) line["from"] = paths.front();
            // The replace handler substitutes invalid UTF-8 in a path instead of throwing, and
            // endl flushes each line.
            std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      << std::endl;
            return;
        }
        std::cout << word;
        for (const auto& path : paths) std::cout << '\t' << Printable(path);
        std::cout << std::endl;
    }

    bool json_;
    std::mutex mutex_;
};

// The command line has no wall: the status texts (the fallback's notice, the round's summary
// on a terminal) and notices go to stderr.
class WatchConsole : public FilmEvents {
  public:
    void StatusChanged(const std::string& text) override {
        // The summary repeats the lines of stdout; only other texts are news.
        if (text.starts_with("媒体库有变化")) return;
        std::cerr << text << std::endl;
    }
    void Notice(const std::string& text, const std::string&) override {
        std::cerr << text << std::endl;
    }
};

int Watch(const WatchCommandOptions& options, const CliContext& context) {
    if (options.interval < 1) {
        std::cerr << "cineshelf-cli: --interval 应为正整数秒\n";
        // A bad interval or folder is a usage error rather than a failure.
        return kExitUsage;
    }
    LoadSettings();
    WatchOptions watch;
    for (const auto& folder : options.folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            std::cerr << "cineshelf-cli: 不是文件夹: " << Printable(folder) << '\n';
            return kExitUsage;
        }
        // Folders get the library's spelling: absolute, with "." and ".." steps removed.
        watch.folders.push_back(std::filesystem::absolute(folder).lexically_normal().string());
    }
    // With no folders given, the settings' library folders are watched instead, so at least one of
    // the two must be non-empty.
    if (watch.folders.empty() && GetSettings().libraryFolders.empty()) {
        std::cerr
            << "设置中还没有媒体库文件夹; 可用 cineshelf-cli watch 文件夹 监视指定的文件夹。\n";
        return kExitUsage;
    }
    watch.rules = LibraryRules::From(GetSettings());
    watch.forceRescan = options.rescan;
    watch.rescanInterval = std::chrono::seconds(options.interval);

    VideoDatabase store;
    store.Create();
    if (!options.noProbe) LoadMediaInfo();
    WatchConsole console;
    ShownFilms shown(console);
    LibraryScanner prober(store, shown, nullptr, DefaultThumbnailMaker());
    ChangePrinter printer(context.json);
    LibraryWatcher watcher(store, shown, DefaultThumbnailMaker(), watch);
    watcher.SetListener(&printer);
    // Each import starts the prober, so new videos have their technical information read.
    if (!options.noProbe) watcher.SetImportedHook([&prober] { prober.StartProbe(); });

    // Interrupts are caught before Start, so a Ctrl-C during startup also ends the ready wait.
    CatchInterrupts();
    if (!watcher.Start()) {
        std::cerr << "cineshelf-cli: 无法开始监视\n";
        return kExitFailure;
    }
    // Polls every 20 ms until the watcher is ready or Ctrl-C arrives.
    while (!watcher.IsReady() && !Interrupted()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto count =
        watch.folders.empty() ? GetSettings().libraryFolders.size() : watch.folders.size();
    std::cerr << "正在监视 " << count << " 个媒体库文件夹, 按 Ctrl-C 结束。" << std::endl;
    // The watcher's thread leaves Ctrl-C to this one.
    WaitForInterrupt();
    // The watcher stops before the prober; the watcher's hook is what starts probing.
    watcher.Stop();
    prober.StopWorkers();
    std::cerr << "已停止监视。" << std::endl;
    return kExitOk;
}

const CommandRegistrar registrar(35, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<WatchCommandOptions>();
    auto* sub = app.add_subcommand(
        "watch",
        "监视媒体库文件夹, 像窗口开着时一样把磁盘上的变化同步到库中: 复制进来的视频在写完 2 "
        "秒后存入, 移动或改名的视频保留原有的库记录, 改写的 NFO 和海报随之更新, 删除的视频"
        "移出库 (媒体库文件夹本身不在或未挂载时不移除)。每个变化输出一行: 新增/更新/移除 "
        "路径, 移动 原路径 新路径 (以制表符分隔)。网络文件系统 (NFS、SMB、FUSE) 上的文件夹"
        "改为定时重新扫描。按 Ctrl-C 结束。它会移除和存入影片, 因此需要管理员密码 (若已设置)。");
    sub->add_option("FOLDER", options->folders, "要监视的文件夹 (默认为设置中的媒体库文件夹)");
    sub->add_flag("--rescan", options->rescan, "不使用 inotify, 一律定时重新扫描");
    sub->add_option("--interval", options->interval,
                    "定时重新扫描的间隔秒数 (网络文件系统或 --rescan), 默认 180");
    sub->add_flag("--no-probe", options->noProbe, "不读取新视频的技术信息");
    // It removes films as the clean-up does: the same lock.
    return [options, &context] {
        // Without owner confirmation, nothing is loaded or watched.
        return OwnerConfirmed(context) ? Watch(*options, context) : kExitFailure;
    };
});

}  // namespace
}  // namespace cineshelf::cli
