#pragma once

#include <map>
#include <stop_token>
#include <string>
#include <utility>

#include "online/get_web.h"
#include "online/tmdb.h"

namespace cineshelf {

// What one question to the service brought: the value read from its reply, or why there is
// none.
template <typename Value>
struct TmdbAnswer {
    Value value;          // read from a usable reply; empty when there is a problem
    std::string problem;  // ReplyProblem's text; empty when the reply could be used
    WebResult last;       // the last reply as it came (a stopped request: WebError::kStopped)

    bool ok() const { return problem.empty(); }
    bool stopped() const { return last.error == WebError::kStopped; }
};

// The text of a problem for a command or a save that gives up on it: a request that failed
// says so first ("影片数据库请求失败: "), a refusal of the service is said as it is.
template <typename Value>
std::string FailureText(const TmdbAnswer<Value>& answer) {
    return answer.last.ok() ? answer.problem : "影片数据库请求失败: " + answer.problem;
}

// The movie database as typed questions and answers, on the calling thread: each request sent
// with FetchFromService (spaced, a busy service waited for and told to `busy`), its reply
// read as hits or a film's details. Used by the editor's worker, the matcher, the saves from
// the service and the command line alike.
class TmdbClient {
  public:
    explicit TmdbClient(TmdbSettings settings, WebLimits limits = {});

    // The films found for `title`: narrowed to films first released in `year` first, then,
    // when that finds nothing, again without the year (the service's primary year may be a
    // year off the release's). A problem with the first reply ends the search there.
    TmdbAnswer<SearchHits> Search(const std::string& title, const std::string& year,
                                  std::stop_token stop = {}, const BusyNotice& busy = {});

    // The details of film `id`, read in the settings' language.
    TmdbAnswer<FilmDetails> Details(const std::string& id, std::stop_token stop = {},
                                    const BusyNotice& busy = {});

    // From now on, usable replies are kept and the same question is answered from them without
    // a request (a matching run asks the same titles for the parts of a split film).
    void KeepReplies() { keep_ = true; }
    // The details of film `id` kept from an earlier answer, or null.
    const FilmDetails* KeptDetails(const std::string& id) const;

    // Requests sent so far (answers from kept replies count nothing).
    int RequestsSent() const { return requests_; }
    const TmdbSettings& Settings() const { return settings_; }

  private:
    // One search request, or its kept answer.
    TmdbAnswer<SearchHits> SearchOnce(const std::string& title, const std::string& year,
                                      std::stop_token stop, const BusyNotice& busy);
    // Sends `request` and counts it; the reply as it came.
    WebResult Send(const TmdbRequest& request, std::stop_token stop, const BusyNotice& busy);

    TmdbSettings settings_;
    WebLimits limits_;
    bool keep_ = false;
    std::map<std::pair<std::string, std::string>, SearchHits> searches_;
    std::map<std::string, FilmDetails> details_;
    int requests_ = 0;
};

}  // namespace cineshelf
