// The review window of a matching run on its own, against a loopback stand-in for the movie
// database: moving through the films (skip, search by hand), a save that fails, a save that
// outlives the window's closing. With CINESHELF_SHOT_DIR set the window with five candidates
// is saved there as a picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "editor/match_review_ids.h"
#include "editor/match_review_window.h"
#include "editor_test_support.h"
#include "library/settings.h"
#include "support/find_element.h"
#include "support/loopback_http_server.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::WaitUntil;

// Keeps only the text of each notice and drops the parent widget and the caption, so a test can
// read back what the window told the user, in the order it was said.
class RecordingNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString& text, const QString&) override {
        notices.push_back(text.toStdString());
    }
    std::vector<std::string> notices;
};

// Builds a MatchCandidate from its fields in the order the brace list gives them. An empty
// original falls back to the title, so Candidate("999", "异形", "1979", 0.7) gets "异形" as both title
// and original title, and no poster path.
MatchCandidate Candidate(const std::string& id, const std::string& title, const std::string& year,
                         double score, const std::string& poster = {},
                         const std::string& original = {}) {
    return {id, title, original.empty() ? title : original, year, poster, score};
}

// Wraps one video as a film awaiting review. The name parsed from it gets the given title and
// year, the decision is kReview, and the candidates are moved in in the order given, which is the
// order the window's cards are checked by index.
DoubtfulFilm Doubtful(const fs::path& video, const std::string& title, const std::string& year,
                      std::vector<MatchCandidate> candidates) {
    DoubtfulFilm film{video.string(), {}};
    film.match.name.title = title;
    film.match.name.year = year;
    film.match.decision = MatchDecision::kReview;
    film.match.candidates = std::move(candidates);
    return film;
}

class MatchReviewTest : public testing::Test {
  protected:
    // The settings file must be written before LoadSettings. Both the API address and the image
    // address point at the loopback server, so every detail and poster request in these tests
    // lands on the routes below.
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        test::WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=" + server.base() +
                                                      "\n图片地址=" + server.base() + "\n");
        LoadSettings();
        // The videos exist as empty files so that a save has a real folder to write the .nfo
        // beside.
        for (const fs::path& video : {mummy, alien, carter}) test::WriteFile(video, "");
        server.Route("/t/p/w500/mummy1999.jpg",
                     test::Reply(test::PosterJpeg(QColor(170, 120, 40))).Type("image/jpeg"));
        server.Route("/t/p/w500/mummy2017.jpg",
                     test::Reply(test::PosterJpeg(QColor(40, 80, 150))).Type("image/jpeg"));
        // This route is served with an image type but its body cannot be decoded, so its card must
        // keep the placeholder.
        server.Route("/t/p/w500/broken.jpg", test::Reply("not a picture").Type("image/jpeg"));
        // Candidate 564's details answer after 400 ms. That keeps a save running long enough for a
        // test to close the window while it is still under way.
        server.Route("/3/movie/564", test::Reply(json{{"id", 564},
                                                      {"title", "木乃伊"},
                                                      {"original_title", "The Mummy"},
                                                      {"release_date", "1999-05-06"},
                                                      {"poster_path", nullptr}}
                                                     .dump())
                                         .DelayReply(std::chrono::milliseconds(400)));
        // Every candidate with id 999 gets a 404 with status_code 34, so accepting any of them
        // fails.
        server.Route("/3/movie/999", test::Reply(R"({"status_code":34})", 404));
    }

    // Opens a window on three films. The first film's five candidates cover each poster case: two
    // good posters, one unreadable picture, the literal path "null", and no path at all. The
    // manual search defaults to empty. The fixture owns the window, so the returned reference
    // lives until the test ends.
    MatchReviewWindow& Open(MatchReviewWindow::ManualSearch manual = {}) {
        std::vector<DoubtfulFilm> films = {
            Doubtful(mummy, "The Mummy", "",
                     {Candidate("564", "木乃伊", "1999", 0.84, "/mummy1999.jpg", "The Mummy"),
                      Candidate("282035", "新木乃伊", "2017", 0.8, "/mummy2017.jpg", "The Mummy"),
                      Candidate("1734", "木乃伊归来: 一部名字长得放不进卡片里的续集", "2001", 0.42,
                                "/broken.jpg", "The Mummy Returns"),
                      Candidate("15", "The Mummy: Tomb of the Dragon Emperor", "2008", 0.4, "null"),
                      Candidate("999", "木乃伊 (1932)", "", 0.31)}),
            Doubtful(alien, "Alien", "1979", {Candidate("999", "异形", "1979", 0.7)}),
            Doubtful(carter, "Carter", "", {Candidate("999", "卡特", "2022", 0.6)})};
        window = std::make_unique<MatchReviewWindow>(nullptr, std::move(films), LoadTmdbSettings(),
                                                     &notifier, std::move(manual));
        // The window is the connection's context, so the recording lambda goes away with the
        // window. Each emitted FilmSaved is appended to saved.
        QObject::connect(window.get(), &MatchReviewWindow::filmSaved, window.get(),
                         [this](const FilmSaved& film) { saved.push_back(film); });
        window->show();
        return *window;
    }

    // Names the films still listed by the stem of their video path, in the window's order; for
    // example Alien.1979.mkv gives "Alien.1979".
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const auto& film : window->Films()) names.push_back(fs::path(film.video).stem());
        return names;
    }
    QString Status() {
        return FindElementAs<QLabel>(window.get(), match_review_id::kStatus)->text();
    }

    // Declared first so it is built before the server and before the video paths below, which are
    // computed from its path.
    test::TempHome home;
    test::LoopbackHttpServer server;
    RecordingNotifier notifier;
    fs::path mummy = home.path() / "films" / "The.Mummy.mkv";
    fs::path alien = home.path() / "films" / "Alien.1979.mkv";
    fs::path carter = home.path() / "films" / "Carter.mkv";
    std::unique_ptr<MatchReviewWindow> window;
    std::vector<FilmSaved> saved;
};

