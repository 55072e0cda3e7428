// The library's matching against the movie database, without a window: a loopback stand-in for
// the service serves recorded replies, and a subscriber sees the run as film events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "core/film_library.h"
#include "library/settings.h"
#include "online/library_match.h"
#include "online/tmdb.h"
#include "support/loopback_http_server.h"
#include "support/poll_until.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The poster path the matching run requests; the server serves it below the /t/p/w500 prefix of
// the image host.
constexpr const char* kFightClubPoster = "/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg";

// A wall in memory that also keeps what a matching run tells.
class MatchRecorder : public test::RecordingView {
  public:
    void MatchProgress(std::size_t index, std::size_t total, const std::string& video) override {
        std::lock_guard lock(mutex_);
        // Each entry reads index/total and then the video, with the index counting from 0; the
        // first of two videos gives 0/2.
        progress_.push_back(std::to_string(index) + "/" + std::to_string(total) + " " + video);
        records_.log.push_back("progress " + video);
    }
    void MatchFinished(const MatchRunSummary& told,
                       const std::vector<std::string>& toldProblems) override {
        std::lock_guard lock(mutex_);
        summary_ = told;
        problems_ = toldProblems;
        // Counted so that a test can wait for a run's end and tell one run from the next.
        ++finished_;
        records_.log.push_back("finished");
    }
    int Finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::vector<std::string> Progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    MatchRunSummary Summary() const {
        std::lock_guard lock(mutex_);
        return summary_;
    }
    std::vector<std::string> Problems() const {
        std::lock_guard lock(mutex_);
        return problems_;
    }

  private:
    std::vector<std::string> progress_;
    MatchRunSummary summary_;
    std::vector<std::string> problems_;
    int finished_ = 0;
};

// SetUp skips the test when any recorded fixture is missing. Otherwise it routes the server and
// points both TMDB hosts at it before the library is opened.
class FilmMatchingTest : public testing::Test {
  protected:
    void SetUp() override {
        search = test::TmdbFixture("ceg-search-movie.json");
        detail = test::TmdbFixture("jdrouet-movie-details.json");
        notFound = test::TmdbFixture("jdrouet-resource-not-found.json");
        invalidKey = test::TmdbFixture("jdrouet-invalid-api-key.json");
        const fs::path poster = test::RealFixtures() / "image" / "tmm-dummy-poster.jpg";
        if (search.empty() || detail.empty() || notFound.empty() || invalidKey.empty() ||
            !fs::exists(poster)) {
            GTEST_SKIP() << "real fixtures absent";
        }
        ASSERT_TRUE(server.listening());
        // The search finds the twenty films called like "Fight Club" whatever is asked; the
        // service knows Fight Club's details and no other film's.
        server.Route("/3/search/movie", test::Reply(search));
        server.Route("/3/movie/550", test::Reply(detail));
        // The other two search hits answer 404 with the not-found body, so their details cannot be
        // fetched.
        for (const char* other : {"323667", "104782"}) {
            server.Route(std::string("/3/movie/") + other, test::Reply(notFound, 404));
        }
        server.Route(std::string("/t/p/w500") + kFightClubPoster,
                     test::Reply(test::ReadFile(poster)).Type("image/jpeg"));
        // Written and loaded before library.UseSettings below, so the library sees the server's
        // address.
        UseService(server.base());

        fs::create_directories(folder);
        library.Open();
        library.UseSettings(GetSettings());
        library.Scanner().SetProbeAfterImport(false);
        library.Subscribe(view);
    }
    void TearDown() override {
        library.Close();
        library.Unsubscribe(view);
    }

    void UseService(const std::string& base) {
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, base);
        WriteSetting(ini::kNetwork, ini::kTmdbImageHost, base);
        LoadSettings();
    }
    // Stores videos of these names as an import does.
    std::vector<std::string> Store(std::initializer_list<const char*> names) {
        std::vector<std::string> videos;
        for (const char* name : names) {
            videos.push_back((folder / (std::string(name) + ".mkv")).string());
            test::WriteFile(videos.back(), "video");
        }
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(library.Import({folder.string()}));
        EXPECT_TRUE(test::PollUntil([&] { return !library.Scanner().IsBusy(); }));
        return videos;
    }
    // Reads the TMDB settings afresh on each call, so a service set with UseService applies to the
    // next run. Returns false while a run is already under way.
    bool Match(std::vector<std::string> videos) {
        MatchRunOptions options;
        options.settings = LoadTmdbSettings();
        options.ignoredWords = GetSettings().ignoredWords;
        return library.MatchFilms(std::move(videos), std::move(options));
    }
    // A run is over once the view was told it finished and the library no longer reports matching.
    bool RunOver() {
        return test::PollUntil([&] { return view.Finished() > 0 && !library.IsMatching(); });
    }
    // Counts the search requests the server has received so far; tests compare the count before
    // and after a run.
    std::size_t Searches() {
        std::size_t count = 0;
        for (const auto& request : server.Requests()) count += request.path == "/3/search/movie";
        return count;
    }
    static fs::path NfoOf(const std::string& video) {
        return fs::path(video).replace_extension(".nfo");
    }

    test::TempHome home;
    fs::path folder = home.path() / "films";
    test::LoopbackHttpServer server;
    std::string search, detail, notFound, invalidKey;
    MatchRecorder view;
    FilmLibrary library;
};

