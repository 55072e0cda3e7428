/*
 * Exercises the web layer against a loopback HTTP server: first the text helpers (URL encoding,
 * masking of api_key values, UTF-8 repair), then page fetches through FetchPage and GetWebPage,
 * then downloads through DownloadToFile and DownLoadFile. FetchPage returns a result carrying
 * error, status, body and detail. GetWebPage returns only text, empty on any failure, with invalid
 * UTF-8 replaced. Each fixture starts its own server, and the server records every request it
 * receives, so tests can check what was sent as well as what came back. Stalling cases pass
 * shortened limits so that they end within a fraction of a second.
 */
#include "online/get_web.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>
#include <vector>

#include "cineshelf_version.h"
#include "support/case_names.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;
using test::LoopbackHttpServer;

// Short limits so that the stalling cases end quickly; the product keeps 10 s.
WebLimits ShortLimits() {
    // Only the completion limit is shortened; the size caps and the total limit keep their default
    // values.
    WebLimits limits;
    limits.completion = 300ms;
    return limits;
}

// Files left in a folder, temporary siblings included.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, which does not matter here because every caller
    // compares against an empty list or a single name.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// UrlEncode

struct EncodeCase {
    std::string input;
    std::string expected;
};

// Lets gtest name a failing table case by its quoted input, so control bytes and spaces stay
// visible in the output.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << test::Quoted(c.input); }

class UrlEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, EncodesBytes) { EXPECT_EQ(UrlEncode(GetParam().input), GetParam().expected); }

// The table shows form-style encoding: a space becomes '+', letters, digits, - _ . and !$'()*@
// pass through, and & = / ? % # + , : ; ~ and the quoting characters are escaped. Escapes are per
// byte in upper-case hex, so é (C3 A9) gives two escapes and each CJK character three. The
// control-byte case is built with an explicit length of 5, so its leading NUL is part of the
// input.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlEncodeTest,
    testing::Values(EncodeCase{"a b&c", "a+b%26c"}, EncodeCase{"A-Z_1.2", "A-Z_1.2"},
                    EncodeCase{"!$'()*-._@", "!$'()*-._@"},
                    EncodeCase{"&=/?%#+,:;~", "%26%3D%2F%3F%25%23%2B%2C%3A%3B%7E"},
                    EncodeCase{"\"<>[]\\^`{|}", "%22%3C%3E%5B%5D%5C%5E%60%7B%7C%7D"},
                    EncodeCase{"\xC3\xA9", "%C3%A9"},
                    EncodeCase{"阿甘正传", "%E9%98%BF%E7%94%98%E6%AD%A3%E4%BC%A0"},
                    EncodeCase{std::string("\x00\x01\x1F\x7F\xFF", 5), "%00%01%1F%7F%FF"},
                    EncodeCase{"", ""}, EncodeCase{"  ", "++"}));

// All 256 byte values go in at once. The worst case is one byte becoming %XX, three characters, so
// the output can be at most three times the input size.
TEST(UrlEncodeTest, NeverMoreThanThreeTimesTheInput) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const auto encoded = UrlEncode(all);
    EXPECT_LE(encoded.size(), all.size() * 3);
    for (const char c : encoded) {
        EXPECT_LT(static_cast<unsigned char>(c), 128) << "output is ASCII";
    }
}

// The key name matches in any letter case, and the masked value ends at '&' or a space. An empty
// value is still replaced with ***.
TEST(MaskSecretsTest, HidesEveryApiKeyValue) {
    EXPECT_EQ(MaskSecrets("https://h/3/movie/5?api_key=abc123&language=zh-CN"),
              "https://h/3/movie/5?api_key=***&language=zh-CN");
    EXPECT_EQ(MaskSecrets("a API_KEY=x b api_key=y"), "a API_KEY=*** b api_key=***");
    EXPECT_EQ(MaskSecrets("api_key="), "api_key=***");
    EXPECT_EQ(MaskSecrets("nothing secret"), "nothing secret");
}

