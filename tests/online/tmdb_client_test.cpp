// The typed client over a loopback service answering with recorded replies: the year's
// fallback, failures, a busy service, unreadable replies, the language of the details.
#include "online/tmdb_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "library/settings.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

std::string Fixture(const char* name) {
    const auto folder = test::RealFixtures();
    if (folder.empty() || !std::filesystem::exists(folder / "tmdb" / name)) return {};
    return test::ReadFile(folder / "tmdb" / name);
}

constexpr const char* kNoHits = R"({"page":1,"results":[],"total_pages":0,"total_results":0})";
constexpr const char* kGarbage = "<html>gateway timeout</html>";

class TmdbClientTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        oneHit = Fixture("jdrouet-search-movie.json");
        twentyHits = Fixture("ceg-search-movie.json");
        invalidKey = Fixture("jdrouet-invalid-api-key.json");
        fightClub = Fixture("jdrouet-movie-details.json");
        noPoster = Fixture("jdrouet-movie-latest.json");
        notFound = Fixture("jdrouet-resource-not-found.json");
        for (const auto* reply :
             {&oneHit, &twentyHits, &invalidKey, &fightClub, &noPoster, &notFound}) {
            if (reply->empty()) GTEST_SKIP() << "real TMDb fixtures absent";
        }
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
    }

    // The search requests the service saw from the `from`th request on, each as narrowed to a
    // year or not.
    std::vector<bool> SearchesNarrowed(std::size_t from = 0) const {
        std::vector<bool> narrowed;
        const auto requests = server.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const auto& request = requests[i];
            if (request.path != "/3/search/movie") continue;
            narrowed.push_back(request.query.find("primary_release_year=") != std::string::npos);
        }
        return narrowed;
    }

    test::TempHome home;
    test::LoopbackHttpServer server;
    std::string oneHit, twentyHits, invalidKey, fightClub, noPoster, notFound;
};

// A reply of the loopback service: its body and status.
struct Canned {
    std::string body;
    int status = 200;
};

