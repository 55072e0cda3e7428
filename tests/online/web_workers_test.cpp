#include "online/web_workers.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "library/settings.h"
#include "online/recording_target.h"
#include "online/tmdb.h"
#include "support/loopback_http_server.h"
#include "support/poll_until.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using namespace std::chrono_literals;
using test::Delivered;
using test::Delivery;

// A window (the recording target), its two workers and a loopback server that stands in for
// the movie database and its image host.
class WebWorkersTest : public testing::Test {
  protected:
    test::TempHome home;
    test::LoopbackHttpServer server;
    test::RecordingTarget target;
    std::filesystem::path poster = home.path() / "Data" / "temp" / "temp.jpg";

    void SetUp() override {
        ASSERT_TRUE(server.listening());
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
        WriteSetting(ini::kNetwork, ini::kTmdbImageHost, server.base());
        std::filesystem::create_directories(poster.parent_path());
        // A search for "slow" and the details of film "slow" never come; the others at once.
        server.Route("/3/search/movie", [](const test::HttpRequest& request) {
            if (request.query.find("query=slow") != std::string::npos) return Slow();
            return test::Reply(R"({"results":[{"id":1,"title":"fast reply"}]})");
        });
        for (const char* id : {"/3/movie/949", "/3/movie/550", "/3/movie/fast"}) {
            server.Route(id, test::Reply(R"({"id":1,"title":"fast reply"})"));
        }
        server.Route("/3/movie/slow", Slow());
        server.Route("/t/p/w500/stalls.jpg", test::Reply(std::string(4000, 'x'))
                                                 .Type("image/jpeg")
                                                 .StallAfter(2000, test::kForever));
        server.Route("/t/p/w500/ok.jpg", test::Reply("JPEG bytes").Type("image/jpeg"));
    }

    static test::HttpReply Slow() { return test::Reply("{}").DelayReply(test::kForever); }

    // Asks `query` of the loopback service, or of the one at `base`.
    void Fetch(WebWorkers& workers, std::string tag, PageQuery query, std::string base = {}) {
        TmdbSettings settings = LoadTmdbSettings();
        if (!base.empty()) settings.apiBase = std::move(base);
        workers.StartWebPageThread(target, std::move(tag), std::move(settings), std::move(query));
    }

    // Files below the temporary poster folder, temporary siblings included.
    std::size_t FilesInPosterFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(poster.parent_path()), {}));
    }
};

// Waits until the workers are through by themselves; false past the poll limit.
bool WaitIdle(const WebWorkers& workers) {
    return test::PollUntil([&] { return workers.Idle(); });
}

// Runs `start` and says how long it took.
template <typename F>
std::chrono::milliseconds Timed(F&& start) {
    const auto begin = std::chrono::steady_clock::now();
    start();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begin);
}

TEST_F(WebWorkersTest, ThePageChoosesSearchHitsOrFilmDetails) {
    WebWorkers workers;
    Fetch(workers, "Heat", PageQuery::Search("Heat"));
    ASSERT_TRUE(target.WaitFor(1));
    Fetch(workers, "949", PageQuery::Details("949"));
    ASSERT_TRUE(target.WaitFor(2));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kSearchHits, "fast reply", "Heat"},
                                     {Delivered::kFilmDetails, "fast reply", "949"}}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/3/search/movie");
    EXPECT_EQ(requests[1].path, "/3/movie/949");
}