// 0xFF alone is not valid UTF-8 and becomes U+FFFD (EF BF BD). The NUL case is built with length 3
// so the NUL is kept as data; it is valid UTF-8 and must pass through unchanged.
TEST(ValidUtf8Test, ReplacesInvalidSequencesOnly) {
    EXPECT_EQ(ValidUtf8("Amélie 阿甘"), "Amélie 阿甘");
    EXPECT_EQ(ValidUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ValidUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// ---------------------------------------------------------------------------------------------
// Page fetch

class FetchTest : public testing::Test {
  protected:
    LoopbackHttpServer server;

    // Asserting in SetUp ends the test before any request is made if the server could not bind a
    // port.
    void SetUp() override { ASSERT_TRUE(server.listening()); }
};

// Two requests reach the server: the FetchPage one with its query, then the GetWebPage one. The
// absence of conditional headers means the server can never answer 304 with an empty body.
TEST_F(FetchTest, ReturnsTheBodyAndSendsTheUserAgentWithoutCaching) {
    server.Route("/page", test::Reply(R"({"results":[]})"));
    const auto result = FetchPage(server.Url("/page?q=1"));
    ASSERT_TRUE(result.ok()) << DescribeWebError(result);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, R"({"results":[]})");
    EXPECT_EQ(GetWebPage(server.Url("/page")), R"({"results":[]})");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page?q=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "CineShelf/" + std::string(kCineShelfVersion));
    EXPECT_FALSE(requests[0].headers.contains("if-modified-since"));
    EXPECT_FALSE(requests[0].headers.contains("if-none-match"));
}

// The service's error replies are JSON bodies the readers see as replies without results.
class ErrorStatusTest : public FetchTest, public testing::WithParamInterface<int> {};

// For page fetches an error status is not a failure: ok() stays true and the JSON error body is
// handed over unchanged. Downloads treat the same statuses as kHttpStatus further down.
TEST_P(ErrorStatusTest, ErrorBodiesAreHandedOverAsReplies) {
    const std::string body = R"({"status_code":34,"status_message":"not found"})";
    server.Route("/err", test::Reply(body, GetParam()));
    const auto result = FetchPage(server.Url("/err"));
    ASSERT_TRUE(result.ok()) << DescribeWebError(result);
    EXPECT_EQ(result.status, GetParam());
    EXPECT_EQ(result.body, body);
    EXPECT_EQ(GetWebPage(server.Url("/err")), body);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ErrorStatusTest, testing::Values(401, 404, 500, 503));

