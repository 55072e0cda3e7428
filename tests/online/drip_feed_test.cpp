// A server that keeps a request alive with a byte now and then, never silent for long enough
// to trip the completion limit: the total limit ends it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "online/get_web.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;

WebLimits DripLimits() {
    WebLimits limits;
    limits.completion = 1000ms;
    limits.total = 1500ms;
    return limits;
}

class DripFeedTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // 100 bytes, one every 100 ms: ten seconds in all, never 1 s silent.
        server.Route("/drip", test::Reply(std::string(100, ' ')).Pieces(1, 100ms));
    }
    test::LoopbackHttpServer server;
};

TEST_F(DripFeedTest, APageFetchEndsAtTheTotalLimit) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = FetchPage(server.Url("/drip"), {}, DripLimits());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.error, WebError::kTimeout) << DescribeWebError(result);
    EXPECT_EQ(result.body, "");
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 4s);
}

TEST_F(DripFeedTest, ADownloadEndsAtTheTotalLimitAndLeavesNoFile) {
    test::TempDir dir;
    const auto output = dir.path() / "poster.jpg";
    const auto result = DownloadToFile(server.Url("/drip"), output, {}, {}, DripLimits());
    EXPECT_EQ(result.error, WebError::kTimeout) << DescribeWebError(result);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace cineshelf
