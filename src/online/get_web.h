#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// Sent with every request.
// Who asks: services see the program and its version, not a browser it is not.
std::string UserAgent();

// How long a request may take to start its reply, and the longest silence after that.
inline constexpr std::chrono::milliseconds kCompletionLimit{10000};
// A page fetch (a JSON reply) larger than this fails.
inline constexpr std::uint64_t kMaxPageBytes = 4u << 20;
// A download (a poster) larger than this fails.
inline constexpr std::uint64_t kMaxDownloadBytes = 20u << 20;
// Redirects followed before a request fails.
inline constexpr long kMaxRedirects = 5;
// The longest a whole request may take, however steadily its bytes come: a server that sends
// one byte every few seconds never trips the completion limit.
inline constexpr std::chrono::milliseconds kTotalLimit{120000};

// The limits of one request; the defaults are the product's, tests shorten them.
struct WebLimits {
    std::chrono::milliseconds completion = kCompletionLimit;
    std::uint64_t maxPageBytes = kMaxPageBytes;
    std::uint64_t maxDownloadBytes = kMaxDownloadBytes;
    std::chrono::milliseconds total = kTotalLimit;
};

enum class WebError {
    kNone,
    kStopped,     // the stop token was triggered
    kTimeout,     // no reply within the completion limit, a reply that stalled that long, or
                  // one still not complete at the total limit
    kTooBig,      // the reply is larger than allowed
    kNetwork,     // no connection, TLS failure, broken transfer, too many redirects
    kHttpStatus,  // a download answered with a status other than 2xx
    kFile,        // the output file could not be written
    kBadAddress,  // the address is empty or not http(s)
};

struct WebResult {
    WebError error = WebError::kNone;
    long status = 0;          // HTTP status of the final reply; 0 when none arrived
    std::string body;         // page fetches only: the reply body as received
    std::string detail;       // the transport's own explanation of a failure, secrets masked
    std::uint64_t bytes = 0;  // body bytes received
    // The reply's Retry-After in seconds (a date is turned into seconds from now); 0 when it
    // had none.
    std::int64_t retryAfterSeconds = 0;

    bool ok() const { return error == WebError::kNone; }
};

// A short Chinese explanation of a failed request, fit for the user; never holds a secret.
std::string DescribeWebError(const WebResult& result);

// Progress of a download: bytes received so far, total the server announced (0 when none).
using ProgressProc = std::function<void(std::uint64_t received, std::uint64_t total)>;

// One GET whose whole body is kept in memory, with `headers` ("Name: value") added to the
// request. The HTTP status is not examined: an error page comes back as a body like any
// other. Runs on the calling thread; `stop` aborts it.
WebResult FetchPage(const std::string& url, std::stop_token stop = {}, const WebLimits& limits = {},
                    const std::vector<std::string>& headers = {});

// The body of a page fetch as UTF-8 text (invalid sequences replaced by U+FFFD), or an empty
// text on any failure or stop.
std::string GetWebPage(const std::string& url, std::stop_token stop = {},
                       const WebLimits& limits = {});

// One GET whose body goes to `output` through a temporary sibling that is renamed into place
// when the whole body has arrived with a 2xx status. `progress` (may be empty) is called after
// every chunk that brought data. On any failure or stop nothing is left at `output`: neither
// the partial body nor an older file of that name.
WebResult DownloadToFile(const std::string& url, const std::filesystem::path& output,
                         const ProgressProc& progress, std::stop_token stop = {},
                         const WebLimits& limits = {});

// DownloadToFile reduced to its outcome.
bool DownLoadFile(const std::string& url, const std::filesystem::path& output,
                  const ProgressProc& progress, std::stop_token stop = {},
                  const WebLimits& limits = {});

// Percent-encodes bytes for a query value: letters, digits and ! $ ' ( ) * - . _ @ stay, a
// space becomes "+", every other byte becomes %XX (upper-case hex).
std::string UrlEncode(std::string_view bytes);

// `text` with the value of every api_key parameter and every read-access token (a run of
// token characters starting "eyJ") replaced by "***".
std::string MaskSecrets(std::string_view text);

// `bytes` as valid UTF-8: every invalid sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

}  // namespace cineshelf