TEST_F(TmdbClientTest, SearchNarrowsToTheYearThenAsksWithoutIt) {
    const std::string busy = R"({"status_code":25,"status_message":"Too many requests."})";
    struct Case {
        const char* name;
        std::string year;
        std::vector<Canned> narrowed;  // the replies to searches narrowed to the year, in turn
        std::vector<Canned> wide;      // and to searches of every year
        std::size_t hits;
        std::string problem;
        std::vector<bool> requests;  // narrowed or not, in order
        std::vector<int> busyWaits;
    };
    const Case cases[] = {
        {"the year finds it", "1999", {{oneHit}}, {}, 1, "", {true}, {}},
        {"nothing of the year, then every year",
         "1999",
         {{kNoHits}},
         {{twentyHits}},
         20,
         "",
         {true, false},
         {}},
        {"no year: one search of every year", "", {}, {{twentyHits}}, 20, "", {false}, {}},
        {"nothing in any year", "1999", {{kNoHits}}, {{kNoHits}}, 0, "", {true, false}, {}},
        {"a refused key ends the search",
         "1999",
         {{invalidKey, 401}},
         {},
         0,
         std::string(kTmdbInvalidKeyText),
         {true},
         {}},
        {"a busy service is asked again",
         "",
         {},
         {{busy, 429}, {oneHit}},
         1,
         "",
         {false, false},
         {1}},
        {"a garbage body is a problem, not an empty search",
         "1999",
         {{kGarbage}},
         {},
         0,
         "影片数据库的回复无法读取",
         {true},
         {}},
        {"a garbage body after nothing of the year",
         "1999",
         {{kNoHits}},
         {{kGarbage}},
         0,
         "影片数据库的回复无法读取",
         {true, false},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = server.Requests().size();
        std::atomic<std::size_t> narrowedSeen{0}, wideSeen{0};
        server.Route("/3/search/movie", [&](const test::HttpRequest& request) {
            const bool narrowed = request.query.find("primary_release_year=") != std::string::npos;
            const auto& replies = narrowed ? c.narrowed : c.wide;
            const std::size_t turn = (narrowed ? narrowedSeen : wideSeen)++;
            if (turn >= replies.size()) return test::Reply("unexpected request", 500);
            return test::Reply(replies[turn].body, replies[turn].status).Header("Retry-After", "1");
        });
        TmdbClient client(LoadTmdbSettings());
        std::vector<int> waits;
        const auto answer =
            client.Search("Fight Club", c.year, {}, [&](int seconds) { waits.push_back(seconds); });
        EXPECT_EQ(answer.problem, c.problem);
        EXPECT_EQ(answer.ok(), c.problem.empty());
        EXPECT_EQ(answer.value.size(), c.hits);
        EXPECT_EQ(SearchesNarrowed(before), c.requests);
        // A busy reply's retries belong to its request.
        EXPECT_EQ(client.RequestsSent(), static_cast<int>(c.requests.size() - c.busyWaits.size()));
        EXPECT_EQ(waits, c.busyWaits);
        if (c.hits == 20) {
            EXPECT_EQ(answer.value, ReadSearchReply(twentyHits));
        }
    }
}

TEST_F(TmdbClientTest, AServiceThatCannotBeReachedIsSaidAsAFailedRequest) {
    TmdbSettings settings = LoadTmdbSettings();
    settings.apiBase = "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort());
    TmdbClient client(settings);
    const auto search = client.Search("Heat", "1995");
    ASSERT_FALSE(search.ok());
    EXPECT_EQ(search.last.error, WebError::kNetwork);
    EXPECT_EQ(FailureText(search), "影片数据库请求失败: " + search.problem);
    EXPECT_EQ(client.RequestsSent(), 1) << "a failure is no reason to drop the year";

    // A refusal of the service is said in its own words.
    server.Route("/3/movie/1", test::Reply(notFound, 404));
    const auto details = TmdbClient(LoadTmdbSettings()).Details("1");
    EXPECT_EQ(details.problem, kTmdbNotFoundText);
    EXPECT_EQ(details.last.status, 404);
    EXPECT_EQ(FailureText(details), kTmdbNotFoundText);
}

TEST_F(TmdbClientTest, DetailsAreReadFromTheReply) {
    struct Case {
        const char* name;
        Canned reply;
        std::string problem;
        std::string title;
        std::string posterPath;
        bool noPoster;
    };
    const Case cases[] = {
        {"a film with a poster",
         {fightClub},
         "",
         "Fight Club",
         "/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg",
         false},
        {"a film without one", {noPoster}, "", nlohmann::json::parse(noPoster)["title"], "", true},
        {"an unknown film", {notFound, 404}, std::string(kTmdbNotFoundText), "", "", false},
        {"a garbage body", {kGarbage}, "影片数据库的回复无法读取", "", "", false},
        {"an empty body", {""}, "影片数据库的回复无法读取", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Route("/3/movie/550", test::Reply(c.reply.body, c.reply.status));
        TmdbClient client(LoadTmdbSettings());
        const auto answer = client.Details("550");
        EXPECT_EQ(answer.problem, c.problem);
        EXPECT_EQ(answer.value.title, c.title);
        EXPECT_EQ(answer.value.posterPath, c.posterPath);
        EXPECT_EQ(answer.value.noPoster, c.noPoster);
    }
}

TEST_F(TmdbClientTest, DetailsAreAskedForAndReadInTheSettingsLanguage) {
    // A German film with neither title nor plot in the language asked: the translations fill
    // them, each for its language.
    const nlohmann::json translations = {
        {"translations",
         {{{"iso_639_1", "zh"},
           {"iso_3166_1", "CN"},
           {"data", {{"title", "柏林苍穹下"}, {"overview", "中文简介"}}}},
          {{"iso_639_1", "en"},
           {"iso_3166_1", "US"},
           {"data", {{"title", "Wings of Desire"}, {"overview", "English plot"}}}}}}};
    server.Route("/3/movie/144",
                 test::Reply(nlohmann::json{{"id", 144},
                                            {"title", ""},
                                            {"original_title", "Der Himmel über Berlin"},
                                            {"original_language", "de"},
                                            {"overview", ""},
                                            {"translations", translations}}
                                 .dump()));
    for (const auto& [language, title, plot] :
         {std::tuple{"zh-CN", "柏林苍穹下", "中文简介"},
          std::tuple{"en-US", "Wings of Desire", "English plot"}}) {
        SCOPED_TRACE(language);
        WriteSetting(ini::kNetwork, ini::kTmdbLanguage, language);
        const std::size_t before = server.Requests().size();
        const auto answer = TmdbClient(LoadTmdbSettings()).Details("144");
        ASSERT_TRUE(answer.ok()) << answer.problem;
        EXPECT_EQ(answer.value.title, title);
        EXPECT_EQ(answer.value.plot, plot);
        ASSERT_EQ(server.Requests().size(), before + 1);
        EXPECT_NE(server.Requests()[before].query.find(std::string("language=") + language),
                  std::string::npos);
    }
}

TEST_F(TmdbClientTest, KeptRepliesAnswerAgainAndAProblemReplacesNothing) {
    server.Route("/3/search/movie", [&](const test::HttpRequest& request) {
        const bool narrowed = request.query.find("primary_release_year=") != std::string::npos;
        return test::Reply(narrowed ? std::string(kNoHits) : oneHit);
    });
    std::atomic<bool> readable{false};
    server.Route("/3/movie/550", [&](const test::HttpRequest&) {
        return test::Reply(readable ? fightClub : std::string(kGarbage));
    });
    TmdbClient client(LoadTmdbSettings());
    client.KeepReplies();
    EXPECT_EQ(client.Search("Fight Club", "").value.size(), 1u);
    // Nothing of the year; every year's hits are kept already.
    EXPECT_EQ(client.Search("Fight Club", "1999").value.size(), 1u);
    EXPECT_EQ(client.Search("Fight Club", "1999").value.size(), 1u);
    EXPECT_EQ(client.RequestsSent(), 2);
    EXPECT_EQ(SearchesNarrowed(), (std::vector<bool>{false, true}));

    EXPECT_FALSE(client.Details("550").ok());
    EXPECT_EQ(client.KeptDetails("550"), nullptr) << "an unreadable reply is not kept";
    readable = true;
    EXPECT_EQ(client.Details("550").value.title, "Fight Club");
    ASSERT_NE(client.KeptDetails("550"), nullptr);
    EXPECT_EQ(client.Details("550").value.runtimeMinutes, "139");
    EXPECT_EQ(client.RequestsSent(), 4);
    EXPECT_EQ(client.Search("Fight Club", "1999").value.size(), 1u) << "the search is kept still";
    EXPECT_EQ(client.RequestsSent(), 4);
}

}  // namespace
}  // namespace cineshelf
