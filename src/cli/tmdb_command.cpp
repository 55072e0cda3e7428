#include <iostream>
#include <stdexcept>

#include "cli/command.h"
#include "cli/output.h"
#include "online/get_web.h"
#include "online/tmdb.h"

namespace cineshelf::cli {
namespace {

struct TmdbOptions {
    std::string title;
    std::string year;
    std::string id;
    std::string posterPath;
    std::string output;
};

// The reply of one request, or an exception with a message fit for the user.
std::string Fetch(const std::string& url) {
    const auto result = FetchPage(url);
    if (!result.ok()) {
        throw std::runtime_error("影片数据库请求失败: " + DescribeWebError(result));
    }
    const auto body = ValidUtf8(result.body);
    const auto reply = nlohmann::json::parse(body, nullptr, false);
    if (result.status < 200 || result.status > 299) {
        std::string message = "影片数据库返回了 HTTP " + std::to_string(result.status);
        // The service explains its refusals in status_message.
        if (reply.is_object() && reply.contains("status_message") &&
            reply["status_message"].is_string()) {
            message += ": " + reply["status_message"].get<std::string>();
        }
        throw std::runtime_error(MaskSecrets(message));
    }
    if (!reply.is_object()) {
        throw std::runtime_error("影片数据库的回复无法读取");
    }
    return body;
}

nlohmann::json HitJson(const SearchData& hit) {
    return {{"DwTitle", hit.DwTitle},
            {"DwYear", hit.DwYear},
            {"DwID", hit.DwID},
            {"DwPoster", hit.DwPoster}};
}

nlohmann::json PageJson(const PageData& page) {
    return {{"DwTitle", page.DwTitle},     {"DwGrade", page.DwGrade},
            {"DwRunTime", page.DwRunTime}, {"DwTime", page.DwTime},
            {"DwPlot", page.DwPlot},       {"DwGenresList", page.DwGenresList},
            {"DwGenre", page.DwGenre}};
}

int Search(const TmdbOptions& options, const CliContext& context) {
    auto hits = ReadSearchReply(Fetch(SearchAddress(options.title)));
    if (!options.year.empty()) {
        std::erase_if(hits, [&](const SearchData& hit) { return hit.DwYear != options.year; });
    }
    if (context.json) {
        auto list = nlohmann::json::array();
        for (const auto& hit : hits) {
            list.push_back(HitJson(hit));
        }
        PrintJson(list);
        return kExitOk;
    }
    for (const auto& hit : hits) {
        std::cout << Printable(hit.DwID) << '\t' << Printable(hit.DwYear) << '\t'
                  << Printable(hit.DwTitle) << '\t' << Printable(hit.DwPoster) << '\n';
    }
    return kExitOk;
}

int Detail(const TmdbOptions& options, const CliContext& context) {
    const auto page = ReadDetailReply(Fetch(DetailAddress(options.id)));
    if (context.json) {
        PrintJson(PageJson(page));
        return kExitOk;
    }
    std::cout << "标题: " << Printable(page.DwTitle) << '\n'
              << "评分: " << Printable(page.DwGrade) << '\n'
              << "上映日期: " << Printable(page.DwRunTime) << '\n'
              << "片长: " << Printable(page.DwTime) << (page.DwTime.empty() ? "" : "分钟") << '\n'
              << "类型: " << Printable(page.DwGenre) << '\n'
              << "简介: " << Printable(page.DwPlot) << '\n';
    return kExitOk;
}

int Poster(const TmdbOptions& options, const CliContext& context) {
    const auto url = PosterAddress(options.posterPath);
    if (url.empty()) {
        throw std::runtime_error("海报路径无效: " + options.posterPath);
    }
    const auto result = DownloadToFile(url, options.output, {});
    if (!result.ok()) {
        throw std::runtime_error("海报下载失败: " + DescribeWebError(result));
    }
    if (context.json) {
        PrintJson({{"DwOutPach", options.output}, {"bytes", result.bytes}});
    } else {
        std::cout << Printable(options.output) << '\t' << result.bytes << '\n';
    }
    return kExitOk;
}

const CommandRegistrar registrar(80, [](CLI::App& app, const CliContext& context) -> CommandRunner {
    auto options = std::make_shared<TmdbOptions>();
    auto* tmdb = app.add_subcommand(
        "tmdb", "查询影片数据库 TMDb (设置.ini 的 [联网设置] 可改 密钥, 接口地址, 图片地址)");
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

    return [options, search, detail, &context] {
        if (search->parsed()) {
            return Search(*options, context);
        }
        if (detail->parsed()) {
            return Detail(*options, context);
        }
        return Poster(*options, context);
    };
});

}  // namespace
}  // namespace cineshelf::cli