// An empty body is a successful reply, not an error.
TEST_F(FetchTest, AnEmptyBodyGivesAnEmptyText) {
    server.Route("/empty", test::Reply(""));
    const auto result = FetchPage(server.Url("/empty"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(GetWebPage(server.Url("/empty")), "");
}

// NoLength sends no Content-Length, so the body is read until the server closes the connection.
TEST_F(FetchTest, ABodyWithoutLengthEndsWithTheConnection) {
    server.Route("/close", test::Reply("until the end").NoLength());
    EXPECT_EQ(GetWebPage(server.Url("/close")), "until the end");
}

// FetchPage keeps the raw bytes; only GetWebPage's text has the 0xFF replaced by U+FFFD.
TEST_F(FetchTest, InvalidUtf8InTheBodyIsReplaced) {
    server.Route("/bytes", test::Reply("{\"title\":\"a\xFF\"}"));
    EXPECT_EQ(FetchPage(server.Url("/bytes")).body, "{\"title\":\"a\xFF\"}");
    EXPECT_EQ(GetWebPage(server.Url("/bytes")), "{\"title\":\"a\xEF\xBF\xBD\"}");
}

// The loop route redirects to itself. The bound counts the two earlier requests (/old and /new),
// the first /loop request, and one more request per allowed redirect. The GetWebPage call comes
// after the count check, so its requests do not affect it.
TEST_F(FetchTest, FollowsRedirectsUpToALimit) {
    server.Route("/old", test::Reply("", 302).Header("Location", "/new"));
    server.Route("/new", test::Reply("moved here"));
    EXPECT_EQ(GetWebPage(server.Url("/old")), "moved here");

    server.Route("/loop", test::Reply("", 302).Header("Location", "/loop"));
    const auto looping = FetchPage(server.Url("/loop"));
    EXPECT_EQ(looping.error, WebError::kNetwork);
    EXPECT_LE(server.Requests().size(), 2u + 1u + static_cast<std::size_t>(kMaxRedirects));
    EXPECT_EQ(GetWebPage(server.Url("/loop")), "");
}

// The cap is inclusive: 1000 bytes pass and 1001 fail. The 5000-byte reply without a length also
// fails, so the cap applies to bytes actually received, not only to an announced length.
TEST_F(FetchTest, APageOverTheCapFails) {
    WebLimits limits;
    limits.maxPageBytes = 1000;
    server.Route("/fits", test::Reply(std::string(1000, 'x')));
    server.Route("/big", test::Reply(std::string(1001, 'x')));
    server.Route("/bigNoLength", test::Reply(std::string(5000, 'x')).NoLength());
    EXPECT_TRUE(FetchPage(server.Url("/fits"), {}, limits).ok());
    EXPECT_EQ(FetchPage(server.Url("/big"), {}, limits).error, WebError::kTooBig);
    EXPECT_EQ(FetchPage(server.Url("/bigNoLength"), {}, limits).error, WebError::kTooBig);
    EXPECT_EQ(GetWebPage(server.Url("/big"), {}, limits), "");
}

// The body is one byte over the default cap and has no length header, so it can only be caught
// while reading.
TEST_F(FetchTest, TheDefaultPageCapIsAFewMegabytes) {
    server.Route("/huge", test::Reply(std::string(kMaxPageBytes + 1, 'x')).NoLength());
    EXPECT_EQ(FetchPage(server.Url("/huge")).error, WebError::kTooBig);
}

// A server that answers nothing, or stops in the middle, fails at the completion limit.
struct StallCase {
    const char* name;
    test::HttpReply reply;
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StallTest : public FetchTest, public testing::WithParamInterface<StallCase> {};

// In every stall case the body is empty, so bytes received before the stall are discarded rather
// than returned.
TEST_P(StallTest, FailsAtTheCompletionLimit) {
    server.Route("/slow", GetParam().reply);
    const auto result = FetchPage(server.Url("/slow"), {}, ShortLimits());
    EXPECT_EQ(result.error, WebError::kTimeout) << DescribeWebError(result);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(GetWebPage(server.Url("/slow"), {}, ShortLimits()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StallTest,
    testing::Values(StallCase{"NoReply", test::Reply("late").DelayReply(test::kForever)},
                    StallCase{"HeadersOnly", test::Reply("late").StallAfter(0, test::kForever)},
                    StallCase{
                        "HalfABody",
                        test::Reply(std::string(2000, 'x')).StallAfter(1000, test::kForever)}),
    test::CaseName());

// Ten bytes 150 ms apart take about 1.5 s, which is longer than the 1 s limit. The test expects
// success, so the limit must count silence between bytes, not elapsed time.
TEST_F(FetchTest, ASlowButSteadyReplyIsNotCutOff) {
    // Longer in total than the limit, but never silent for that long.
    server.Route("/steady", test::Reply(std::string(10, 'x')).Pieces(1, 150ms));
    WebLimits limits;
    limits.completion = 1000ms;
    const auto result = FetchPage(server.Url("/steady"), {}, limits);
    EXPECT_TRUE(result.ok()) << DescribeWebError(result);
    EXPECT_EQ(result.body, std::string(10, 'x'));
}

// The stopper thread waits until the server holds the request, so the stop arrives while the fetch
// is waiting, not before it starts. The jthread joins when it leaves scope.
TEST_F(FetchTest, AStopEndsAWaitingFetchWithNothing) {
    server.Route("/slow", test::Reply("late").DelayReply(test::kForever));
    std::stop_source stop;
    std::jthread stopper([&] {
        server.WaitForRequests(1);
        stop.request_stop();
    });
    const auto result = FetchPage(server.Url("/slow"), stop.get_token());
    EXPECT_EQ(result.error, WebError::kStopped);
    EXPECT_EQ(result.body, "");
}

// Nothing listens on the closed port, so no HTTP status exists and status stays 0. The message
// names the host and the port that were tried.
TEST(FetchFailureTest, ADeadServerFailsCleanlyInWordsNamingTheServer) {
    const std::string port = std::to_string(test::ClosedLoopbackPort());
    const auto url = "http://127.0.0.1:" + port + "/x";
    const auto result = FetchPage(url, {}, ShortLimits());
    EXPECT_EQ(result.error, WebError::kNetwork);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(DescribeWebError(result), "无法连接服务器 (127.0.0.1:" + port + ")");
    EXPECT_EQ(GetWebPage(url), "");
}

// The URL gives no port, so the message shows the default port 80.
TEST(FetchFailureTest, AnUnknownHostIsSaidInWords) {
    // ".invalid" never resolves (RFC 2606).
    const auto result = FetchPage("http://cineshelf-test.invalid/x", {}, ShortLimits());
    EXPECT_EQ(result.error, WebError::kNetwork);
    EXPECT_EQ(DescribeWebError(result),
              "找不到服务器 (cineshelf-test.invalid:80),请检查网络和地址");
}

// The cases cover an empty URL, non-HTTP schemes, text with no scheme, and http with no host. Each
// gives kBadAddress, and GetWebPage gives empty text.
TEST(FetchFailureTest, AddressesThatAreNotHttpAreRefused) {
    for (const std::string url :
         {"", "file:///etc/passwd", "ftp://127.0.0.1/", "not a url", "http://"}) {
        const auto result = FetchPage(url);
        EXPECT_EQ(result.error, WebError::kBadAddress) << url;
        EXPECT_EQ(GetWebPage(url), "") << url;
    }
}

// Both the raw detail and the description built from it are checked, since either could carry the
// transport's message with the query inside it.
TEST(FetchFailureTest, ErrorTextsNeverShowTheKey) {
    // A name that cannot resolve: the transport's message must not carry the query.
    const auto result =
        FetchPage("http://name.invalid/3/movie/1?api_key=SECRETKEY123&x=1", {}, ShortLimits());
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.detail.find("SECRETKEY123"), std::string::npos) << result.detail;
    EXPECT_EQ(DescribeWebError(result).find("SECRETKEY123"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Download

class DownloadTest : public FetchTest {
  protected:
    test::TempDir folder;
    // Every download test writes to this one path inside a fresh temporary folder, so leftover
    // files are easy to detect.
    std::filesystem::path output = folder.path() / "temp.jpg";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    // Appends each (received, total) callback, so tests can check the sequence after the download
    // ends.
    ProgressProc record = [this](std::uint64_t received, std::uint64_t total) {
        progress.emplace_back(received, total);
    };

    // Since 7 is odd, i*7+3 runs through all 256 byte values over any 256 positions, NUL included.
    // Any truncation at a NUL or text-mode translation would therefore change the file.
    static std::string Poster(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + 3);
        }
        return bytes;
    }
};

// 200000 bytes in 50000-byte pieces give at least two progress calls. Each call's total is the
// announced length, received strictly rises and ends at the full size, and only temp.jpg remains,
// so no temporary sibling is left behind.
TEST_F(DownloadTest, WritesTheWholeBodyAndReportsProgress) {
    const auto poster = Poster(200000);
    server.Route("/p.jpg", test::Reply(poster).Type("image/jpeg").Pieces(50000, 5ms));
    const auto result = DownloadToFile(server.Url("/p.jpg"), output, record);
    ASSERT_TRUE(result.ok()) << DescribeWebError(result);
    EXPECT_EQ(result.bytes, poster.size());
    EXPECT_EQ(test::ReadFile(output), poster);
    EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"temp.jpg"});

    ASSERT_GE(progress.size(), 2u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, poster.size());
        if (i > 0) {
            EXPECT_GT(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_EQ(progress.back().first, poster.size());
}

// Without a Content-Length the total passed to progress is 0, while received still climbs to the
// full 3000.
TEST_F(DownloadTest, WithoutAnnouncedLengthTheTotalIsZero) {
    server.Route("/p.jpg", test::Reply(Poster(3000)).NoLength());
    ASSERT_TRUE(DownLoadFile(server.Url("/p.jpg"), output, record));
    EXPECT_EQ(test::ReadFile(output), Poster(3000));
    ASSERT_FALSE(progress.empty());
    for (const auto& [received, total] : progress) {
        EXPECT_EQ(total, 0u);
    }
    EXPECT_EQ(progress.back().first, 3000u);
}

// The 301 is followed, and the older file's content is replaced, not appended to.
TEST_F(DownloadTest, FollowsARedirectAndReplacesAnOlderFile) {
    test::WriteFile(output, "old poster");
    server.Route("/old.jpg", test::Reply("", 301).Header("Location", "/new.jpg"));
    server.Route("/new.jpg", test::Reply("new poster"));
    ASSERT_TRUE(DownLoadFile(server.Url("/old.jpg"), output, {}));
    EXPECT_EQ(test::ReadFile(output), "new poster");
}

// A failed download leaves nothing at the output path: no partial body, no temporary file and
// not the poster of an earlier download either.
struct FailedDownloadCase {
    const char* name;
    test::HttpReply (*reply)();  // made in the test: some bodies are 20 MB
    WebError error;
    // Defaults to the product completion limit; only the stalling cases shorten it to 300 ms.
    std::chrono::milliseconds limit = kCompletionLimit;
};

void PrintTo(const FailedDownloadCase& c, std::ostream* os) { *os << c.name; }

class FailedDownloadTest : public DownloadTest,
                           public testing::WithParamInterface<FailedDownloadCase> {};

TEST_P(FailedDownloadTest, LeavesNoFile) {
    // Pre-filling the output proves that a failure also removes an earlier file, and the empty
    // folder proves no temporary file remains.
    test::WriteFile(output, "earlier poster");
    server.Route("/p.jpg", GetParam().reply());
    WebLimits limits;
    limits.completion = GetParam().limit;
    const auto result = DownloadToFile(server.Url("/p.jpg"), output, record, {}, limits);
    EXPECT_EQ(result.error, GetParam().error) << DescribeWebError(result);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(FilesIn(folder.path()).empty());
}

// A 404 with an HTML body fails here even though page fetches would accept it. The size cases use
// kMaxDownloadBytes + 1, both with and without a length header.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedDownloadTest,
    testing::Values(
        FailedDownloadCase{"NotFound", [] { return test::Reply("<html>not found</html>", 404); },
                           WebError::kHttpStatus},
        FailedDownloadCase{"ServerError", [] { return test::Reply("oops", 500); },
                           WebError::kHttpStatus},
        FailedDownloadCase{"EmptyNotFound", [] { return test::Reply("", 404); },
                           WebError::kHttpStatus},
        FailedDownloadCase{
            "Stalled",
            [] { return test::Reply(std::string(4000, 'x')).StallAfter(2000, test::kForever); },
            WebError::kTimeout, 300ms},
        FailedDownloadCase{"NoReply", [] { return test::Reply("x").DelayReply(test::kForever); },
                           WebError::kTimeout, 300ms},
        FailedDownloadCase{"TooBigAnnounced",
                           [] { return test::Reply(std::string(kMaxDownloadBytes + 1, 'x')); },
                           WebError::kTooBig},
        FailedDownloadCase{
            "TooBigUnannounced",
            [] { return test::Reply(std::string(kMaxDownloadBytes + 1, 'x')).NoLength(); },
            WebError::kTooBig}),
    test::CaseName());

// The reply stalls after 2000 of 4000 bytes, so the first progress call sees at most 2000
// received. That callback requests the stop, and both the partial body and the earlier poster must
// be gone afterwards.
TEST_F(DownloadTest, AStoppedDownloadDeletesItsFile) {
    test::WriteFile(output, "earlier poster");
    server.Route("/p.jpg", test::Reply(std::string(4000, 'x')).StallAfter(2000, test::kForever));
    std::stop_source stop;
    bool reported = false;
    const ProgressProc stopAfterFirstChunk = [&](std::uint64_t received, std::uint64_t total) {
        reported = true;
        EXPECT_EQ(total, 4000u);
        EXPECT_LE(received, 2000u);
        // By now part of the body is in the temporary file.
        stop.request_stop();
    };
    const auto result =
        DownloadToFile(server.Url("/p.jpg"), output, stopAfterFirstChunk, stop.get_token());
    EXPECT_TRUE(reported);
    EXPECT_EQ(result.error, WebError::kStopped);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(FilesIn(folder.path()).empty());
}

// The folder "missing" does not exist, and the server log stays empty, so the output file is
// opened before any request is sent.
TEST_F(DownloadTest, AnUnwritableFolderFailsWithoutARequest) {
    server.Route("/p.jpg", test::Reply("poster"));
    const auto result =
        DownloadToFile(server.Url("/p.jpg"), folder.path() / "missing" / "t.jpg", {});
    EXPECT_EQ(result.error, WebError::kFile);
    EXPECT_TRUE(server.Requests().empty());
}

// A connection failure gives false with no progress callbacks, and it still removes the earlier
// poster.
TEST_F(DownloadTest, ADeadServerLeavesNoFile) {
    test::WriteFile(output, "earlier poster");
    const auto url = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/p.jpg";
    EXPECT_FALSE(DownLoadFile(url, output, record, {}, ShortLimits()));
    EXPECT_TRUE(FilesIn(folder.path()).empty());
    EXPECT_TRUE(progress.empty());
}

}  // namespace
}  // namespace cineshelf
