/*
 * Performs HTTP GETs through libcurl. Perform checks the address, sets up a CurlRequest, applies
 * the options and headers, drives the transfer with RunTransfer, then reads and judges the result
 * into a WebResult. Body bytes flow through WriteBody into a Transfer's sink, which FetchPage
 * points at a string and DownloadToFile at a temporary file renamed over the output only on
 * success. The Transfer is state shared with libcurl's callbacks: WriteBody records status, cap
 * and sink failures there, and JudgeTransfer reads them afterwards to pick one error. Text helpers
 * word the errors, encode query values, mask keys and tokens, and repair UTF-8.
 */
#include "online/get_web.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cineshelf_version.h"
#include "library/atomic_file.h"
#include "library/posix_file.h"

namespace cineshelf {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl wants one global initialisation per process before any handle exists.
bool CurlReady() {
    // The function-local static runs the initialisation once, on first use, and later calls return
    // the stored outcome. A failed init makes every CurlRequest invalid.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

}  // namespace

// The handles of one request: the multi handle drives the transfer so that a stop or a
// deadline is noticed at once, the easy handle is the request itself.
class CurlRequest {
  public:
    CurlRequest() {
        // Either handle can stay null when initialisation fails; callers check Valid before use.
        if (CurlReady()) {
            multi = curl_multi_init();
            easy = curl_easy_init();
        }
    }
    ~CurlRequest() { Destroy(); }
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    bool Valid() const { return multi != nullptr && easy != nullptr; }

    bool Attach() {
        // attached_ records whether Destroy owes a removal; a failed add leaves nothing to remove.
        attached_ = curl_multi_add_handle(multi, easy) == CURLM_OK;
        return attached_;
    }

    void Destroy() {
        // The easy handle is detached from the multi handle before either is cleaned up, so
        // neither is freed while still linked to the other.
        if (attached_) {
            curl_multi_remove_handle(multi, easy);
            attached_ = false;
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
    }

    CURLM* multi = nullptr;
    CURL* easy = nullptr;

  private:
    bool attached_ = false;
};

namespace {

// Where the body of a transfer goes; false when it could not take the bytes.
using BodySink = std::function<bool(const char* data, std::size_t size)>;

enum class SinkFailure { kNone, kMemory, kFile };

// Shared by the caller and libcurl's callbacks. The first block is set before the run; the second
// is written by WriteBody during it and read by RunTransfer and JudgeTransfer.
struct Transfer {
    CURL* easy = nullptr;
    std::stop_token stop;
    const std::vector<std::string>* headers = nullptr;  // extra request headers, if any
    // The most body bytes accepted; also handed to libcurl as its maximum file size.
    std::uint64_t cap = 0;
    bool needSuccessStatus = false;  // downloads: anything but 2xx is a failure
    BodySink sink;
    const ProgressProc* progress = nullptr;
    // The kind WriteBody records when the sink refuses bytes or throws: memory for pages, file for
    // downloads.
    SinkFailure sinkFailureKind = SinkFailure::kMemory;

