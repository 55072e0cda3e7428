#include "online/web_workers.h"

#include <algorithm>

#include "online/tmdb.h"

namespace cineshelf {
namespace {

void MarkFinished(std::atomic<bool>& finished) {
    finished.store(true);
    finished.notify_all();
}

}  // namespace

WebWorkers::WebWorkers(WebLimits limits) : limits_(limits) {}

WebWorkers::~WebWorkers() { Stop(); }

void WebWorkers::WaitFinished(const Worker& worker) {
    if (worker.state) {
        worker.state->finished.wait(false);
    }
}

void WebWorkers::Retire(Worker& worker) {
    if (worker.thread.joinable()) {
        retired_.push_back(std::move(worker));
    }
    worker = Worker{};
    // A retired worker may still be handing its result over; those that are through are joined
    // here without waiting.
    std::erase_if(retired_, [](Worker& old) {
        if (!old.state->done.load()) {
            return false;
        }
        old.thread.join();
        return true;
    });
}

void WebWorkers::StartWebPageThread(WebReplyTarget& target, std::string tag, TmdbRequest request,
                                    WebPage page) {
    PageRequest data{std::move(request), &target, std::move(tag), page};
    fetch_.thread.request_stop();
    download_.thread.request_stop();
    WaitFinished(fetch_);
    Retire(fetch_);

    auto state = std::make_shared<WorkerState>();
    fetch_.state = state;
    fetch_.thread =
        std::jthread([data = std::move(data), state, limits = limits_](std::stop_token stop) {
            WebResult result;
            try {
                result = FetchFromService(data.request, stop, limits, [&data](int seconds) {
                    if (data.target->Exists()) data.target->OnServerBusy(data.tag, seconds);
                });
            } catch (...) {
                result = WebResult{};
                result.error = WebError::kNetwork;
            }
            // Finished before sending, so a starter never waits on a worker blocked in a send.
            MarkFinished(state->finished);
            try {
                if (!stop.stop_requested() && result.error != WebError::kStopped &&
                    data.target->Exists()) {
                    const bool usable = result.ok() && result.status >= 200 &&
                                        result.status <= 299 && !result.body.empty();
                    if (!usable) {
                        data.target->OnPageFailed(data.page, data.tag, result);
                    } else if (data.page == WebPage::kSearch) {
                        data.target->OnSearchReply(ValidUtf8(result.body), data.tag);
                    } else {
                        data.target->OnDetailReply(ValidUtf8(result.body), data.tag);
                    }
                }
            } catch (...) {
                // The window's failure to take a reply ends nothing but this reply.
            }
            state->done.store(true);
        });
}

void WebWorkers::StartDownLoadThread(WebReplyTarget& target, std::string id,
                                     std::string_view posterPath, ProgressProc progress,
                                     std::filesystem::path output) {
    download_.thread.request_stop();
    WaitFinished(download_);
    Retire(download_);

    PosterDownload data{PosterAddress(posterPath), &target, std::move(id), std::move(output),
                        std::move(progress)};
    auto state = std::make_shared<WorkerState>();
    download_.state = state;
    download_.thread =
        std::jthread([data = std::move(data), state, limits = limits_](std::stop_token stop) {
            WebResult result;
            try {
                result = DownloadToFile(data.url, data.output, data.progress, stop, limits);
            } catch (...) {
                result = WebResult{};
                result.error = WebError::kFile;
            }
            MarkFinished(state->finished);
            try {
                if (!stop.stop_requested() && result.error != WebError::kStopped &&
                    data.target->Exists()) {
                    if (result.ok()) {
                        data.target->OnPosterDownloaded(data.filmId);
                    } else {
                        data.target->OnPosterFailed(data.filmId, result);
                    }
                }
            } catch (...) {
            }
            state->done.store(true);
        });
}

void WebWorkers::Stop() {
    fetch_.thread.request_stop();
    download_.thread.request_stop();
    for (auto& old : retired_) {
        old.thread.request_stop();
    }
    for (auto* worker : {&fetch_, &download_}) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
        *worker = Worker{};
    }
    for (auto& old : retired_) {
        old.thread.join();
    }
    retired_.clear();
}

bool WebWorkers::Idle() const {
    const auto idle = [](const Worker& worker) {
        return !worker.state || worker.state->done.load();
    };
    return idle(fetch_) && idle(download_) && std::all_of(retired_.begin(), retired_.end(), idle);
}

}  // namespace cineshelf