TEST_F(FilmMatchingTest, ASureMatchIsSavedAndToldAsAChangeADoubtfulOneIsKept) {
    const auto videos = Store({"Fight.Club.1999.1080p.BluRay", "Florence.Fight.Club"});
    const std::string& sure = videos[0];
    const std::string& doubtful = videos[1];
    ASSERT_TRUE(Match(videos));
    ASSERT_TRUE(RunOver());

    EXPECT_EQ(view.Summary().total, 2u);
    EXPECT_EQ(view.Summary().accepted, 1);
    EXPECT_EQ(view.Summary().review, 1);
    EXPECT_FALSE(view.Summary().stopped);
    EXPECT_EQ(view.Summary().failure, "");
    EXPECT_THAT(view.Problems(), IsEmpty());
    EXPECT_EQ(library.LastMatchSummary().accepted, 1);
    // Progress is told before each video, in order, with the index counting from 0.
    EXPECT_THAT(view.Progress(), ElementsAre("0/2 " + sure, "1/2 " + doubtful));

    // The sure film: its details in the store and beside the video, its new thumbnail, and the
    // subscriber told of both before the run's end.
    EXPECT_EQ(library.Store().GetItem(sure, FilmColumn::kName), "Fight Club");
    EXPECT_EQ(library.Store().GetItem(sure, FilmColumn::kRunTime), "1999-10-15");
    EXPECT_THAT(test::ReadFile(NfoOf(sure)), HasSubstr("<title>Fight Club</title>"));
    EXPECT_THAT(view.Titles(kLibraryGroup), Contains("Fight Club"));
    const auto log = view.Log();
    // Index of a log line, or log.size() when the line is absent.
    const auto told = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    const auto changed = told("update " + sure + " Fight Club 1999-10-15");
    // The update must be in the log at all before its position is compared.
    ASSERT_LT(changed, static_cast<long>(log.size()));
    const auto refreshed = std::find_if(log.begin(), log.end(), [&](const auto& line) {
        return line.starts_with("refresh " + sure + " ");
    });
    ASSERT_NE(refreshed, log.end());
    // The refresh line ends with the thumbnail path, which must exist on disk.
    const std::string thumbnail = refreshed->substr(("refresh " + sure + " ").size());
    EXPECT_TRUE(fs::exists(thumbnail)) << thumbnail;
    // The update comes before the thumbnail refresh, and both come before the finished event.
    EXPECT_LT(changed, refreshed - log.begin());
    EXPECT_LT(refreshed - log.begin(), told("finished"));

    // The doubtful film: nothing written, kept with both namesakes for the user.
    EXPECT_FALSE(fs::exists(NfoOf(doubtful)));
    // The doubtful video is kept with its candidates, including both films whose details answered
    // 404.
    const auto left = library.DoubtfulFilms();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].video, doubtful);
    std::vector<std::string> ids;
    for (const auto& candidate : left[0].match.candidates) ids.push_back(candidate.filmId);
    EXPECT_THAT(ids, Contains("323667"));
    EXPECT_THAT(ids, Contains("104782"));
}

TEST_F(FilmMatchingTest, AStopEndsTheRunAfterTheRequestUnderWay) {
    const auto videos = Store({"Fight.Club.1999", "Florence.Fight.Club"});
    // The title stored by the import, used to show that the stopped run changed nothing.
    const std::string storedTitle = library.Store().GetItem(videos[0], FilmColumn::kName);
    // The search reply is held back for 8 seconds, so the run is still waiting when the stop
    // comes.
    server.Route("/3/search/movie", test::Reply(search).DelayReply(std::chrono::seconds(8)));
    ASSERT_TRUE(Match(videos));
    ASSERT_TRUE(test::PollUntil([&] { return Searches() > 0; }));
    EXPECT_TRUE(library.IsMatching());
    // A second run is refused while one is under way.
    EXPECT_FALSE(Match(videos)) << "one run at a time";

    const auto stoppedAt = std::chrono::steady_clock::now();
    library.StopMatching();
    ASSERT_TRUE(RunOver());
    // Ending within 4 seconds of the stop, well under the 8-second delay, shows that the waiting
    // request was abandoned.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(4))
        << "the request under way is dropped, not waited for";
    EXPECT_TRUE(view.Summary().stopped);
    EXPECT_EQ(view.Summary().failure, "") << "a stop is no failure";
    EXPECT_EQ(view.Summary().accepted, 0);
    EXPECT_EQ(view.Finished(), 1);
    EXPECT_FALSE(fs::exists(NfoOf(videos[0])));
    EXPECT_EQ(library.Store().GetItem(videos[0], FilmColumn::kName), storedTitle);
}