TEST_F(WebWorkersTest, AFetchWithoutAUsableReplyReportsWhy) {
    server.Route("/3/movie/empty", test::Reply(""));
    server.Route("/3/movie/garbage", test::Reply("<html>gateway timeout</html>"));
    server.Route("/3/movie/stalls", test::Reply("x").DelayReply(test::kForever));
    server.Route("/3/movie/missing", test::Reply(R"({"status_code":34})", 404));
    const std::string dead = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
    struct Case {
        std::string id;
        std::string base;  // the loopback service when empty
        WebError error;
        long status;
        std::string why;
    };
    const Case cases[] = {
        {"empty", "", WebError::kNone, 200, ""},
        {"missing", "", WebError::kNone, 404, ""},
        {"stalls", "", WebError::kTimeout, 0, "服务器没有及时响应"},
        {"x", dead, WebError::kNetwork, 0, "无法连接服务器"},
        {"x", "not an address", WebError::kBadAddress, 0, "请求地址无效"},
        {"garbage", "", WebError::kNone, 200, ""},
    };
    WebLimits limits;
    limits.completion = 300ms;
    WebWorkers workers(limits);
    for (const auto& [id, base, error, status, why] : cases) {
        const std::string url = (base.empty() ? server.base() : base) + " " + id;
        const auto before = target.Deliveries().size();
        const auto took = Timed([&] {
            Fetch(workers, "tag", PageQuery::Details(id), base);
            ASSERT_TRUE(target.WaitFor(before + 1)) << url;
        });
        EXPECT_LT(took, 5s) << "within the request's time limit: " << url;
        const auto delivery = target.Deliveries().back();
        EXPECT_EQ(delivery.message, Delivered::kPageFailed) << url;
        EXPECT_EQ(delivery.tag, "tag");
        EXPECT_TRUE(delivery.text.starts_with("detail " + why)) << delivery.text;
        const auto result = target.Failures().back();
        EXPECT_EQ(result.error, error) << url;
        EXPECT_EQ(result.status, status) << url;
    }
    EXPECT_EQ(target.Failures()[1].body, R"({"status_code":34})") << "the error reply comes along";
    EXPECT_EQ(ReplyProblem(target.Failures()[0]), "影片数据库的回复无法读取");
    EXPECT_EQ(ReplyProblem(target.Failures()[5]), "影片数据库的回复无法读取");
    workers.Stop();
    EXPECT_EQ(target.Deliveries().size(), std::size(cases)) << "one report each, nothing more";
}

TEST_F(WebWorkersTest, AFailedDownloadReportsWhyAndLeavesNoFile) {
    server.Route("/t/p/w500/gone.jpg", test::Reply("not found", 404));
    test::WriteFile(poster, "older poster");
    WebWorkers workers;
    workers.StartDownLoadThread(target, "550", "/gone.jpg", {}, poster);
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kPosterFailed, "服务器返回了 HTTP 404", "550"}}));
    EXPECT_FALSE(std::filesystem::exists(poster));
    EXPECT_EQ(FilesInPosterFolder(), 0u);
}

TEST_F(WebWorkersTest, ANewFetchStopsTheRunningOneWhichSendsNothing) {
    WebWorkers workers;  // the product's 10 s limit
    Fetch(workers, "first", PageQuery::Search("slow"));
    ASSERT_TRUE(server.WaitForRequests(1));
    // The first worker is waiting for its reply; the second start ends that wait at once.
    const auto took = Timed([&] { Fetch(workers, "second", PageQuery::Search("fast")); });
    EXPECT_LT(took, 5s);
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kSearchHits, "fast reply", "second"}}));
}

TEST_F(WebWorkersTest, ANewFetchStopsARunningDownloadWhichDeletesItsFile) {
    WebWorkers workers;
    std::atomic<bool> bytesArrived{false};
    workers.StartDownLoadThread(
        target, "550", "/stalls.jpg", [&](std::uint64_t, std::uint64_t) { bytesArrived = true; },
        poster);
    ASSERT_TRUE(server.WaitForRequests(1));
    ASSERT_TRUE(test::PollUntil([&] { return bytesArrived.load(); }));
    Fetch(workers, "550", PageQuery::Details("550"));
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kFilmDetails, "fast reply", "550"}}));
    EXPECT_FALSE(std::filesystem::exists(poster));
    EXPECT_EQ(FilesInPosterFolder(), 0u);
}

TEST_F(WebWorkersTest, ANewDownloadStopsTheRunningOne) {
    WebWorkers workers;
    const auto other = poster.parent_path() / "other.jpg";
    workers.StartDownLoadThread(target, "1", "/stalls.jpg", {}, other);
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto took =
        Timed([&] { workers.StartDownLoadThread(target, "2", "/ok.jpg", {}, poster); });
    EXPECT_LT(took, 5s);
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kPosterDownloaded, "2", ""}}));
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(test::ReadFile(poster), "JPEG bytes");
    EXPECT_EQ(FilesInPosterFolder(), 1u);
}

