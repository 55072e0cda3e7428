/*
 * Runs one window's page-fetch worker and poster-download worker on the shared executor, each as a
 * Job paired with a shared WorkerState. A start stops the running work, waits on the old worker's
 * `finished` flag, moves its Job into retired_ and launches a new lambda. That lambda asks
 * TmdbClient or DownloadToFile, sets `finished`, delivers to the target unless stopped, and then
 * sets `done`. Retired Jobs are joined once `done` is set, either at a later Retire or in Stop,
 * which waits for all of them; Idle reads only the `done` flags.
 */
#include "online/web_workers.h"

#include <algorithm>

#include "library/executor.h"
#include "online/tmdb.h"
#include "online/tmdb_client.h"

namespace cineshelf {
namespace {

// WaitFinished blocks in an atomic wait while the flag is false, so the notify_all after the store
// is what releases a starter blocked there.
void MarkFinished(std::atomic<bool>& finished) {
    finished.store(true);
    finished.notify_all();
}

// What a fetch brought: hits or details, as its page says.
struct Answer {
    SearchHits hits;
    FilmDetails details;
    std::string problem;
    WebResult last;

    // The client reports kStopped when the stop token ended it; such an answer is never delivered.
    bool stopped() const { return last.error == WebError::kStopped; }
};

// The problem and the last reply of `asked`; its value is the caller's to take.
template <typename Value>
Answer ReplyOf(TmdbAnswer<Value>& asked) {
    Answer answer;
    answer.problem = std::move(asked.problem);
    answer.last = std::move(asked.last);
    return answer;
}

// Asks the service what `data` says, on the worker's thread.
Answer Ask(const PageRequest& data, std::stop_token stop, const WebLimits& limits) {
    TmdbClient client(data.settings, limits);
    // The busy notice runs on the worker thread during the client's retries and is forwarded only
    // while the window still exists.
    const BusyNotice busy = [&data](int seconds) {
        if (data.target->Exists()) data.target->OnServerBusy(data.tag, seconds);
    };
    // A search uses both text and year; a details query uses text as the film id and ignores year.
    if (data.query.page == WebPage::kSearch) {
        auto asked = client.Search(data.query.text, data.query.year, std::move(stop), busy);
        Answer answer = ReplyOf(asked);
        answer.hits = std::move(asked.value);
        return answer;
    }
    auto asked = client.Details(data.query.text, std::move(stop), busy);
    Answer answer = ReplyOf(asked);
    answer.details = std::move(asked.value);
    return answer;
}

void Deliver(const PageRequest& data, const Answer& answer) {
    // A non-empty problem takes priority over the page's value, so a failed fetch delivers only
    // OnPageFailed and never empty hits or details.
    if (!answer.problem.empty()) {
        data.target->OnPageFailed(data.query.page, data.tag, answer.last);
    } else if (data.query.page == WebPage::kSearch) {
        data.target->OnSearchHits(answer.hits, data.tag);
    } else {
        data.target->OnFilmDetails(answer.details, data.tag);
    }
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
    // Only a Worker that was started has a valid Job to join later; a default one is simply reset.
    if (worker.job.Valid()) {
        retired_.push_back(std::move(worker));
    }
    worker = Worker{};
    // A retired worker may still be handing its result over; those that are through are joined
    // here without waiting.
    std::erase_if(retired_, [](Worker& old) {
        // A worker whose lambda has not returned stays in the list; once done is set, Wait returns
        // without blocking.
        if (!old.state->done.load()) {
            return false;
        }
        old.job.Wait();
        return true;
    });
}

void WebWorkers::StartWebPageThread(WebReplyTarget& target, std::string tag, TmdbSettings settings,
                                    PageQuery query) {
    PageRequest data{std::move(settings), std::move(query), &target, std::move(tag)};
    // A new fetch also stops the download, but only the fetch is waited for here; the download is
    // retired at the next download start or in Stop.
    fetch_.job.RequestStop();
    download_.job.RequestStop();
    WaitFinished(fetch_);
    Retire(fetch_);

    auto state = std::make_shared<WorkerState>();
    fetch_.state = state;
    fetch_.job = Executor::Shared().Start(
        [data = std::move(data), state, limits = limits_](std::stop_token stop) {
            Answer answer;
            try {
                answer = Ask(data, stop, limits);
            } catch (...) {
                // Any exception from Ask becomes a network failure with its problem text, so the
                // worker still ends in OnPageFailed.
                answer = Answer{};
                answer.last.error = WebError::kNetwork;
                answer.problem = ReplyProblem(answer.last);
            }
            // Finished before sending, so a starter never waits on a worker blocked in a send.
            MarkFinished(state->finished);
            try {
                // This skips delivery when a newer start or Stop requested a stop, when the client
                // itself reported kStopped, or when the window is gone.
                if (!stop.stop_requested() && !answer.stopped() && data.target->Exists()) {
                    Deliver(data, answer);
                }
            } catch (...) {
                // The window's failure to take an answer ends nothing but this answer.
            }
            // done is set last, after any delivery, so Retire and Idle count the thread as
            // joinable only after it has stopped touching the target.
            state->done.store(true);
        });
}

void WebWorkers::StartDownLoadThread(WebReplyTarget& target, std::string id,
                                     std::string_view posterPath, ProgressProc progress,
                                     std::filesystem::path output) {
    download_.job.RequestStop();
    WaitFinished(download_);
    Retire(download_);

    PosterDownload data{PosterAddress(posterPath), &target, std::move(id), std::move(output),
                        std::move(progress)};
    auto state = std::make_shared<WorkerState>();
    download_.state = state;
    download_.job = Executor::Shared().Start(
        [data = std::move(data), state, limits = limits_](std::stop_token stop) {
            WebResult result;
            try {
                result = DownloadToFile(data.url, data.output, data.progress, stop, limits);
            } catch (...) {
                result = WebResult{};
                // Any exception during the download is reported as a file error through
                // OnPosterFailed.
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
    fetch_.job.RequestStop();
    download_.job.RequestStop();
    // Stop is requested on every Job before any wait so they all wind down together. Unlike
    // Retire, this also waits for workers that are still delivering.
    for (auto& old : retired_) {
        old.job.RequestStop();
    }
    for (auto* worker : {&fetch_, &download_}) {
        if (worker->job.Valid()) {
            worker->job.Wait();
        }
        *worker = Worker{};
    }
    for (auto& old : retired_) {
        old.job.Wait();
    }
    retired_.clear();
}

bool WebWorkers::Idle() const {
    const auto idle = [](const Worker& worker) {
        // A worker without state has never been started, so it counts as idle.
        return !worker.state || worker.state->done.load();
    };
    return idle(fetch_) && idle(download_) && std::all_of(retired_.begin(), retired_.end(), idle);
}

}  // namespace cineshelf
