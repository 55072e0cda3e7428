/*
 * Implements the thumb subcommand, which turns poster images into JPEG thumbnails through
 * TryMakePosterThumbnail. With two paths and no --out, it converts one source to one target. With
 * --out, it plans one job per source, runs the planned jobs in parallel on the shared executor,
 * then counts and reports them. Each ThumbnailResult maps to an Outcome, which carries a code for
 * --json and a message for people. Single mode fails unless the thumbnail was made; batch mode
 * fails only when some job is counted as failed.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/output.h"
#include "library/executor.h"
#include "metadata/thumbnail.h"

namespace cineshelf::cli {
namespace {

namespace fs = std::filesystem;

struct ThumbOptions {
    std::string outDir;
    std::vector<std::string> paths;
};

// How one conversion ended, for people and for --json.
struct Outcome {
    // code is the name printed under --json; text is the message shown to people.
    const char* code;
    const char* text;
};

// These two outcomes come from planning, not from a conversion, so no ThumbnailResult matches
// them.
constexpr Outcome kDuplicateName{"duplicate-name", "与前面的源文件的输出文件名相同, 已跳过"};
constexpr Outcome kNoName{"no-name", "无法由源文件名得出输出文件名"};

Outcome Describe(ThumbnailResult result) {
    switch (result) {
        case ThumbnailResult::kMade:
            return {"made", "已生成"};
        case ThumbnailResult::kTargetExists:
            return {"exists", "目标已存在, 不会替换"};
        case ThumbnailResult::kNoFolder:
            return {"no-folder", "无法创建目标文件夹"};
        case ThumbnailResult::kNoSource:
            return {"no-source", "源文件不存在或不是普通文件"};
        case ThumbnailResult::kUnreadable:
            return {"unreadable", "不是可读的图片, 或文件已损坏"};
        case ThumbnailResult::kTooLarge:
            return {"too-large", "图片太大 (超过 5000 万像素; 普通 JPEG 可到 12 亿像素)"};
        case ThumbnailResult::kWriteFailed:
            return {"write-failed", "无法写入缩略图"};
        // kBadFrame, and any value outside the listed enumerators, falls through to the return
        // after the switch.
        case ThumbnailResult::kBadFrame:
            break;
    }
    return {"bad-frame", "缩略图尺寸无效"};
}

int ConvertOne(const CliContext& context, const std::string& source, const std::string& target) {
    const auto result = TryMakePosterThumbnail(source, target);
    const Outcome outcome = Describe(result);
    if (context.json) {
        // In --json mode every result goes to stdout as one object, and nothing is printed on
        // stderr.
        PrintJson({{"source", source}, {"target", target}, {"result", outcome.code}});
    } else if (result == ThumbnailResult::kMade) {
        std::cout << "已生成: " << Printable(target) << '\n';
    } else if (result == ThumbnailResult::kTargetExists) {
        // An existing target is reported by its target path; other failures are reported by their
        // source path.
        std::cerr << "cineshelf-cli: " << outcome.text << ": " << Printable(target) << '\n';
    } else {
        std::cerr << "cineshelf-cli: " << Printable(source) << ": " << outcome.text << '\n';
    }
    return result == ThumbnailResult::kMade ? kExitOk : kExitFailure;
}

struct Job {
    std::string source;
    fs::path target;
    Outcome outcome{};
    bool run = false;  // false: refused before converting (outcome already set)
    // result only means something when run is true; CountOutcomes checks run first.
    ThumbnailResult result = ThumbnailResult::kWriteFailed;
};

// One job per source, each to `outDir`/<its stem>.jpg; a source without a name, or whose
// thumbnail name an earlier source took, is not run. `runnable` counts those that are.
std::vector<Job> PlanJobs(const fs::path& outDir, const std::vector<std::string>& sources,
                          std::size_t& runnable) {
    // jobs keeps the input order, so the report lists sources in the order given even though
    // conversions run in parallel.
    std::vector<Job> jobs(sources.size());
    std::map<fs::path, std::size_t> firstByTarget;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Job& job = jobs[i];
        job.source = sources[i];
        // stem() drops the folder and the last extension, so /a/b/Film.png gives Film and a target
        // of outDir/Film.jpg. A path ending in a separator has an empty stem.
        const fs::path stem = fs::path(sources[i]).stem();
        if (stem.empty()) {
            job.outcome = kNoName;
            continue;
        }
        job.target = outDir / (stem.string() + ".jpg");
        // emplace fails when an earlier source already claimed the same target. For example,
        // a/Film.png and b/Film.jpg both map to Film.jpg, and the first one wins. Paths compare by
        // spelling, not by the file they name.
        if (!firstByTarget.emplace(job.target, i).second) {
            job.outcome = kDuplicateName;
            continue;
        }
        job.run = true;
    }
    // Each map entry is exactly one runnable job, so the map's size is the runnable count.
    runnable = firstByTarget.size();
    return jobs;
}

struct Outcomes {
    int made = 0;
    int existing = 0;
    int failed = 0;
};

Outcomes CountOutcomes(const std::vector<Job>& jobs) {
    Outcomes counts;
    for (const Job& job : jobs) {
        if (job.run && job.result == ThumbnailResult::kMade) {
            ++counts.made;
        } else if (job.run && job.result == ThumbnailResult::kTargetExists) {
            ++counts.existing;
        } else {
            ++counts.failed;
        }
    }
    return counts;
}

// Converts every source into `outDir` on as many worker threads as there are cores. A
// thumbnail already in `outDir` is kept and counted apart, so a batch can be run again.
int ConvertBatch(const CliContext& context, const fs::path& outDir,
                 const std::vector<std::string>& sources) {
    std::size_t runnable = 0;
    std::vector<Job> jobs = PlanJobs(outDir, sources, runnable);

    const auto started = std::chrono::steady_clock::now();
    // Uses at least one thread even when nothing runs, and never more than the runnable jobs or
    // the cores. For example, 3 runnable jobs on 8 cores give 3 threads.
    const std::size_t threads = std::clamp<std::size_t>(runnable, 1, Executor::Cores());
    // Each worker writes only jobs[i] for its own index, so no lock is taken.
    Executor::Shared().ParallelFor(jobs.size(), static_cast<unsigned>(threads), [&](std::size_t i) {
        if (jobs[i].run) {
            jobs[i].result = TryMakePosterThumbnail(jobs[i].source, jobs[i].target);
            jobs[i].outcome = Describe(jobs[i].result);
        }
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const auto [made, existing, failed] = CountOutcomes(jobs);
    if (context.json) {
        auto items = nlohmann::json::array();
        for (const Job& job : jobs) {
            items.push_back({{"source", job.source},
                             {"target", job.target.string()},
                             {"result", job.outcome.code}});
        }
        PrintJson({{"made", made},
                   {"existing", existing},
                   {"failed", failed},
                   {"threads", threads},
                   {"seconds", seconds},
                   {"items", items}});
    } else {
        for (const Job& job : jobs) {
            // Unlike ConvertOne, batch mode does not report an existing target as a problem.
            const bool fine = job.run && (job.result == ThumbnailResult::kMade ||
                                          job.result == ThumbnailResult::kTargetExists);
            if (!fine) {
                std::cerr << "cineshelf-cli: " << Printable(job.source) << ": " << job.outcome.text
                          << '\n';
            }
        }
        char timing[64];
        // Prints two decimals, so 1.234 seconds shows as 1.23.
        std::snprintf(timing, sizeof timing, "%.2f", seconds);
        std::cout << "缩略图: 生成 " << made << ", 已存在 " << existing << ", 失败 " << failed
                  << " (共 " << jobs.size() << " 个, " << threads << " 个线程, " << timing
                  << " 秒)\n";
    }
    return failed == 0 ? kExitOk : kExitFailure;
}

const CommandRegistrar registrar(47, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<ThumbOptions>();
    auto* command = app.add_subcommand(
        "thumb",
        "生成海报缩略图: 居中裁切成 2:3 并缩放为 300 × 450 的 JPEG; 已存在的目标文件不会被替换。\n"
        "  thumb SRC DST           由 SRC 生成 DST; 未生成时退出码为 1\n"
        "  thumb --out DIR SRC...  用所有 CPU 核心批量生成, 输出为 DIR/<源文件主名>.jpg;\n"
        "                          已存在的跳过, 最后显示一行统计; 有失败时退出码为 1");
    command->add_option("--out", options->outDir, "批量模式的输出文件夹 (不存在时创建)");
    // Both modes share one positional list; the callback below checks its length after parsing.
    command->add_option("PATHS", options->paths, "SRC DST, 或与 --out 一起: SRC...")->required();
    command->callback([options] {
        // Without --out exactly two paths are required, so the runner can index paths[0] and
        // paths[1]. With --out, any non-empty list is a batch.
        if (options->outDir.empty() && options->paths.size() != 2) {
            throw CLI::ValidationError("thumb", "需要 SRC DST 两个路径, 或用 --out DIR 批量生成");
        }
    });
    return [&context, options] {
        if (options->outDir.empty()) {
            return ConvertOne(context, options->paths[0], options->paths[1]);
        }
        return ConvertBatch(context, options->outDir, options->paths);
    };
});

}  // namespace
}  // namespace cineshelf::cli