TEST_F(MatchReviewTest, PostersCardsAndMovingThroughTheFilms) {
    std::vector<std::string> searched;
    std::optional<bool> editorSaves;
    // The manual search records which film it was asked about. It answers with editorSaves, which
    // the test sets before each SearchByHand to say whether the editor saved.
    MatchReviewWindow& review = Open([&](QWidget*, const std::string& video) {
        searched.push_back(fs::path(video).stem());
        return *editorSaves;
    });
    ASSERT_EQ(review.SelectedFilm(), 0);

    // Posters from the image host; a missing, unfit or unreadable one shows the placeholder.
    ASSERT_TRUE(WaitUntil([&] { return review.ShowsPoster(0) && review.ShowsPoster(1); }));
    for (int card : {2, 3, 4}) EXPECT_FALSE(review.ShowsPoster(card)) << card;
    // Three requests: the two good posters and broken.jpg. The "null" and empty poster paths make
    // none.
    EXPECT_EQ(server.Requests().size(), 3u) << "no request for a film without a poster path";
    const auto* info = FindElementAs<QLabel>(&review, match_review_id::kCardInfo);
    // The card shows the original title, then the year, then the score 0.84 shown as 84%.
    EXPECT_EQ(info->text(), "The Mummy\n1999 · 匹配度 84%");
    const auto* title = FindElementAs<QLabel>(&review, match_review_id::kCardTitle + 20);
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << "a long title is cut with a mark";
    // The shortened title must fit within the label's width.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
    // The picture is saved only when the folder variable is set and non-empty; otherwise nothing
    // is written.
    if (const char* folder = std::getenv("CINESHELF_SHOT_DIR"); folder != nullptr && *folder) {
        review.grab().save(QString::fromUtf8(folder) + "/match-review-five.png");
    }

    // Skip, and a search by hand that the editor does not save, then one that it does.
    review.Skip();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Alien.1979", "Carter"}));
    EXPECT_EQ(review.SelectedFilm(), 0) << "the next film moves into its place";
    editorSaves = false;
    review.SearchByHand();
    // A hand search that the editor does not save keeps the film listed.
    EXPECT_EQ(Listed().size(), 2u);
    review.SelectFilm(1);
    editorSaves = true;
    // Carter, now at index 1, is saved by the editor and leaves the list, while Alien stays
    // selected at index 0.
    review.SearchByHand();
    EXPECT_EQ(searched, (std::vector<std::string>{"Alien.1979", "Carter"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Alien.1979"}));
    EXPECT_EQ(review.SelectedFilm(), 0);
    // Skipping the last film leaves no selection (-1) and shows the empty text.
    review.Skip();
    EXPECT_TRUE(review.Films().empty());
    EXPECT_EQ(review.SelectedFilm(), -1);
    EXPECT_TRUE(FindElementAs<QLabel>(&review, match_review_id::kEmptyText)->isVisibleTo(&review));
    EXPECT_TRUE(saved.empty()) << "nothing was taken here";
}

TEST_F(MatchReviewTest, AFailedSaveIsSaidAndTheFilmStays) {
    MatchReviewWindow& review = Open();
    review.SelectFilm(1);
    review.AcceptCandidate(0);
    ASSERT_TRUE(WaitUntil([&] { return !review.Saving(); }));
    EXPECT_EQ(Status(), kReviewSaveFailedText +
                            QString::fromUtf8(kTmdbNotFoundText.data(), kTmdbNotFoundText.size()));
    EXPECT_EQ(review.Films().size(), 3u);
    EXPECT_FALSE(fs::exists(fs::path(alien).replace_extension(".nfo")));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(FindElementAs<QWidget>(&review, match_review_id::kSkip)->isEnabled());
}

// The Mummy's first candidate is 564, whose details arrive after 400 ms, so Saving() is still true
// when the window is closed.
TEST_F(MatchReviewTest, ASaveUnderWayWhenTheWindowClosesIsFinishedAndHandedOn) {
    MatchReviewWindow& review = Open();
    review.AcceptCandidate(0);  // its detail reply takes a while
    ASSERT_TRUE(review.Saving());
    EXPECT_FALSE(FindElementAs<QWidget>(&review, match_review_id::kSkip)->isEnabled())
        << "the controls wait for the save";
    review.close();
    // This is checked right after close returns, so closing must wait for the save and emit
    // filmSaved before it returns.
    ASSERT_EQ(saved.size(), 1u) << "the window's caller still applies what was saved";
    // The title comes from the detail reply rather than from the candidate list.
    EXPECT_EQ(saved[0].title, "木乃伊");
    EXPECT_EQ(saved[0].path, mummy.string());
    EXPECT_FALSE(saved[0].storeUpdates.empty());
    const std::string nfo = test::ReadFile(fs::path(mummy).replace_extension(".nfo"));
    EXPECT_NE(nfo.find("<title>木乃伊</title>"), std::string::npos) << nfo;
}

}  // namespace
}  // namespace cineshelf
