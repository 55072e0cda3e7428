#include "online/connection_check.h"

namespace cineshelf {

std::string CheckTmdbConnection(const TmdbSettings& settings, std::stop_token stop,
                                const WebLimits& limits) {
    // A title the service surely knows; only whether it answers counts.
    const WebResult result = FetchFromService(SearchRequest("Inception", settings), stop, limits);
    return ReplyProblem(result);
}

}  // namespace cineshelf
