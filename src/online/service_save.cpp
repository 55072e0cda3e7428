#include "online/service_save.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "library/atomic_file.h"
#include "metadata/cache_paths.h"
#include "online/get_web.h"

namespace cineshelf {
namespace {

// The poster of a detail reply, checked and made into the film's thumbnail beside the old one.
// A poster that cannot be had leaves the film's thumbnail as it is: `problem` says why.
PreparedPoster FetchPoster(const std::string& detailReply, const std::filesystem::path& video,
                           const TmdbSettings& settings, const ThumbnailMaker& makeThumbnail,
                           std::stop_token stop, std::string& problem) {
    const auto reply = nlohmann::json::parse(detailReply, nullptr, false);
    const auto found = reply.is_object() ? reply.find("poster_path") : reply.end();
    if (found != reply.end() && found->is_null()) {
        return PreparedPoster::None(video);  // the service has no poster of this film
    }
    const std::string posterPath =
        found != reply.end() && found->is_string() ? found->get<std::string>() : std::string();
    const auto url = PosterAddress(posterPath, settings);
    if (url.empty()) {
        problem = posterPath.empty() ? "影片数据库没有给出海报路径" : "海报路径无效: " + posterPath;
        return PreparedPoster::Unavailable(video);
    }
    std::error_code error;
    std::filesystem::create_directories(TempFolder(), error);
    if (!std::filesystem::is_directory(TempFolder(), error)) {
        problem = std::string(kTempFolderFailedText) + ": " + TempFolder().string();
        return PreparedPoster::Unavailable(video);
    }
    // A file of our own, so an editor downloading at the same time keeps its temp.jpg.
    const auto download = TemporarySibling(TempFolder() / "temp.jpg");
    const auto result = DownloadToFile(url, download, {}, stop);
    if (!result.ok()) {
        problem = "海报下载失败: " + DescribeWebError(result);
        return PreparedPoster::Unavailable(video);
    }
    auto prepared = PreparedPoster::Make(download, video, makeThumbnail);
    std::filesystem::remove(download, error);
    if (prepared.state() != PreparedPoster::State::kReady) {
        problem = "海报下载失败: 服务器返回的不是可读的图片";
        return PreparedPoster::Unavailable(video);
    }
    return prepared;
}

}  // namespace

std::string FetchServiceReply(const TmdbRequest& request, const BusyNotice& busy,
                              std::stop_token stop) {
    const auto result = FetchFromService(request, stop, {}, busy);
    const auto problem = ReplyProblem(result);
    if (!problem.empty()) {
        throw std::runtime_error(result.ok() ? problem : "影片数据库请求失败: " + problem);
    }
    return ValidUtf8(result.body);
}

ServiceSaveResult SaveFilmFromService(const std::filesystem::path& video, const std::string& filmId,
                                      const TmdbSettings& settings, FilmSaveSink& sink,
                                      const ThumbnailMaker& makeThumbnail,
                                      const std::string& knownReply, const BusyNotice& busy,
                                      std::stop_token stop) {
    const std::string reply = knownReply.empty()
                                  ? FetchServiceReply(DetailRequest(filmId, settings), busy, stop)
                                  : knownReply;
    ServiceSaveResult save;
    save.page = ReadDetailReply(reply, settings.language);
    if (save.page.title.empty()) {
        throw std::runtime_error("影片数据库的回复中没有影片信息");
    }
    PreparedPoster poster =
        FetchPoster(reply, video, settings, makeThumbnail, stop, save.posterProblem);
    save.outcome = SaveFilm(video.string(), save.page, std::move(poster), sink);
    return save;
}

std::vector<std::string> SaveNotices(const ServiceSaveResult& save,
                                     const std::vector<std::string>& sinkNotices) {
    std::vector<std::string> notices;
    if (!save.posterProblem.empty()) {
        notices.push_back(save.posterProblem + "; 已保存影片信息, 保留原有的海报缩略图");
    }
    notices.insert(notices.end(), sinkNotices.begin(), sinkNotices.end());
    return notices;
}

FilmSaved SaveFilmForWindow(const std::filesystem::path& video, const std::string& filmId,
                            const TmdbSettings& settings, const ThumbnailMaker& makeThumbnail,
                            std::vector<std::string>& notices, const std::string& knownReply,
                            std::stop_token stop) {
    FilmSaved saved;
    saved.path = video.string();
    CollectingSaveSink sink(saved);
    const ServiceSaveResult save =
        SaveFilmFromService(video, filmId, settings, sink, makeThumbnail, knownReply, {}, stop);
    for (auto& notice : SaveNotices(save, sink.notices)) notices.push_back(std::move(notice));
    saved.title = save.outcome.written.title;
    saved.date = save.outcome.written.releaseDate;
    saved.runtimeMinutes = save.outcome.written.runtimeMinutes;
    return saved;
}

}  // namespace cineshelf
