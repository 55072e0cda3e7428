/*
 * Wraps the service calls with fixed settings and limits and counts every request it sends. When
 * keep_ is set, it stores search hits by title and year and details by id. A repeated question
 * then gets the stored value without a request, with last and problem left at their defaults.
 */
#include "online/tmdb_client.h"

namespace cineshelf {

TmdbClient::TmdbClient(TmdbSettings settings, WebLimits limits)
    : settings_(std::move(settings)), limits_(limits) {}

WebResult TmdbClient::Send(const TmdbRequest& request, std::stop_token stop,
                           const BusyNotice& busy) {
    // The count goes up before sending, so failed and stopped requests are counted too.
    ++requests_;
    return FetchFromService(request, std::move(stop), limits_, busy);
}

TmdbAnswer<SearchHits> TmdbClient::SearchOnce(const std::string& title, const std::string& year,
                                              std::stop_token stop, const BusyNotice& busy) {
    TmdbAnswer<SearchHits> answer;
    const auto key = std::make_pair(title, year);
    // A stored answer skips ReplyProblem. Only successfully read replies are stored, so a failure
    // is asked again the next time.
    if (const auto kept = searches_.find(key); kept != searches_.end()) {
        answer.value = kept->second;
        return answer;
    }
    answer.last = Send(SearchRequest(title, year, settings_), std::move(stop), busy);
    answer.problem = ReplyProblem(answer.last);
    if (!answer.ok()) return answer;
    answer.value = ReadSearchReply(ValidUtf8(answer.last.body));
    if (keep_) searches_[key] = answer.value;
    return answer;
}

TmdbAnswer<SearchHits> TmdbClient::Search(const std::string& title, const std::string& year,
                                          std::stop_token stop, const BusyNotice& busy) {
    TmdbAnswer<SearchHits> answer = SearchOnce(title, year, stop, busy);
    // A search narrowed by year that finds nothing is repeated without the year. That second
    // answer is stored under an empty year.
    if (answer.ok() && answer.value.empty() && !year.empty()) {
        answer = SearchOnce(title, {}, std::move(stop), busy);
    }
    return answer;
}

TmdbAnswer<FilmDetails> TmdbClient::Details(const std::string& id, std::stop_token stop,
                                            const BusyNotice& busy) {
    TmdbAnswer<FilmDetails> answer;
    if (const FilmDetails* kept = KeptDetails(id)) {
        answer.value = *kept;
        return answer;
    }
    answer.last = Send(DetailRequest(id, settings_), std::move(stop), busy);
    answer.problem = ReplyProblem(answer.last);
    if (!answer.ok()) return answer;
    answer.value = ReadDetailReply(ValidUtf8(answer.last.body), settings_.language);
    if (keep_) details_[id] = answer.value;
    return answer;
}

const FilmDetails* TmdbClient::KeptDetails(const std::string& id) const {
    const auto kept = details_.find(id);
    return kept == details_.end() ? nullptr : &kept->second;
}

}  // namespace cineshelf
