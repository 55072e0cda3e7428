// Matching a release name to the service's films: titles as they are compared, scores and
// decisions, and the whole run against the loopback service.
#include "online/film_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "library/settings.h"
#include "support/case_names.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

TEST(NormaliseTitleTest, FoldsWhatDoesNotTellFilmsApart) {
    const std::pair<const char*, const char*> cases[] = {
        {"The Matrix", "matrix"},
        {"Amélie", "amelie"},
        {"Léon: The Professional", "leon the professional"},
        {"Rocky III", "rocky 3"},
        {"Rocky Part 3", "rocky 3"},
        {"Harry Potter and the Deathly Hallows: Part 2", "harry potter and the deathly hallows 2"},
        {"Fast & Furious", "fast and furious"},
        {"Schindler's List", "schindlers list"},
        {"無間道", "无间道"},
        {"流浪 地球", "流浪地球"},
        {"ＡＢＣ", "abc"},
        {"2001: A Space Odyssey", "2001 a space odyssey"},
        {"The", "the"},
    };
    for (const auto& [title, normalised] : cases) {
        EXPECT_EQ(NormaliseTitle(title), normalised) << title;
    }
}

TEST(TitleSimilarityTest, SameFilmsAreCloseAndShortTitlesInsideLongOnesAreNot) {
    EXPECT_EQ(TitleSimilarity("The Matrix", "Matrix"), 1.0);
    EXPECT_EQ(TitleSimilarity("無間道", "无间道"), 1.0);
    EXPECT_LT(TitleSimilarity("Alien", "Alien Warfare"), 0.5);
    EXPECT_LT(TitleSimilarity("Carter", "Coach Carter"), 0.6);
    EXPECT_GT(TitleSimilarity("Spiderman", "Spider-Man"), 0.85);
    EXPECT_EQ(TitleSimilarity("", "Alien"), 0.0);
}

TEST(TitleVariantsTest, ANameWithTwoTitlesIsTriedAsEach) {
    EXPECT_EQ(TitleVariants("星际穿越 Interstellar"),
              (std::vector<std::string>{"星际穿越 Interstellar", "星际穿越", "Interstellar"}));
    EXPECT_EQ(TitleVariants("The Matrix"), std::vector<std::string>{"The Matrix"});
    EXPECT_EQ(TitleVariants("流浪地球"), std::vector<std::string>{"流浪地球"});
    // Scored by its best part: the Chinese title against the service's Chinese one.
    const SearchHit hit{"星际穿越", "Interstellar", "2014", "157336", "/p.jpg"};
    EXPECT_EQ(ScoreHit({"星际穿越 Interstellar", "2014", 0, false}, hit), 1.0);
}

MatchCandidate Candidate(const char* id, double score) { return {id, id, {}, {}, {}, score}; }

TEST(DecideMatchTest, TakesOnlyAClearWinner) {
    ReleaseName name{"RoboCop", "", 0, false};
    struct Case {
        const char* name;
        std::vector<MatchCandidate> candidates;
        MatchDecision decision;
    };
    const Case cases[] = {
        {"clear", {Candidate("1", 0.95), Candidate("2", 0.5)}, MatchDecision::kAccepted},
        {"alone", {Candidate("1", 0.9)}, MatchDecision::kAccepted},
        {"too low", {Candidate("1", 0.8)}, MatchDecision::kReview},
        {"a remake as good", {Candidate("1", 0.9), Candidate("2", 0.88)}, MatchDecision::kReview},
        {"the same film twice",
         {Candidate("1", 0.9), Candidate("1", 0.9)},
         MatchDecision::kAccepted},
        {"nothing", {}, MatchDecision::kNone},
    };
    for (const Case& c : cases) {
        const FilmMatch match = DecideMatch(name, c.candidates);
        EXPECT_EQ(match.decision, c.decision) << c.name;
    }
    // Best first, each film once, at most kMaxCandidates.
    std::vector<MatchCandidate> many;
    for (int i = 0; i < 9; ++i) many.push_back(Candidate(std::to_string(i).c_str(), i / 10.0));
    const FilmMatch match = DecideMatch(name, many);
    ASSERT_EQ(match.candidates.size(), kMaxCandidates);
    EXPECT_EQ(match.candidates.front().filmId, "8");
    // A sample is never taken, however sure.
    EXPECT_EQ(DecideMatch({"Heat", "1995", 0, true}, {Candidate("1", 1.0)}).decision,
              MatchDecision::kReview);
}

// A search reply of the films (title, original title, release date, id).
std::string Results(const std::vector<std::vector<std::string>>& films) {
    nlohmann::json results = nlohmann::json::array();
    for (const auto& film : films) {
        results.push_back({{"title", film[0]},
                           {"original_title", film[1]},
                           {"release_date", film[2]},
                           {"id", std::stoi(film[3])},
                           {"poster_path", "/p" + film[3] + ".jpg"}});
    }
    return nlohmann::json{{"page", 1}, {"results", results}}.dump();
}

class FilmMatcherTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
        // A small catalogue with the usual confusers, answered by title and year.
        server.Route("/3/search/movie", [](const test::HttpRequest& request) {
            const std::vector<std::vector<std::string>> catalogue = {
                {"机械战警", "RoboCop", "1987-07-17", "5548"},
                {"机械战警", "RoboCop", "2014-01-30", "97020"},
                {"异形", "Alien", "1979-05-25", "348"},
                {"异形战争", "Alien Warfare", "2019-04-05", "575088"},
                {"流浪地球", "流浪地球", "2019-02-05", "535167"},
                {"1917", "1917", "2019-12-25", "530915"},
            };
            std::vector<std::vector<std::string>> found;
            for (const auto& film : catalogue) {
                const auto query = request.query;
                const bool yearAsked = query.find("primary_release_year=") != std::string::npos;
                const bool yearFits =
                    !yearAsked ||
                    query.find("primary_release_year=" + film[2].substr(0, 4)) != std::string::npos;
                // The service finds a title by any of its words; enough for these names.
                const bool titleFits =
                    (query.find("query=RoboCop") != std::string::npos && film[1] == "RoboCop") ||
                    (query.find("query=Alien") != std::string::npos &&
                     film[1].starts_with("Alien")) ||
                    (query.find("query=1917") != std::string::npos && film[1] == "1917") ||
                    (query.find("query=%E6%B5%81") != std::string::npos && film[1] == "流浪地球");
                if (titleFits && yearFits) found.push_back(film);
            }
            return test::Reply(Results(found));
        });
    }

    test::TempHome home;
    test::LoopbackHttpServer server;
};

TEST_F(FilmMatcherTest, NamesFindTheirFilmOrAskForReview) {
    FilmMatcher matcher(LoadTmdbSettings());
    struct Case {
        ReleaseName name;
        MatchDecision decision;
        const char* best;
    };
    const Case cases[] = {
        {{"RoboCop", "1987", 0, false}, MatchDecision::kAccepted, "5548"},
        {{"RoboCop", "2014", 0, false}, MatchDecision::kAccepted, "97020"},
        {{"RoboCop", "", 0, false}, MatchDecision::kReview, nullptr},  // which one?
        {{"Alien", "1979", 0, false}, MatchDecision::kAccepted, "348"},
        {{"Alien", "1980", 0, false}, MatchDecision::kAccepted, "348"},  // one year off
        {{"流浪地球", "2019", 0, false}, MatchDecision::kAccepted, "535167"},
        {{"1917", "2019", 0, false}, MatchDecision::kAccepted, "530915"},
        {{"Nothing Like It", "2001", 0, false}, MatchDecision::kNone, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.title + " " + c.name.year);
        const FilmMatch match = matcher.Match(c.name);
        EXPECT_EQ(match.decision, c.decision);
        if (c.best != nullptr) {
            ASSERT_FALSE(match.candidates.empty());
            EXPECT_EQ(match.candidates.front().filmId, c.best);
        }
    }
    // A split film's second part asks nothing new.
    const int sent = matcher.RequestsSent();
    matcher.Match({"RoboCop", "1987", 2, false});
    EXPECT_EQ(matcher.RequestsSent(), sent);
    // A sample asks nothing at all.
    EXPECT_EQ(matcher.Match({"Heat", "1995", 0, true}).decision, MatchDecision::kNone);
    EXPECT_EQ(matcher.RequestsSent(), sent);
}

// Names whose title alone finds nothing sure: the other Chinese script, the folder's reading
// and a bracketed title are searched too, within a bound on requests.
TEST_F(FilmMatcherTest, OtherReadingsFindTheFilmWithinTheRequestBound) {
    server.Route("/3/search/movie", [](const test::HttpRequest& request) {
        const auto asked = [&](std::string_view words) {
            return request.query.find(std::string("query=") + std::string(words)) !=
                   std::string::npos;
        };
        std::vector<std::vector<std::string>> found;
        if (asked("%E6%97%A0%E9%97%B4%E9%81%93")) {  // 无间道, as the service knows it
            found.push_back({"无间道", "無間道", "2002-12-12", "10775"});
        }
        if (asked("Inception")) found.push_back({"盗梦空间", "Inception", "2010-07-15", "27205"});
        return test::Reply(Results(found));
    });
    FilmMatcher matcher(LoadTmdbSettings());
    struct Case {
        ReleaseName name;
        MatchDecision decision;
        const char* best;
    };
    ReleaseName traditional{"無間道", "2002", 0, false};
    ReleaseName obfuscated{"grp incep", "2010", 0, false};
    obfuscated.otherTitles = {"Inception"};
    ReleaseName unknown{"Nothing Like It", "2001", 0, false};
    unknown.otherTitles = {"Nothing", "Like It", "It"};
    const Case cases[] = {
        {traditional, MatchDecision::kAccepted, "10775"},
        {obfuscated, MatchDecision::kAccepted, "27205"},
        {unknown, MatchDecision::kNone, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.title);
        const int before = matcher.RequestsSent();
        const FilmMatch match = matcher.Match(c.name);
        EXPECT_EQ(match.decision, c.decision);
        if (c.best != nullptr) {
            ASSERT_FALSE(match.candidates.empty());
            EXPECT_EQ(match.candidates.front().filmId, c.best);
        }
        EXPECT_LE(matcher.RequestsSent() - before, FilmMatcher::kMostSearchRequests + 1);
    }
    EXPECT_EQ(SearchedReadings(traditional), (std::vector<std::string>{"無間道", "无间道"}));
}

