#include "online/service_save.h"

#include <stdexcept>
#include <system_error>

#include "library/atomic_file.h"
#include "metadata/cache_paths.h"
#include "online/get_web.h"
#include "online/tmdb_client.h"

namespace cineshelf {
namespace {

// The poster of a film's details, checked and made into the film's thumbnail beside the old
// one. A poster that cannot be had leaves the film's thumbnail as it is: `problem` says why.
PreparedPoster FetchPoster(const FilmDetails& details, const std::filesystem::path& video,
                           const TmdbSettings& settings, const ThumbnailMaker& makeThumbnail,
                           std::stop_token stop, std::string& problem) {
    if (details.noPoster) {
        return PreparedPoster::None(video);  // the service has no poster of this film
    }
    const std::string& posterPath = details.posterPath;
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

// The details of film `filmId`, or std::runtime_error with a text for the user. A busy service
// is waited for and told to `busy`.
FilmDetails FetchFilmDetails(const std::string& filmId, const TmdbSettings& settings,
                             const BusyNotice& busy, std::stop_token stop) {
    TmdbClient client(settings);
    auto answer = client.Details(filmId, std::move(stop), busy);
    if (!answer.ok()) throw std::runtime_error(FailureText(answer));
    return std::move(answer.value);
}

}  // namespace

ServiceSaveResult SaveFilmFromService(const std::filesystem::path& video, const std::string& filmId,
                                      const TmdbSettings& settings, FilmSaveSink& sink,
                                      const ThumbnailMaker& makeThumbnail, const FilmDetails* known,
                                      const BusyNotice& busy, std::stop_token stop) {
    ServiceSaveResult save;
    save.page = known != nullptr ? *known : FetchFilmDetails(filmId, settings, busy, stop);
    if (save.page.title.empty()) {
        throw std::runtime_error("影片数据库的回复中没有影片信息");
    }
    PreparedPoster poster =
        FetchPoster(save.page, video, settings, makeThumbnail, stop, save.posterProblem);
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
                            std::vector<std::string>& notices, const FilmDetails* known,
                            std::stop_token stop) {
    FilmSaved saved;
    saved.path = video.string();
    CollectingSaveSink sink(saved);
    const ServiceSaveResult save =
        SaveFilmFromService(video, filmId, settings, sink, makeThumbnail, known, {}, stop);
    for (auto& notice : SaveNotices(save, sink.notices)) notices.push_back(std::move(notice));
    saved.title = save.outcome.written.title;
    saved.date = save.outcome.written.releaseDate;
    saved.runtimeMinutes = save.outcome.written.runtimeMinutes;
    return saved;
}

}  // namespace cineshelf