// A service that cannot be asked ends the run at its first request, told in the summary.
TEST_F(FilmMatchingTest, AServiceThatCannotBeAskedEndsTheRunWithTheFailure) {
    struct Case {
        const char* name;
        bool deadServer;
        std::string failure;  // part of the failure told
    };
    // An empty failure text matches any failure, so that case only checks that some failure is
    // told.
    const Case cases[] = {{"nothing listens", true, ""},
                          {"the key is refused", false, std::string(kTmdbInvalidKeyText)}};
    const auto videos = Store({"Fight.Club.1999", "Florence.Fight.Club"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = server.base();
        // The address of a server that was started and then destroyed leaves a port with nothing
        // listening on it.
        if (c.deadServer) {
            auto gone = std::make_unique<test::LoopbackHttpServer>();
            base = gone->base();
            gone.reset();
        } else {
            // The search answers 401 with the invalid-key body, whose text the failure must carry.
            server.Route("/3/search/movie", test::Reply(invalidKey, 401));
        }
        UseService(base);
        // Counts are taken before the run, so each case checks only its own run.
        const int before = view.Finished();
        const std::size_t searches = Searches();
        ASSERT_TRUE(Match(videos));
        ASSERT_TRUE(test::PollUntil([&] { return view.Finished() > before; }));
        ASSERT_TRUE(test::PollUntil([&] { return !library.IsMatching(); }));
        EXPECT_THAT(view.Summary().failure, HasSubstr(c.failure));
        EXPECT_NE(view.Summary().failure, "");
        EXPECT_FALSE(view.Summary().stopped);
        EXPECT_EQ(view.Summary().accepted + view.Summary().review + view.Summary().none, 0);
        // No search reaches the server when nothing listens. When the key is refused, the one
        // search made ends the run before the second video is searched.
        EXPECT_EQ(Searches() - searches, c.deadServer ? 0u : 1u) << "one refusal ends the run";
        for (const auto& video : videos) EXPECT_FALSE(fs::exists(NfoOf(video)));
    }
}

// A save the library applies: the store row changes, and the film is told changed with what
// the save brought or, for what it kept, what the store holds.
TEST_F(FilmMatchingTest, AnAppliedSaveIsToldWithTheFieldsItKeptFromTheStore) {
    struct Case {
        const char* name;
        FilmSaved saved;
        std::string told;
    };
    const std::string film = (folder / "Heat.mkv").string();
    const std::string thumbnail = (home.path() / "thumb.jpg").string();
    // Empty title or date fields in a save are told with the store's value. The cases share one
    // row and run in order, so the second case tells the title the first case stored, and the date
    // that was never stored is told as the placeholder text.
    const Case cases[] = {
        {"both brought",
         {film, "盗火线", "1995-12-15", "", thumbnail, {{film, FilmColumn::kName, "盗火线"}}},
         "update " + film + " 盗火线 1995-12-15"},
        {"both kept", {film, "", "", "", thumbnail, {}}, "update " + film + " 盗火线 暂无信息"},
        {"the date brought",
         {film, "", "1995-12-15", "", thumbnail, {{film, FilmColumn::kRunTime, "1995-12-15"}}},
         "update " + film + " 盗火线 1995-12-15"},
    };
    // The row starts with no title and no date.
    ASSERT_TRUE(library.Store().AddItem("Heat", film, "", ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.ClearLog();
        library.ApplyFilmSaved(c.saved);
        // Each save is told as one update followed by one thumbnail refresh.
        EXPECT_THAT(view.Log(), ElementsAre(c.told, "refresh " + film + " " + thumbnail));
    }
    EXPECT_EQ(library.Store().GetItem(film, FilmColumn::kName), "盗火线");
    // None of the saves raises a notice.
    EXPECT_THAT(view.Notices(), IsEmpty());
}

}  // namespace
}  // namespace cineshelf