// An English name of a Chinese film: its English title comes from the detail reply, as a
// translation or only as an alternative title (a release title of another country).
TEST_F(FilmMatcherTest, AnEnglishNameFindsAChineseFilmByItsOtherTitles) {
    struct Case {
        const char* how;
        const char* titles;  // the detail reply's members that hold the English title
    };
    const Case cases[] = {
        {"translation", R"("translations":{"translations":[{"iso_639_1":"en","iso_3166_1":"US",
             "data":{"title":"Farewell My Concubine","overview":"Two boys."}}]})"},
        {"alternative title", R"("translations":{"translations":[]},
             "alternative_titles":{"titles":[{"iso_3166_1":"HK","title":"再见我的妾"},
             {"iso_3166_1":"US","title":"Farewell My Concubine","type":""}]})"},
    };
    server.Route("/3/search/movie",
                 test::Reply(Results({{"霸王别姬", "霸王別姬", "1993-01-01", "10494"},
                                      {"霸王别姬", "霸王別姬", "2017-05-01", "999"}})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        server.Route("/3/movie/10494",
                     test::Reply(std::string(R"({"id":10494,"title":"霸王别姬",)") +
                                 R"("original_title":"霸王別姬",)" + c.titles + "}"));
        FilmMatcher matcher(LoadTmdbSettings());
        const FilmMatch match = matcher.Match({"Farewell My Concubine", "1993", 0, false});
        EXPECT_EQ(match.decision, MatchDecision::kAccepted);
        ASSERT_FALSE(match.candidates.empty());
        EXPECT_EQ(match.candidates.front().filmId, "10494");
        // One search, one detail request (only the candidate of a fitting year), kept for the
        // save.
        EXPECT_EQ(matcher.RequestsSent(), 2);
        const FilmDetails* kept = matcher.KnownDetails("10494");
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(std::any_of(kept->titles.begin(), kept->titles.end(), [](const auto& title) {
            return title.find("Farewell") != std::string::npos;
        }));
    }
}

TEST(RuntimeAgreementTest, WeighsOnlyFeaturesOfKnownLength) {
    struct Case {
        int video;
        int candidate;
        double factor;
    };
    const Case cases[] = {
        {102, 102, 1.1}, {102, 105, 1.1},  // the same film, credits or a cut apart
        {102, 110, 1.0},                   // another edition: no say
        {102, 117, 0.8}, {117, 102, 0.8},  // a remake of another length
        {0, 117, 1.0},   {102, 0, 1.0},    // unknown on either side
        {3, 117, 1.0},                     // a sample or a clip
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RuntimeAgreement(c.video, c.candidate), c.factor)
            << c.video << " " << c.candidate;
    }
}

// A name without a year between two remakes: the video's running time picks the one, with a
// detail request for each of the two; without a running time the user is asked.
TEST_F(FilmMatcherTest, TheRunningTimeTellsRemakesApart) {
    server.Route("/3/movie/5548", test::Reply(R"({"id":5548,"title":"机械战警","runtime":102})"));
    server.Route("/3/movie/97020", test::Reply(R"({"id":97020,"title":"机械战警","runtime":117})"));
    struct Case {
        int minutes;
        MatchDecision decision;
        const char* best;
    };
    const Case cases[] = {{102, MatchDecision::kAccepted, "5548"},
                          {118, MatchDecision::kAccepted, "97020"},
                          {109, MatchDecision::kReview, nullptr},
                          {0, MatchDecision::kReview, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        FilmMatcher matcher(LoadTmdbSettings());
        const FilmMatch match = matcher.Match({"RoboCop", "", 0, false}, {}, c.minutes);
        EXPECT_EQ(match.decision, c.decision);
        if (c.best != nullptr) {
            ASSERT_FALSE(match.candidates.empty());
            EXPECT_EQ(match.candidates.front().filmId, c.best);
            EXPECT_NE(matcher.KnownDetails(c.best), nullptr) << "kept for the save";
        }
        EXPECT_LE(matcher.RequestsSent(), 3) << "one search, at most two detail requests";
    }
}

TEST_F(FilmMatcherTest, AServiceThatRefusesStopsTheRun) {
    server.Route("/3/search/movie", test::Reply(R"({"status_code":7})", 401));
    FilmMatcher matcher(LoadTmdbSettings());
    EXPECT_THROW(matcher.Match({"Heat", "1995", 0, false}), MatchServiceError);
}

}  // namespace
}  // namespace cineshelf