TEST_F(WebWorkersTest, ADownloadReportsProgressThenCompletion) {
    const std::string bytes(30000, 'p');
    server.Route("/t/p/w500/big.jpg", test::Reply(bytes).Pieces(10000, 5ms));
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    WebWorkers workers;
    workers.StartDownLoadThread(
        target, "550", "/big.jpg",
        [&](std::uint64_t received, std::uint64_t total) {
            std::lock_guard lock(mutex);
            progress.emplace_back(received, total);
        },
        poster);
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries(),
              (std::vector<Delivery>{{Delivered::kPosterDownloaded, "550", ""}}));
    EXPECT_EQ(test::ReadFile(poster), bytes);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t{30000}, std::uint64_t{30000}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/t/p/w500/big.jpg");
}

TEST_F(WebWorkersTest, APosterPathThatIsNotAPlainPathIsNeverRequested) {
    test::WriteFile(poster, "older poster");
    WebWorkers workers;
    const std::vector<std::string> paths = {
        "null", "", "/../../etc/passwd", "/a b.jpg", "/x.jpg?api_key=1", "@evil.example/x.jpg"};
    for (const auto& path : paths) {
        workers.StartDownLoadThread(target, path, path, {}, poster);
        ASSERT_TRUE(WaitIdle(workers)) << path;
    }
    workers.Stop();
    EXPECT_TRUE(server.Requests().empty());
    std::vector<Delivery> expected;
    for (const auto& path : paths) {
        expected.push_back({Delivered::kPosterFailed, "请求地址无效", path});
    }
    EXPECT_EQ(target.Deliveries(), expected) << "each ends in a failure, none waits for ever";
    EXPECT_FALSE(std::filesystem::exists(poster));
}

TEST_F(WebWorkersTest, NothingIsSentToATargetThatIsGone) {
    target.exists = false;
    WebWorkers workers;
    Fetch(workers, "Heat", PageQuery::Search("Heat"));
    ASSERT_TRUE(WaitIdle(workers));
    workers.StartDownLoadThread(target, "550", "/ok.jpg", {}, poster);
    ASSERT_TRUE(WaitIdle(workers));
    EXPECT_EQ(target.existsAsked, 2);  // both had a result to give
    EXPECT_EQ(test::ReadFile(poster), "JPEG bytes");
    workers.Stop();
    EXPECT_TRUE(target.Deliveries().empty());
}

TEST_F(WebWorkersTest, StopEndsStalledWorkersAtOnce) {
    WebWorkers workers;
    // A new fetch would stop the download, so the fetch goes first.
    Fetch(workers, "Heat", PageQuery::Search("slow"));
    workers.StartDownLoadThread(target, "550", "/stalls.jpg", {}, poster);
    ASSERT_TRUE(server.WaitForRequests(2));
    const auto took = Timed([&] { workers.Stop(); });
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(target.Deliveries().empty());
    EXPECT_EQ(FilesInPosterFolder(), 0u);

    // The same workers serve again after a stop.
    Fetch(workers, "again", PageQuery::Search("fast"));
    ASSERT_TRUE(target.WaitFor(1));
}

TEST_F(WebWorkersTest, AStarterNeverWaitsForAWorkerThatIsBusySending) {
    // The first reply's handler blocks, as a window that is busy would; the worker counts as
    // finished already, so the next start does not wait for it.
    std::latch entered(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls{0};
    target.onCall = [&] {
        if (calls++ == 0) {
            entered.count_down();
            released.wait();
        }
    };
    WebWorkers workers;
    Fetch(workers, "first", PageQuery::Search("fast"));
    entered.wait();
    auto second = std::async(std::launch::async,
                             [&] { Fetch(workers, "second", PageQuery::Search("fast")); });
    const bool returned = second.wait_for(10s) == std::future_status::ready;
    release.set_value();
    second.get();
    EXPECT_TRUE(returned);
    ASSERT_TRUE(target.WaitFor(2));
    workers.Stop();
    auto deliveries = target.Deliveries();
    std::sort(deliveries.begin(), deliveries.end(),
              [](const auto& a, const auto& b) { return a.tag < b.tag; });
    EXPECT_EQ(deliveries,
              (std::vector<Delivery>{{Delivered::kSearchHits, "fast reply", "first"},
                                     {Delivered::kSearchHits, "fast reply", "second"}}));
}

}  // namespace
}  // namespace cineshelf