    bool started = false;  // the first body bytes have arrived
    Clock::time_point lastActivity;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    bool tooBig = false;
    bool badStatus = false;
    SinkFailure sinkFailed = SinkFailure::kNone;
};

bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    try {
        // Checked for each chunk, so a stop takes effect between writes as well as in CheckStop.
        if (transfer.stop.stop_requested()) {
            return CURL_WRITEFUNC_ERROR;
        }
        // The status and announced length are read once, when the first chunk arrives.
        if (!transfer.started) {
            transfer.started = true;
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            // For downloads, a non-2xx reply is refused before any of its body reaches the file;
            // badStatus tells JudgeTransfer why libcurl stopped.
            if (transfer.needSuccessStatus && !IsSuccessStatus(status)) {
                transfer.badStatus = true;
                return CURL_WRITEFUNC_ERROR;
            }
            curl_off_t length = -1;
            curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // An unknown length (-1) or zero becomes a total of 0, which the progress callback
            // receives as its second argument.
            transfer.total = length > 0 ? static_cast<std::uint64_t>(length) : 0;
        }
        transfer.lastActivity = Clock::now();
        // The test subtracts to avoid overflow, and received never exceeds cap, so the difference
        // is never negative. With cap 100 and 90 received, a 20-byte chunk is refused.
        if (bytes > transfer.cap - transfer.received) {
            transfer.tooBig = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!transfer.sink(data, bytes)) {
            transfer.sinkFailed = transfer.sinkFailureKind;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer.received += bytes;
        // Empty chunks trigger no progress, and an empty ProgressProc is skipped.
        if (bytes > 0 && transfer.progress != nullptr && *transfer.progress) {
            (*transfer.progress)(transfer.received, transfer.total);
        }
        // Any return value other than `bytes` makes libcurl abort the transfer.
        return bytes;
    } catch (...) {
        // Nothing may unwind through libcurl.
        transfer.sinkFailed = transfer.sinkFailureKind;
        return CURL_WRITEFUNC_ERROR;
    }
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer, which catches a stop while no body bytes arrive.
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

bool IsHttpAddress(std::string_view url) {
    const auto starts = [url](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return starts("https://") || starts("http://");
}

bool IsHttpsAddress(std::string_view url) {
    // The same case-insensitive test for https alone, used to choose which redirect protocols are
    // allowed.
    return url.size() > 8 &&
           std::equal(url.begin(), url.begin() + 8, "https://", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

void SetOptions(CURL* easy, const std::string& url, Transfer& transfer, const WebLimits& limits) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    static const std::string agent = UserAgent();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters when requests run on worker
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request that began over TLS never continues in the clear.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                     IsHttpsAddress(url) ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Ask for exactly the path we built, dot segments included.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    // The connect timeout is the same completion limit that RunTransfer applies to a silent
    // server.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.completion.count()));
    // Lets libcurl refuse a reply whose announced length is already over the cap; WriteBody still
    // counts bytes for replies that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    // Progress must be on, or the XFERINFO callback that checks for a stop is never called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CheckStop);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
}

// The extra request headers as libcurl takes them; freed with the request.
class HeaderList {
  public:
    explicit HeaderList(const std::vector<std::string>* headers) {
        // A null pointer gives an empty list, and Perform then sets no header option.
        if (headers == nullptr) return;
        for (const std::string& header : *headers) {
            // A line break would start a header of its own.
            if (header.find_first_of("\r\n") != std::string::npos) continue;
            // If an append fails, the list built so far is kept and only that header is dropped.
            if (curl_slist* longer = curl_slist_append(list_, header.c_str())) list_ = longer;
        }
    }
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    curl_slist* get() const { return list_; }

  private:
    curl_slist* list_ = nullptr;
};

// How the run of a transfer ended.
struct TransferEnd {
    CURLcode outcome = CURLE_OK;
    bool done = false;      // libcurl finished the transfer; `outcome` says how
    bool timedOut = false;  // a deadline passed first
};

// Drives the attached request until libcurl finishes it, a stop is requested or a deadline
// passes: `limits.completion` without a byte arriving (from the start until the first one),
// `limits.total` in all.
TransferEnd RunTransfer(const CurlRequest& context, const Transfer& transfer,
                        const WebLimits& limits) {
    TransferEnd end;
    // Wakes the wait below the moment a stop is requested.
    std::stop_callback wake(transfer.stop, [&context] { curl_multi_wakeup(context.multi); });
    const auto start = Clock::now();
    while (true) {
        int running = 0;
        if (curl_multi_perform(context.multi, &running) != CURLM_OK) {
            // A multi-handle failure is reported as a finished transfer with CURLE_FAILED_INIT,
            // which JudgeTransfer turns into a network error.
            end.outcome = CURLE_FAILED_INIT;
            end.done = true;
            return end;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(context.multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                end.outcome = message->data.result;
                end.done = true;
            }
        }
        // A stop returns at once; JudgeTransfer tests the stop before anything else.
        if (end.done || transfer.stop.stop_requested()) {
            return end;
        }
        const auto now = Clock::now();
        // With completion 10 s and total 60 s, the deadline is start+10 s until the first byte,
        // then the last activity+10 s, but never later than start+60 s.
        const auto deadline =
            std::min((transfer.started ? transfer.lastActivity : start) + limits.completion,
                     start + limits.total);
        if (now >= deadline) {
            end.timedOut = true;
            return end;
        }
        // Waits at most 100 ms so the deadline is rechecked often. The +1 keeps a wait under a
        // millisecond from rounding to 0 and spinning.
        const auto wait = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(100));
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1;
        curl_multi_poll(context.multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
}

// The reply's status, the server's Retry-After and the bytes taken.
void ReadReply(CURL* easy, const Transfer& transfer, WebResult& result) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t retryAfter = 0;
    // The field is set only when the query succeeds, and otherwise keeps its default.
    if (curl_easy_getinfo(easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK) {
        result.retryAfterSeconds = static_cast<std::int64_t>(retryAfter);
    }
    // Counts only the bytes the sink took, including those of a transfer that later failed.
    result.bytes = transfer.received;
}

// Where a request went, as "host:port", from the address it last asked.
std::string RequestedServer(CURL* easy) {
    char* address = nullptr;
    // The effective URL is the last address asked, after any redirects.
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    if (address == nullptr || !parts ||
        curl_url_set(parts.get(), CURLUPART_URL, address, 0) != CURLUE_OK) {
        return {};
    }
    const auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        if (curl_url_get(parts.get(), which, &text, flags) != CURLUE_OK) return std::string();
        std::string copy(text);
        curl_free(text);
        return copy;
    };
    // CURLU_DEFAULT_PORT fills in the scheme's port when the address has none, so an https address
    // with no port gives "host:443".
    return part(CURLUPART_HOST, 0) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// The transport's failure in words, naming the server: never libcurl's own English text,
// which a user cannot act on.
std::string TransportFailureText(CURL* easy, CURLcode outcome) {
    const std::string server = RequestedServer(easy);
    const std::string where = server.empty() ? std::string() : " (" + server + ")";
    switch (outcome) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "找不到服务器" + where + ",请检查网络和地址";
        case CURLE_COULDNT_CONNECT:
            return "无法连接服务器" + where;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "无法建立安全连接" + where;
        case CURLE_TOO_MANY_REDIRECTS:
            return "服务器重定向次数过多" + where;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return "连接中断" + where;
        default:
            // Unlisted codes show their number, so different failures can still be told apart.
            return "网络错误 " + std::to_string(static_cast<int>(outcome)) + where;
    }
}

// What failed, if anything: a stop, a deadline, the size cap, the status and the sink come
// before libcurl's own error, which they cause.
void JudgeTransfer(CURL* easy, const TransferEnd& end, const Transfer& transfer,
                   WebResult& result) {
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    const CURLcode outcome = end.outcome;
    // Order matters: a stop, deadline, cap or sink refusal makes libcurl report its own error,
    // such as a write error, which must not be shown in its place.
    if (transfer.stop.stop_requested()) {
        result.error = WebError::kStopped;
    } else if (end.timedOut || outcome == CURLE_OPERATION_TIMEDOUT) {
        result.error = WebError::kTimeout;
    } else if (transfer.tooBig || outcome == CURLE_FILESIZE_EXCEEDED) {
        result.error = WebError::kTooBig;
    } else if (transfer.badStatus ||
               (end.done && outcome == CURLE_OK && transfer.needSuccessStatus &&
                !IsSuccessStatus(result.status))) {
        result.error = WebError::kHttpStatus;
    } else if (transfer.sinkFailed == SinkFailure::kFile) {
        result.error = WebError::kFile;
    } else if (transfer.sinkFailed == SinkFailure::kMemory) {
        result.error = WebError::kNetwork;
        result.detail = "内存不足,无法接收服务器的回复";
    } else if ((outcome == CURLE_URL_MALFORMAT || outcome == CURLE_UNSUPPORTED_PROTOCOL) &&
               redirects == 0) {
        result.error = WebError::kBadAddress;
    } else if (outcome != CURLE_OK) {
        result.error = WebError::kNetwork;
        result.detail = TransportFailureText(easy, outcome);
    }
}

// Runs one GET to its end, its stop or its deadline; the body goes to transfer.sink.
WebResult Perform(const std::string& url, Transfer& transfer, const WebLimits& limits) {
    WebResult result;
    // Anything but http or https is refused before libcurl is touched.
    if (!IsHttpAddress(url)) {
        result.error = WebError::kBadAddress;
        return result;
    }
    CurlRequest context;
    if (!context.Valid()) {
        result.error = WebError::kNetwork;
        result.detail = "网络组件无法启动";
        return result;
    }
    // WriteBody reads the status through this handle.
    transfer.easy = context.easy;
    SetOptions(context.easy, url, transfer, limits);
    const HeaderList headers(transfer.headers);
    if (headers.get() != nullptr) curl_easy_setopt(context.easy, CURLOPT_HTTPHEADER, headers.get());
    if (!context.Attach()) {
        result.error = WebError::kNetwork;
        result.detail = "网络组件无法启动";
        return result;
    }
    const TransferEnd end = RunTransfer(context, transfer, limits);
    // The reply is read before judging, because JudgeTransfer's status test uses result.status.
    ReadReply(context.easy, transfer, result);
    JudgeTransfer(context.easy, end, transfer, result);
    return result;
}

}  // namespace

std::string UserAgent() { return std::string("CineShelf/") + kCineShelfVersion; }

std::string DescribeWebError(const WebResult& result) {
    const auto withDetail = [&result](std::string text) {
        if (!result.detail.empty()) {
            // The detail is masked, so a key or token inside a path or message is not shown.
            text += ": " + MaskSecrets(result.detail);
        }
        return text;
    };
    switch (result.error) {
        case WebError::kNone:
            return {};
        case WebError::kStopped:
            return "请求已取消";
        case WebError::kTimeout:
            return "服务器没有及时响应";
        case WebError::kTooBig:
            return "服务器的回复超过了大小上限";
        case WebError::kNetwork:
            // The transport's failure is already said in words and names the server.
            return result.detail.empty() ? std::string("无法连接服务器")
                                         : MaskSecrets(result.detail);
        case WebError::kHttpStatus:
            return "服务器返回了 HTTP " + std::to_string(result.status);
        case WebError::kFile:
            return withDetail("无法写入文件");
        case WebError::kBadAddress:
            return "请求地址无效";
    }
    // Reached only for a value outside the enum.
    return "未知错误";
}

// The body is handed over only on success; a failed or stopped request returns no body even if
// bytes arrived.
WebResult FetchPage(const std::string& url, std::stop_token stop, const WebLimits& limits,
                    const std::vector<std::string>& headers) {
    std::string body;
    Transfer transfer;
    transfer.stop = std::move(stop);
    transfer.headers = &headers;
    transfer.cap = limits.maxPageBytes;
    // This sink always accepts. A bad_alloc from append is caught in WriteBody and reported as the
    // memory failure.
    transfer.sink = [&body](const char* data, std::size_t size) {
        body.append(data, size);
        return true;
    };
    auto result = Perform(url, transfer, limits);
    if (result.ok()) {
        result.body = std::move(body);
    }
    return result;
}

std::string GetWebPage(const std::string& url, std::stop_token stop, const WebLimits& limits) {
    const auto result = FetchPage(url, std::move(stop), limits);
    // Invalid UTF-8 is repaired rather than refused; any failure gives an empty string.
    return result.ok() ? ValidUtf8(result.body) : std::string();
}

WebResult DownloadToFile(const std::string& url, const std::filesystem::path& output,
                         const ProgressProc& progress, std::stop_token stop,
                         const WebLimits& limits) {
    std::error_code ignored;
    WebResult result;
    const auto temporary = TemporarySibling(output);
    // O_EXCL makes the open fail when the temporary path already exists, instead of writing into
    // that file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        result.error = WebError::kFile;
        result.detail = output.string() + " (" + std::strerror(errno) + ")";
        // As with every failure below, the output path is removed too, so a failed download leaves
        // nothing there.
        std::filesystem::remove(output, ignored);
        return result;
    }

    int writeErrno = 0;
    Transfer transfer;
    transfer.stop = std::move(stop);
    transfer.cap = limits.maxDownloadBytes;
    transfer.needSuccessStatus = true;
    transfer.progress = &progress;
    transfer.sinkFailureKind = SinkFailure::kFile;
    transfer.sink = [fd, &writeErrno](const char* data, std::size_t size) {
        if (!WriteAll(fd, data, size)) {
            // errno of the failed write is kept for the detail text written after the transfer.
            writeErrno = errno;
            return false;
        }
        return true;
    };
    result = Perform(url, transfer, limits);

    // A close failure can report a delayed write error; it fails only a download that otherwise
    // succeeded.
    if (::close(fd) != 0 && result.ok()) {
        result.error = WebError::kFile;
        writeErrno = errno;
    }
    // Renamed only after the close, so the output never names a partly written file.
    if (result.ok() && std::rename(temporary.c_str(), output.c_str()) != 0) {
        result.error = WebError::kFile;
        writeErrno = errno;
    }
    if (!result.ok()) {
        // Only file errors get the output path and errno text; other failures keep their own
        // detail.
        if (result.error == WebError::kFile) {
            result.detail = output.string() + " (" + std::strerror(writeErrno) + ")";
        }
        ::unlink(temporary.c_str());
        std::filesystem::remove(output, ignored);
    }
    return result;
}

bool DownLoadFile(const std::string& url, const std::filesystem::path& output,
                  const ProgressProc& progress, std::stop_token stop, const WebLimits& limits) {
    return DownloadToFile(url, output, progress, std::move(stop), limits).ok();
}

std::string UrlEncode(std::string_view bytes) {
    // Letters, digits and the listed marks stay, a space becomes '+', and every other byte becomes
    // %XX in upper-case hex: "a b/ü" gives "a+b%2F%C3%BC".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Three bytes per input byte is the worst case, so one reserve is enough.
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') ||
                          std::string_view("!$'()*-._@").find(c) != std::string_view::npos;
        if (kept) {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

namespace {

// Read-access tokens are JSON web tokens: base64url parts joined by dots, the first starting
// with "eyJ" (the encoding of '{"').
std::string MaskTokens(std::string_view text) {
    const auto tokenCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    std::string masked;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool startsToken =
            text.compare(i, 3, "eyJ") == 0 && (i == 0 || !tokenCharacter(text[i - 1]));
        if (!startsToken) {
            masked += text[i++];
            continue;
        }
        while (i < text.size() && tokenCharacter(text[i])) ++i;
        masked += "***";
    }
    return masked;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
    static constexpr std::string_view kName = "api_key=";
    std::string masked;
    std::size_t i = 0;
    while (i < text.size()) {
        // The name matches case-insensitively, and its original spelling is kept:
        // "?API_KEY=abc&x=1" gives "?API_KEY=***&x=1".
        const bool atName =
            text.size() - i >= kName.size() &&
            std::equal(
                kName.begin(), kName.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
        if (!atName) {
            masked += text[i++];
            continue;
        }
        masked.append(text.substr(i, kName.size()));
        i += kName.size();
        std::size_t end = i;
        // The value ends at a query or fragment delimiter, whitespace, a quote or an angle
        // bracket. An empty value still gets "***".
        while (end < text.size() &&
               std::string_view("&# \t\r\n\"'<>").find(text[end]) == std::string_view::npos) {
            ++end;
        }
        masked += "***";
        i = end;
    }
    // Token masking runs over the already masked text, so both kinds of secret are hidden.
    return MaskTokens(masked);
}

std::string ValidUtf8(std::string_view bytes) {
    // The JSON serialiser's replace mode does exactly this; parsing its output gives the text back.
    const std::string quoted = nlohmann::json(std::string(bytes))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Parsing the quoted text back undoes the escaping; the replaced sequences come back as
    // U+FFFD.
    return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace cineshelf
