#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/executor.h"
#include "online/get_web.h"
#include "online/tmdb.h"

namespace cineshelf {

// Which page of the service a fetch asks for, and so which reply it brings.
enum class WebPage { kSearch, kDetail };

// The window that receives what the web workers bring. Every call comes on a worker thread and
// its texts are valid for the duration of the call only; an implementation hands a copy to the
// window's thread. It must never wait for the thread that calls WebWorkers::Stop (or destroys
// the WebWorkers), since that thread waits for the call to return.
class WebReplyTarget {
  public:
    virtual ~WebReplyTarget() = default;

    // Whether the window still exists; nothing is delivered to a window that is gone.
    virtual bool Exists() const = 0;

    // The hits of a search fetch and the tag it was started with.
    virtual void OnSearchHits(const SearchHits& hits, const std::string& tag) = 0;
    // The details of the film of a detail fetch and its tag.
    virtual void OnFilmDetails(const FilmDetails& details, const std::string& tag) = 0;
    // The poster of film `id` is complete in the output file.
    virtual void OnPosterDownloaded(const std::string& id) = 0;

    // A fetch that was not stopped brought no reply to use (ReplyProblem(result) says why):
    // the request failed or timed out, the server answered with an HTTP status other than 2xx
    // (the body holds its error reply), with nothing or with what cannot be read. Page and tag
    // as the fetch was started.
    virtual void OnPageFailed(WebPage page, const std::string& tag, const WebResult& result) = 0;
    // A download of film `id`'s poster that was not stopped failed; no
    // file was left behind.
    virtual void OnPosterFailed(const std::string& id, const WebResult& result) = 0;
    // The service is busy: the fetch with `tag` is sent again in `seconds`.
    virtual void OnServerBusy(const std::string& tag, int seconds) {
        (void)tag;
        (void)seconds;
    }
};

// What one fetch asks the service (TmdbClient): a search for a title, narrowed to `year`
// first when one is given, or the details of the film whose id `text` is.
struct PageQuery {
    WebPage page = WebPage::kSearch;
    std::string text;  // the title searched for, or the film's id
    std::string year;  // a search's year; empty for none and for details

    static PageQuery Search(std::string title, std::string year = {}) {
        return {WebPage::kSearch, std::move(title), std::move(year)};
    }
    static PageQuery Details(std::string id) { return {WebPage::kDetail, std::move(id), {}}; }
};

// Parameters of one fetch worker.
struct PageRequest {
    TmdbSettings settings;             // where and how the service is asked
    PageQuery query;                   // what it is asked
    WebReplyTarget* target = nullptr;  // receives the answer
    std::string tag;                   // tag returned with the answer
};

// Parameters of one download worker.
struct PosterDownload {
    std::string url;                   // the image address; empty when the poster path was unfit
    WebReplyTarget* target = nullptr;  // told of completion
    std::string filmId;                // film id returned on completion
    std::filesystem::path output;      // the file to write
    // Progress after every chunk, on the worker thread. Like the target's methods it must hand
    // its work over without waiting for the window's thread: a starter on that thread may be
    // waiting for this worker.
    ProgressProc progress;
};

// The page-fetch worker and the poster-download worker of one window: at most one of each
// runs. A new fetch stops the running fetch and download; a new download stops the running
// download. A stopped worker drops its result (a download deletes its file) and delivers
// nothing; every other worker ends in exactly one call on its target (a reply or a failure).
// Start and Stop are called from one thread, the window's.
class WebWorkers {
  public:
    explicit WebWorkers(WebLimits limits = {});
    ~WebWorkers();  // Stop()
    WebWorkers(const WebWorkers&) = delete;
    WebWorkers& operator=(const WebWorkers&) = delete;

    // Stops the running fetch and download, waits until the previous fetch worker has finished
    // its request, then asks `query` on a new worker (TmdbClient over `settings`: a busy
    // service is told to target.OnServerBusy and asked again; a search narrowed to a year that
    // finds nothing is asked again without it) and returns. The answer is read on the worker
    // and goes to target.OnSearchHits or OnFilmDetails, as the query's page says, with `tag`;
    // a reply that cannot be used goes to target.OnPageFailed.
    void StartWebPageThread(WebReplyTarget& target, std::string tag, TmdbSettings settings,
                            PageQuery query);

    // Stops the running download, waits until it has finished, then downloads the poster
    // PosterAddress(posterPath) to `output` on a new worker and returns. On success
    // target.OnPosterDownloaded(id) follows, on failure target.OnPosterFailed(id, why).
    void StartDownLoadThread(WebReplyTarget& target, std::string id, std::string_view posterPath,
                             ProgressProc progress, std::filesystem::path output);

    // Stops both workers and waits for every thread this object started. Call it before the
    // target goes away.
    void Stop();

    // True when no worker of this object is fetching, downloading or handing a result over.
    bool Idle() const;

  private:
    struct WorkerState {
        std::atomic<bool> finished{false};  // the request is over; the result may still be sent
        std::atomic<bool> done{false};      // the thread has nothing left to do
    };
    struct Worker {
        Job job;
        std::shared_ptr<WorkerState> state;
    };

    static void WaitFinished(const Worker& worker);
    // Keeps a finished worker's thread until it is done sending, and joins those that are.
    void Retire(Worker& worker);

    WebLimits limits_;
    Worker fetch_;
    Worker download_;
    std::vector<Worker> retired_;
};

}  // namespace cineshelf
