#pragma once

#include <stop_token>
#include <string>

#include "online/get_web.h"
#include "online/tmdb.h"

namespace cineshelf {

// Asks the movie database one small question (a search) with `settings`, as every request of
// the library would be asked. Empty when it answered as it should; else why not, in words
// (ReplyProblem's texts: a refused key, no connection naming the server, a busy service…).
std::string CheckTmdbConnection(const TmdbSettings& settings, std::stop_token stop = {},
                                const WebLimits& limits = {});

}  // namespace cineshelf
