/*
 * Registers the match subcommand, which looks each video up in the online film database by its
 * release name and saves the details of confident matches. Unless it is a dry run, given paths
 * that the library lacks are first imported through a LibraryScanner, as a drop would.
 * VideosToMatch then gathers the videos, skipping those with a titled NFO. Each video goes to
 * FilmMatcher with its running time: accepted matches are saved with SaveFromService, while review
 * ones are only counted. Interrupts are checked between videos; they end the run with exit code
 * 130 and keep what was already saved.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "cli/console_view.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "cli/service_save.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/media_info.h"
#include "metadata/media_probe.h"
#include "metadata/release_name.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "online/film_match.h"
#include "scan/folder_walk.h"
#include "scan/library_scanner.h"

namespace cineshelf::cli {
namespace {

struct MatchOptions {
    std::vector<std::string> paths;
    bool all = false;
    bool dryRun = false;
    bool overwrite = false;
    // Defaults to the shared threshold; the option checks that it lies between 0 and 1.
    double minScore = kDefaultMinMatchScore;
};

// Imports the given videos and folders the library does not have yet, as a drop would.
bool ImportFirst(VideoDatabase& store, const std::vector<std::string>& paths) {
    // The import reports into a throwaway view; only its success matters here.
    ConsoleView view(false);
    ShownFilms shown(view);
    LibraryScanner scanner(store, shown, {}, DefaultThumbnailMaker());
    scanner.SetProbeAfterImport(false);
    // A refused start counts as a failure, like a failed worker.
    if (!scanner.StartDropImport(paths)) return false;
    // Polled every 10 ms, so an interrupt stops the workers soon after it arrives.
    while (scanner.IsBusy()) {
        if (Interrupted()) {
            scanner.StopWorkers();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !scanner.WorkerFailed();
}

// The videos to look at: those on disk under `paths`, or the library's when none are given.
// An existing NFO beside a video keeps it out unless `overwrite` (or `all` without paths).
std::vector<std::filesystem::path> VideosToMatch(VideoDatabase& store,
                                                 const std::vector<std::filesystem::path>& paths,
                                                 const MatchOptions& options, int& kept) {
    std::vector<std::filesystem::path> found;
    // Without paths, every library row is a candidate; rows whose file is gone drop out at the
    // regular-file check below.
    if (paths.empty()) {
        for (const VideoRow& row : store.AllRows()) found.emplace_back(row.Path);
    }
    for (const auto& path : paths) {
        std::error_code error;
        // A folder expands to the video files the library rules find in it, and anything else is
        // taken as one file. Error codes keep missing paths from throwing.
        if (std::filesystem::is_directory(path, error)) {
            for (const std::string& video :
                 FindVideoFiles(path.string(), LibraryRules::From(GetSettings())))
                found.emplace_back(video);
        } else {
            found.push_back(path);
        }
    }
    std::vector<std::filesystem::path> videos;
    for (const auto& video : found) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(video, error)) continue;
        const bool hasNfo = HasTitledNfo(video);
        // A titled NFO keeps a video out, counted in kept, unless --overwrite is given or --all is
        // given without paths. For example, --all with a path still skips videos that have an NFO.
        if (hasNfo && !options.overwrite && !(options.all && paths.empty())) {
            ++kept;
            continue;
        }
        videos.push_back(video);
    }
    // Sorting and then unique drops duplicates, such as a file given directly and also inside a
    // given folder.
    std::sort(videos.begin(), videos.end());
    videos.erase(std::unique(videos.begin(), videos.end()), videos.end());
    return videos;
}

nlohmann::json MatchJson(const std::filesystem::path& video, const FilmMatch& match) {
    auto candidates = nlohmann::json::array();
    for (const MatchCandidate& candidate : match.candidates) {
        // Scores are rounded to three decimals; for example, 0.87654 becomes 0.877.
        candidates.push_back({{"id", candidate.filmId},
                              {"title", candidate.title},
                              {"year", candidate.year},
                              {"score", std::round(candidate.score * 1000) / 1000}});
    }
    // The first candidate is taken as the best. The id is filled only for an accepted decision and
    // is an empty string otherwise.
    const MatchCandidate* best = match.candidates.empty() ? nullptr : &match.candidates.front();
    const bool accepted = match.decision == MatchDecision::kAccepted;
    return {{"path", video.string()},
            {"title", match.name.title},
            {"year", match.name.year},
            {"decision", DecisionName(match.decision)},
            {"id", accepted ? best->filmId : std::string()},
            {"matchTitle", best != nullptr ? best->title : std::string()},
            {"matchYear", best != nullptr ? best->year : std::string()},
            {"score", best != nullptr ? std::round(best->score * 1000) / 1000 : 0.0},
            {"candidates", candidates}};
}

// Any decision other than accepted or review reads as not found.
const char* DecisionText(MatchDecision decision) {
    switch (decision) {
        case MatchDecision::kAccepted:
            return "已匹配";
        case MatchDecision::kReview:
            return "待确认";
        case MatchDecision::kNone:
            break;
    }
    return "未找到";
}

// One line of the text report: the decision, the best candidate and its score, the video.
void PrintMatchLine(const std::filesystem::path& video, const FilmMatch& match) {
    const MatchCandidate* best = match.candidates.empty() ? nullptr : &match.candidates.front();
    // The score text is the first four characters of to_string; for example, 0.873000 shows as
    // 0.87.
    std::cout << DecisionText(match.decision) << '\t'
              << (best != nullptr ? Printable(best->title) + " (" + best->year + ")" : "") << '\t'
              << (best != nullptr ? std::to_string(best->score).substr(0, 4) : "") << '\t'
              << Printable(video.string()) << '\n';
}

int Match(const MatchOptions& options, const CliContext& context) {
    LoadSettings();
    VideoDatabase store;
    store.Create();

    // Interrupts are caught before the import, so Ctrl-C during the import can stop its workers.
    CatchInterrupts();

    std::vector<std::filesystem::path> given;
    for (const auto& path : options.paths) {
        // Paths are made absolute and normalised, so the same file given in two spellings
        // collapses to one video later.
        given.push_back(std::filesystem::absolute(path).lexically_normal());
    }
    // A dry run changes nothing, the library included: it looks at the files as they are.
    if (!given.empty() && !options.dryRun) {
        std::vector<std::string> imports;
        for (const auto& path : given) imports.push_back(path.string());
        // A failed import that was not interrupted goes on to match what exists. Only an interrupt
        // ends the run here, with 130, the shell convention for a SIGINT exit.
        if (!ImportFirst(store, imports) && Interrupted()) {
            std::cerr << "已中断; 没有保存任何影片信息。\n";
            return 130;
        }
    }
    int kept = 0;
    const auto videos = VideosToMatch(store, given, options, kept);

    const TmdbSettings settings = LoadTmdbSettings();
    FilmMatcher matcher(settings, options.minScore);
    // The running times weigh remakes of one title; without the library matching goes on
    // without them.
    LoadMediaInfo();
    // The progress counter is drawn only for text output, and only when stderr is a terminal.
    const bool progress = !context.json && isatty(STDERR_FILENO) != 0;
    const std::string ignored = GetSettings().ignoredWords;
    auto report = nlohmann::json::array();
    int accepted = 0;
    int review = 0;
    for (std::size_t i = 0; i < videos.size(); ++i) {
        if (Interrupted()) {
            if (progress) std::cerr << '\n';
            std::cerr << "已中断; 已保存的影片信息保留, 再次运行会从未匹配的影片继续。\n";
            if (context.json) PrintJson(report);
            return 130;
        }
        const auto& video = videos[i];
        if (progress) {
            // The counter rewrites a single stderr line, for example 3/12.
            std::cerr << "\r正在匹配 " << i + 1 << '/' << videos.size() << " …" << std::flush;
        }
        FilmMatch match;
        try {
            // The matcher is given the video's release name and its running time from the media
            // info.
            match = matcher.Match(ReadReleaseName(video, ignored), {}, VideoMinutes(video));
        } catch (const MatchServiceError& error) {
            if (progress) std::cerr << '\n';
            throw std::runtime_error(std::string("影片数据库请求失败: ") + error.what());
        }
        if (match.decision == MatchDecision::kAccepted) {
            ++accepted;
            if (!options.dryRun) {
                // An accepted match saves the top candidate, passing along the details the matcher
                // holds for that id.
                const std::string& id = match.candidates.front().filmId;
                const ServiceSave save =
                    SaveFromService(video, id, settings, store, matcher.KnownDetails(id));
                // Notices from saving are shown to the user but do not stop the loop.
                PrintNotices(save.notices);
            }
        } else if (match.decision == MatchDecision::kReview) {
            ++review;
        }
        if (context.json) {
            report.push_back(MatchJson(video, match));
        } else {
            // The progress line is cleared before each result line so the two do not mix on the
            // terminal.
            if (progress) std::cerr << "\r\033[K" << std::flush;
            PrintMatchLine(video, match);
        }
    }
    if (progress) std::cerr << "\r\033[K" << std::flush;
    if (context.json) {
        PrintJson(report);
    } else {
        // The summary goes to stderr, leaving stdout to the result lines. The NFO count appears
        // only when some videos were kept out.
        std::cerr << "共 " << videos.size() << " 部: " << accepted << " 部已匹配"
                  << (options.dryRun ? " (未保存)" : "") << ", " << review << " 部待确认"
                  << (kept > 0 ? ", " + std::to_string(kept) + " 部已有 NFO 未处理" : "") << '\n';
    }
    return kExitOk;
}

// Order 85 sets the place of match in the help listing.
const CommandRegistrar registrar(85, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<MatchOptions>();
    auto* sub = app.add_subcommand(
        "match",
        "按文件名和文件夹名在影片数据库中自动匹配影片, 有把握的直接保存影片信息和海报 (与 tmdb "
        "fetch 相同), 其余列为待确认。不给路径时处理库中没有 NFO 的影片");
    sub->add_option("paths", options->paths, "视频文件或文件夹 (不在库中的先导入)");
    sub->add_flag("--all", options->all, "不给路径时处理库中所有影片 (包括已有 NFO 的)");
    sub->add_flag("--dry-run", options->dryRun, "只显示匹配结果, 不保存任何东西");
    sub->add_flag("--overwrite", options->overwrite, "已有 NFO 的影片也匹配并更新");
    sub->add_option("--min-score", options->minScore, "自动采用的最低得分 (0 到 1)")
        ->check(CLI::Range(0.0, 1.0))
        ->default_val(kDefaultMinMatchScore);
    // The owner check comes before Match, so a refused password exits with 1 before any import.
    return [options, &context] {
        // Saving films is the owner's; a dry run changes nothing and asks nothing.
        if (!options->dryRun && !OwnerConfirmed(context)) return kExitFailure;
        return Match(*options, context);
    };
});

}  // namespace
}  // namespace cineshelf::cli
