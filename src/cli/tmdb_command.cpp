/*
 * Implements the tmdb subcommand and its four actions against the film service. search lists hits
 * for a title, detail prints one film's details, poster downloads a poster image to a file, and
 * fetch saves a film's details for a video through SaveFromService. Service answers pass through
 * Take, so a failed request surfaces as a runtime_error with a message for the user. The runner
 * picks the action by which subcommand was parsed. All four actions share one TmdbOptions, and
 * each fills only its own fields. The *Name helpers give codes for --json; the *Text helpers give
 * the wording for people.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command.h"
#include "cli/output.h"
#include "cli/owner_check.h"
#include "cli/service_save.h"
#include "library/atomic_file.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/cache_paths.h"
#include "metadata/thumbnail.h"
#include "online/film_save.h"
#include "online/get_web.h"
#include "online/tmdb.h"
#include "online/tmdb_client.h"

namespace cineshelf::cli {
namespace {

struct TmdbOptions {
    std::string title;
    std::string year;
    std::string id;
    std::string posterPath;
    std::string output;
    std::string video;
};

// These keys are what search --json prints for each hit.
nlohmann::json HitJson(const SearchHit& hit) {
    return {
        {"title", hit.title}, {"year", hit.year}, {"id", hit.filmId}, {"poster", hit.posterPath}};
}

nlohmann::json CastJson(const std::vector<CastMember>& cast) {
    auto array = nlohmann::json::array();
    for (const auto& member : cast) array.push_back({{"name", member.name}, {"role", member.role}});
    return array;
}

nlohmann::json PageJson(const FilmDetails& page) {
    return {{"id", page.filmId},
            {"title", page.title},
            {"originalTitle", page.originalTitle},
            {"originalLanguage", page.originalLanguage},
            {"voteAverage", page.voteAverage},
            {"rating", page.rating},
            {"releaseDate", page.releaseDate},
            {"runtime", page.runtimeMinutes},
            {"plot", page.plot},
            {"genreList", page.genreList},
            {"genres", page.genres},
            {"studio", page.studio},
            {"cast", CastJson(page.cast)}};
}

int Search(const TmdbOptions& options, const CliContext& context) {
    // The service settings are read fresh on each run through LoadTmdbSettings.
    TmdbClient client(LoadTmdbSettings());
    // Every year asked, then only those of the year listed: the listing is the service's page
    // of hits for the title, whatever the year.
    auto hits = Take(client.Search(options.title, {}, {}, SayBusy));
    if (!options.year.empty()) {
        // The year is compared as text, so --year 1999 keeps only hits whose year string is
        // exactly 1999.
        std::erase_if(hits, [&](const SearchHit& hit) { return hit.year != options.year; });
    }
    if (context.json) {
        auto list = nlohmann::json::array();
        for (const auto& hit : hits) {
            list.push_back(HitJson(hit));
        }
        PrintJson(list);
        return kExitOk;
    }
    // An empty result still exits with success; only text mode says so.
    if (hits.empty()) {
        std::cout << "没有找到 \"" << Printable(options.title) << '"'
                  << (options.year.empty() ? "" : " (" + Printable(options.year) + ")") << '\n';
        return kExitOk;
    }
    for (const auto& hit : hits) {
        std::cout << Printable(hit.filmId) << '\t' << Printable(hit.year) << '\t'
                  << Printable(hit.title) << '\t' << Printable(hit.posterPath) << '\n';
    }
    return kExitOk;
}

int Detail(const TmdbOptions& options, const CliContext& context) {
    TmdbClient client(LoadTmdbSettings());
    // SayBusy lets the client report on stderr while it waits for a busy service.
    const auto page = Take(client.Details(options.id, {}, SayBusy));
    if (context.json) {
        PrintJson(PageJson(page));
        return kExitOk;
    }
    std::cout << "标题: " << Printable(page.title) << '\n'
              << "评分: " << Printable(page.rating) << '\n'
              << "上映日期: " << Printable(page.releaseDate) << '\n'
              << "片长: " << Printable(page.runtimeMinutes)
              << (page.runtimeMinutes.empty() ? "" : "分钟") << '\n'
              << "类型: " << Printable(page.genres) << '\n'
              << "简介: " << Printable(page.plot) << '\n';
    return kExitOk;
}

int Poster(const TmdbOptions& options, const CliContext& context) {
    // An empty address means PosterAddress did not accept the path, so nothing is downloaded.
    const auto url = PosterAddress(options.posterPath);
    if (url.empty()) {
        throw std::runtime_error("海报路径无效: " + options.posterPath);
    }
    // Downloaded beside the output and checked before it takes the output's name: an error
    // page, a cut-off picture or a failed download leaves a file already there as it was.
    const std::filesystem::path output = options.output;
    const auto download = TemporarySibling(output);
    const auto result = DownloadToFile(url, download, {});
    if (!result.ok()) {
        throw std::runtime_error("海报下载失败: " + DescribeWebError(result));
    }
    // A second temporary name receives a test thumbnail; making the thumbnail is the check that
    // the download is a readable picture.
    const auto check = TemporarySibling(output);
    const bool readable = TryMakePosterThumbnail(download, check) == ThumbnailResult::kMade;
    std::error_code ignored;
    // The test thumbnail is removed whatever the result, and errors from removing it are ignored.
    std::filesystem::remove(check, ignored);
    if (!readable) {
        std::filesystem::remove(download, ignored);
        throw std::runtime_error("海报下载失败: 服务器返回的不是可读的图片");
    }
    std::error_code error;
    // The output name changes only here. If the rename fails, the temporary file is removed and
    // the old output stays.
    std::filesystem::rename(download, output, error);
    if (error) {
        std::filesystem::remove(download, ignored);
        throw std::runtime_error("无法保存海报 " + output.string() + ": " + error.message());
    }
    if (context.json) {
        // bytes is the size the download reported.
        PrintJson({{"output", options.output}, {"bytes", result.bytes}});
    } else {
        std::cout << Printable(options.output) << '\t' << result.bytes << '\n';
    }
    return kExitOk;
}

// kKept, and any value not listed, maps to "kept".
const char* OutcomeName(ThumbnailOutcome outcome) {
    switch (outcome) {
        case ThumbnailOutcome::kReplaced:
            return "replaced";
        case ThumbnailOutcome::kRemoved:
            return "removed";
        case ThumbnailOutcome::kBusy:
            return "busy";
        case ThumbnailOutcome::kKept:
            break;
    }
    return "kept";
}

// What the save changed of the library row: the columns the written page fills (a field the
// reply left empty keeps the row's own).
std::string StoreChangeText(const FilmDetails& written) {
    std::vector<std::string> parts;
    if (!written.title.empty()) parts.emplace_back("标题");
    if (!written.releaseDate.empty()) parts.emplace_back("上映日期");
    if (!written.cast.empty()) parts.emplace_back("演员");
    // A page with none of the three fields changes nothing, and the row keeps its own values.
    if (parts.empty()) return "未更改";
    std::string text = "已更新" + parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Parts join with commas, and the last one with 和. Title, date and cast give 已更新标题,
        // 上映日期和演员; two parts give X和Y.
        text += (i + 1 == parts.size() ? "和" : ", ") + parts[i];
    }
    return text;
}

const char* OutcomeText(ThumbnailOutcome outcome) {
    switch (outcome) {
        case ThumbnailOutcome::kReplaced:
            return "已更新";
        case ThumbnailOutcome::kRemoved:
            return "此影视没有收录海报, 已删除旧的缩略图";
        case ThumbnailOutcome::kBusy:
            return "未能替换";
        case ThumbnailOutcome::kKept:
            break;
    }
    return "未更改";
}

const char* SidecarOutcomeName(SidecarNfoOutcome outcome) {
    switch (outcome) {
        case SidecarNfoOutcome::kCreated:
            return "created";
        case SidecarNfoOutcome::kUpdated:
            return "updated";
        case SidecarNfoOutcome::kUnreadable:
            return "unreadable";
        case SidecarNfoOutcome::kNotWritten:
            break;
    }
    return "not-written";
}

std::string SidecarOutcomeText(const FilmNfoOutcome& nfo) {
    switch (nfo.sidecarOutcome) {
        case SidecarNfoOutcome::kCreated:
            return " (新建)";
        case SidecarNfoOutcome::kUpdated:
            return " (已更新)";
        case SidecarNfoOutcome::kUnreadable:
            // For kUnreadable the text includes sidecarProblem, passed through Printable.
            return " (无法解析: " + Printable(nfo.sidecarProblem) + ", 未修改)";
        case SidecarNfoOutcome::kNotWritten:
            break;
    }
    return " (未能写入)";
}

int FetchFilm(const TmdbOptions& options, const CliContext& context) {
    LoadSettings();
    // Spelled as the library stores paths: absolute, without "." and ".." steps.
    const auto video = std::filesystem::absolute(options.video).lexically_normal();
    std::error_code error;
    // is_regular_file with an error_code does not throw. A missing path and a folder both fail the
    // check the same way.
    if (!std::filesystem::is_regular_file(video, error)) {
        throw std::runtime_error("影片文件不存在: " + Printable(video.string()));
    }
    VideoDatabase store;
    // The store is created before SaveFromService, which reads and updates its rows.
    store.Create();

    // No known details are passed, so this sends the detail request.
    ServiceSave save = SaveFromService(video, options.id, LoadTmdbSettings(), store);
    const FilmDetails& page = save.page;
    const bool stored = save.stored;
    const auto& outcome = save.outcome;
    const auto& nfo = outcome.nfo;

    if (context.json) {
        PrintJson({{"video", video.string()},
                   {"title", page.title},
                   {"releaseDate", page.releaseDate},
                   {"runtime", page.runtimeMinutes},
                   {"studio", page.studio},
                   {"actors", page.cast.size()},
                   {"nfo", nfo.sidecar.string()},
                   {"nfoOutcome", SidecarOutcomeName(nfo.sidecarOutcome)},
                   {"nfoProblem", nfo.sidecarProblem},
                   {"nfoWritten", nfo.sidecarOutcome == SidecarNfoOutcome::kCreated ||
                                      nfo.sidecarOutcome == SidecarNfoOutcome::kUpdated},
                   {"nfoCache", nfo.cache.string()},
                   {"nfoCacheWritten", nfo.cacheWritten},
                   {"thumbnail", outcome.sidecars.thumbnail},
                   {"thumbnailOutcome", OutcomeName(outcome.thumbnail)},
                   {"stored", stored}});
    } else {
        std::cout << "标题: " << Printable(page.title) << '\n'
                  << "上映日期: " << Printable(page.releaseDate) << '\n'
                  << "NFO: " << Printable(nfo.sidecar.string()) << SidecarOutcomeText(nfo) << '\n'
                  << "NFO 缓存: " << Printable(nfo.cache.string())
                  << (nfo.cacheWritten ? "" : " (未能写入)") << '\n'
                  << "海报: " << Printable(outcome.sidecars.thumbnail) << " ("
                  << OutcomeText(outcome.thumbnail) << ")\n"
                  << "媒体库: "
                  << (stored ? StoreChangeText(outcome.written) : "没有这部影片, 未更改") << '\n';
    }
    PrintNotices(save.notices);
    // Any notice means part of the save went wrong, so the command exits with failure even though
    // the rest was saved.
    return save.notices.empty() ? kExitOk : kExitFailure;
}

const CommandRegistrar registrar(80, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<TmdbOptions>();
    auto* tmdb = app.add_subcommand(
        "tmdb", "查询影片数据库 TMDb (设置.ini 的 [联网设置] 可改 密钥, 接口地址, 图片地址, 语言)");
    // Exactly one action must be given; the runner relies on this when it falls through to poster.
    tmdb->require_subcommand(1);

    auto* search =
        tmdb->add_subcommand("search", "按标题搜索影片: ID, 年份, 标题, 海报路径 (以制表符分隔)");
    search->add_option("title", options->title, "影片标题")->required();
    search->add_option("--year", options->year, "只列出该年份上映的影片");

    auto* detail = tmdb->add_subcommand("detail", "显示一部影片的详细信息");
    detail->add_option("id", options->id, "影片在 TMDb 的 ID")->required();

    auto* poster = tmdb->add_subcommand("poster", "下载影片的海报 (w500)");
    poster->add_option("path", options->posterPath, "海报路径, 如 /pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg")
        ->required();
    poster->add_option("output", options->output, "保存到的文件")->required();

    auto* fetch = tmdb->add_subcommand(
        "fetch",
        "下载一部影片的信息和海报并保存: 影片旁的 NFO (含演员, 已有的 NFO 只更新这些项) 及其缓存, "
        "海报缩略图, 媒体库中的标题, 日期和演员");
    fetch->add_option("video", options->video, "视频文件")->required();
    fetch->add_option("--id", options->id, "影片在 TMDb 的 ID")->required();

    return [options, search, detail, fetch, &context] {
        if (search->parsed()) {
            return Search(*options, context);
        }
        if (detail->parsed()) {
            return Detail(*options, context);
        }
        if (fetch->parsed()) {
            // Only fetch writes, so only fetch asks OwnerConfirmed first. Declining exits with
            // failure before any request is sent.
            if (!OwnerConfirmed(context)) return kExitFailure;
            return FetchFilm(*options, context);
        }
        // With one action required and the other three ruled out, this can only be the poster
        // action.
        return Poster(*options, context);
    };
});

}  // namespace
}  // namespace cineshelf::cli
