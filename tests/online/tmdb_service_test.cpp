// Requests to the movie database as the service sees them: the key or token, the language, a
// busy service, the spacing of requests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

#include "library/settings.h"
#include "online/get_web.h"
#include "online/tmdb.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

// A read-access token: three base64url parts, the first an encoded JSON header.
const std::string kToken = "eyJhbGciOiJIUzI1NiJ9.eyJhdWQiOiJjaW5lc2hlbGYifQ.c2lnbmF0dXJl";

class TmdbServiceTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
        server.Route("/3/search/movie", test::Reply(R"({"results":[]})"));
        server.Route("/3/movie/550", test::Reply(R"({"id":550,"title":"Fight Club"})"));
    }

    WebResult Send(const TmdbRequest& request, const BusyNotice& busy = {},
                   std::stop_token stop = {}) {
        return FetchFromService(request, stop, WebLimits{}, busy);
    }

    test::TempHome home;
    test::LoopbackHttpServer server;
};

TEST_F(TmdbServiceTest, AKeyGoesInTheQueryAndATokenInAHeader) {
    struct Case {
        const char* name;
        std::string key;
        bool token;
    };
    const Case cases[] = {{"key", "0123456789abcdef0123456789abcdef", false},
                          {"token", kToken, true},
                          {"token with blanks around it", "  " + kToken + " ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSetting(ini::kNetwork, ini::kTmdbApiKey, c.key);
        const TmdbSettings settings = LoadTmdbSettings();
        EXPECT_EQ(IsReadAccessToken(settings.apiKey), c.token);
        const std::size_t before = server.Requests().size();
        ASSERT_EQ(Send(SearchRequest("Heat", settings)).status, 200);
        ASSERT_EQ(Send(DetailRequest("550", settings)).status, 200);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        for (std::size_t i = before; i < requests.size(); ++i) {
            const auto& request = requests[i];
            const auto authorization = request.headers.find("authorization");
            if (c.token) {
                ASSERT_NE(authorization, request.headers.end()) << request.target;
                EXPECT_EQ(authorization->second, "Bearer " + kToken);
                EXPECT_EQ(request.query.find("api_key"), std::string::npos) << request.query;
                EXPECT_EQ(request.query.find("eyJ"), std::string::npos) << request.query;
            } else {
                EXPECT_EQ(authorization, request.headers.end());
                EXPECT_EQ(request.query.rfind("api_key=" + c.key + "&", 0), 0u) << request.query;
            }
        }
    }
}

TEST(TmdbTokenTest, TellsTokensFromKeys) {
    EXPECT_TRUE(IsReadAccessToken(kToken));
    EXPECT_FALSE(IsReadAccessToken("3f0a9d2e71c84b56a0e9d3c27f1b8e64"));
    EXPECT_FALSE(IsReadAccessToken("eyJonly.two"));
    EXPECT_FALSE(IsReadAccessToken("abc.def.ghi"));
    // A token never shows in a text meant for the user.
    EXPECT_EQ(MaskSecrets("refused " + kToken + ", try again"), "refused ***, try again");
    EXPECT_EQ(MaskSecrets("Authorization: Bearer " + kToken), "Authorization: Bearer ***");
}

TEST_F(TmdbServiceTest, TheLanguageSettingGoesIntoEveryRequest) {
    struct Case {
        const char* setting;
        const char* sent;
    };
    const Case cases[] = {{nullptr, "zh-CN"},
                          {"en-US", "en-US"},
                          {" ja-JP ", "ja-JP"},
                          {"de", "de"},
                          // Anything that is not a language tag is not sent.
                          {"en US&x=1", "zh-CN"},
                          {"", "zh-CN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "(none)" : c.setting);
        if (c.setting != nullptr) WriteSetting(ini::kNetwork, ini::kTmdbLanguage, c.setting);
        const TmdbSettings settings = LoadTmdbSettings();
        EXPECT_EQ(settings.language, c.sent);
        const std::size_t before = server.Requests().size();
        Send(SearchRequest("Heat", settings));
        Send(DetailRequest("550", settings));
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        const std::string language = std::string("language=") + c.sent;
        EXPECT_NE(requests[before].query.find("&" + language), std::string::npos)
            << requests[before].query;
        EXPECT_NE(requests[before + 1].query.find(language + "&append_to_response="),
                  std::string::npos)
            << requests[before + 1].query;
    }
}

TEST_F(TmdbServiceTest, TheDetailRequestAsksForCreditsAndTranslationsOnce) {
    const auto request = DetailRequest("550", LoadTmdbSettings());
    EXPECT_TRUE(
        request.url.ends_with("&append_to_response=credits,translations,alternative_titles"));
    EXPECT_EQ(request.url.find("append_to_response"), request.url.rfind("append_to_response"));
}

TEST_F(TmdbServiceTest, ABusyServiceIsAskedAgainAfterItsRetryAfter) {
    std::atomic<int> calls{0};
    server.Route("/3/movie/550", [&calls](const test::HttpRequest&) {
        if (calls++ == 0) {
            return test::Reply(R"({"status_code":25})", 429).Header("Retry-After", "1");
        }
        return test::Reply(R"({"id":550})");
    });
    std::vector<int> waits;
    const auto started = std::chrono::steady_clock::now();
    const WebResult result = Send(DetailRequest("550", LoadTmdbSettings()),
                                  [&](int seconds) { waits.push_back(seconds); });
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, R"({"id":550})");
    EXPECT_EQ(waits, std::vector<int>{1});
    EXPECT_EQ(calls.load(), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1))
        << "the second request waited as the service asked";
}

TEST_F(TmdbServiceTest, AServiceThatStaysBusyIsAskedTwiceMoreThenSaidInWords) {
    server.Route("/3/movie/550",
                 test::Reply(R"({"status_code":25,"status_message":"Too many"})", 429));
    std::vector<int> waits;
    const WebResult result = Send(DetailRequest("550", LoadTmdbSettings()),
                                  [&](int seconds) { waits.push_back(seconds); });
    EXPECT_EQ(result.status, 429);
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(waits, (std::vector<int>{1, 1})) << "no Retry-After: a second";
    EXPECT_EQ(ReplyProblem(result), "影片数据库繁忙,请稍后再试");
    EXPECT_EQ(BusyRetryText(3), "服务器繁忙, 3秒后重试");
}

TEST_F(TmdbServiceTest, ALongRetryAfterIsCutToTenSecondsAndAStopEndsTheWait) {
    server.Route("/3/movie/550", test::Reply("{}", 429).Header("Retry-After", "3600"));
    std::stop_source stop;
    std::vector<int> waits;
    const auto started = std::chrono::steady_clock::now();
    const WebResult result = Send(
        DetailRequest("550", LoadTmdbSettings()),
        [&](int seconds) {
            waits.push_back(seconds);
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(waits, std::vector<int>{10});
    EXPECT_EQ(result.error, WebError::kStopped);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(TmdbServiceTest, RequestsAreSpacedApart) {
    const TmdbRequest request = SearchRequest("Heat", LoadTmdbSettings());
    constexpr int kRequests = 5;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(Send(request).status, 200);
    // A lower bound only: the first may start at once, each later one waits its turn.
    EXPECT_GE(std::chrono::steady_clock::now() - started, (kRequests - 1) * kServiceRequestSpacing);
}

}  // namespace
}  // namespace cineshelf
