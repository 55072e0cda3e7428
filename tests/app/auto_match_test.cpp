// The window's whole-library matching against a loopback stand-in for the movie database: the
// run over the library (saved, doubtful, not found, an NFO kept), the review window, the stop
// button, the lock and the context menu's question. With CINESHELF_SHOT_DIR set the review
// window and the status line are saved there as pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/library_matching.h"
#include "app/main_window_fixture.h"
#include "app/password_prompt.h"
#include "editor/match_review_ids.h"
#include "editor/match_review_window.h"
#include "library/password.h"
#include "online/tmdb.h"
#include "support/loopback_http_server.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::WaitUntil;

// A poster as the image host sends it: a JPEG in one colour.
std::string PosterJpeg(QColor colour) {
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 200, 300, 40), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes.toStdString();
}

// The catalogue: two RoboCops (one without a poster) and Alien; the search finds a film when
// the query is its original title, narrowed to its year when one is given.
test::HttpReply SearchReply(const test::HttpRequest& request) {
    struct Film {
        const char* title;
        const char* original;
        const char* date;
        int id;
        const char* poster;
    };
    const Film catalogue[] = {{"机械战警", "RoboCop", "1987-07-17", 5548, "/robo1987.jpg"},
                              {"新机械战警", "RoboCop", "2014-01-30", 97020, nullptr},
                              {"异形", "Alien", "1979-05-25", 348, "/alien.jpg"}};
    json results = json::array();
    for (const Film& film : catalogue) {
        const std::string& query = request.query;
        const bool titleFits =
            query.find(std::string("query=") + film.original + "&") != std::string::npos;
        const auto year = query.find("primary_release_year=");
        const bool yearFits = year == std::string::npos ||
                              query.compare(year + 21, 4, std::string(film.date).substr(0, 4)) == 0;
        if (titleFits && yearFits) {
            results.push_back({{"title", film.title},
                               {"original_title", film.original},
                               {"release_date", film.date},
                               {"id", film.id},
                               {"poster_path", film.poster ? json(film.poster) : json(nullptr)}});
        }
    }
    return test::Reply(json{{"page", 1}, {"results", results}}.dump());
}

std::string DetailReply(int id, const char* title, const char* date, const char* poster) {
    return json{{"id", id},
                {"title", title},
                {"original_title", "RoboCop"},
                {"release_date", date},
                {"runtime", 102},
                {"overview", "底特律。"},
                {"poster_path", poster ? json(poster) : json(nullptr)},
                {"genres", json::array({{{"name", "动作"}}})},
                {"credits", {{"cast", json::array({{{"name", "Peter Weller"}}})}}}}
        .dump();
}

// Answers the password prompt with what the test set; nothing is a cancel.
class AnsweringPrompt : public PasswordPrompt {
  public:
    AnsweringPrompt() { SetAppPasswordPrompt(this); }
    ~AnsweringPrompt() override { SetAppPasswordPrompt(nullptr); }
    std::optional<QString> Ask(QWidget*, const QString&, std::chrono::seconds) override {
        ++asked;
        return answer;
    }
    std::optional<QString> answer;
    int asked = 0;
};

class AutoMatchTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        test::MainWindowTest::SetUp();
        ASSERT_TRUE(server.listening());
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
        WriteSetting(ini::kNetwork, ini::kTmdbImageHost, server.base());
        LoadSettings();
        server.Route("/3/search/movie", [](const test::HttpRequest& r) { return SearchReply(r); });
        server.Route("/3/movie/5548",
                     test::Reply(DetailReply(5548, "机械战警", "1987-07-17", "/robo1987.jpg")));
        server.Route("/3/movie/97020",
                     test::Reply(DetailReply(97020, "新机械战警", "2014-01-30", nullptr)));
        server.Route("/t/p/w500/robo1987.jpg",
                     test::Reply(PosterJpeg(QColor(200, 40, 40))).Type("image/jpeg"));
    }

    // The three films of a run and Alien with the user's own NFO, stored, the window started.
    void Start() {
        sure = Film("RoboCop.1987.1080p.BluRay.x264-GRP");
        doubtful = Film("RoboCop");
        unknown = Film("Nothing.Like.It.2001");
        alien = Film("Alien.1979", "我的异形");
        Store({{"RoboCop.1987.1080p.BluRay.x264-GRP", sure},
               {"RoboCop", doubtful},
               {"Nothing.Like.It.2001", unknown},
               {"Alien.1979", alien}});
        window.InitMainWindow();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    bool RunOver() {
        return WaitUntil([&] { return !window.Matching().IsRunning(); });
    }
    std::string WallTitle(const std::string& path) {
        const int index = window.Wall().FindItem(0, path);
        return index < 0 ? std::string() : window.Wall().ItemData(0, index)->title;
    }
    static fs::path NfoOf(const std::string& video) {
        return fs::path(video).replace_extension(".nfo");
    }
    std::size_t SearchesFor(const std::string& text) {
        std::size_t count = 0;
        for (const auto& request : server.Requests()) {
            count += request.path == "/3/search/movie" &&
                     request.query.find("query=" + text) != std::string::npos;
        }
        return count;
    }
    void Shoot(QWidget* widget, const QString& name) {
        const char* folder = std::getenv("CINESHELF_SHOT_DIR");
        if (folder == nullptr || *folder == '\0') return;
        QApplication::processEvents();
        widget->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }

    test::LoopbackHttpServer server;
    std::string sure, doubtful, unknown, alien;
};

TEST_F(AutoMatchTest, ARunSavesTheSureFilmAndTheReviewWindowSavesTheChosenCandidate) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string usersNfo = test::ReadFile(NfoOf(alien));
    Button(main_id::kMatchButton)->click();
    ASSERT_TRUE(window.Matching().IsRunning()) << "the network work runs on a worker";
    ASSERT_TRUE(RunOver());

    // Sure: saved beside the video and in the store, retitled on the wall.
    const std::string written = test::ReadFile(NfoOf(sure));
    EXPECT_NE(written.find("<title>机械战警</title>"), std::string::npos) << written;
    EXPECT_NE(written.find("Peter Weller"), std::string::npos);
    EXPECT_EQ(WallTitle(sure), "机械战警");
    EXPECT_EQ(window.Library().Store().GetItem(sure, FilmColumn::kName), "机械战警");
    EXPECT_TRUE(fs::exists(window.Wall().ItemData(0, window.Wall().FindItem(0, sure))->thumbnail))
        << "the poster became the film's thumbnail";
    // Doubtful and unknown: nothing written; the user's NFO untouched and not looked up.
    EXPECT_FALSE(fs::exists(NfoOf(doubtful)));
    EXPECT_FALSE(fs::exists(NfoOf(unknown)));
    EXPECT_EQ(test::ReadFile(NfoOf(alien)), usersNfo);
    EXPECT_EQ(SearchesFor("Alien"), 0u);
    const QString summary =
        QStringLiteral("自动匹配完成: 1 部已匹配, 1 部待确认, 1 部未找到, 1 部已有 NFO 未处理");
    EXPECT_EQ(StatusText(), summary);
    // The watcher's report of what the run wrote does not replace the summary.
    window.Wall().SetBarText(QStringLiteral("已更新 1 部影片"));
    EXPECT_TRUE(StatusText().startsWith(summary)) << StatusText().toStdString();
    EXPECT_TRUE(notifier.notices.empty()) << notifier.notices.front();
    QPushButton* review = window.Matching().ReviewButton();
    ASSERT_TRUE(review->isVisible());
    EXPECT_EQ(review->text(), "确认匹配 (1)");
    Shoot(&window, "match-status");

    // The review window: the doubtful film with both RoboCops, best first.
    review->click();
    MatchReviewWindow* reviewWindow = window.Matching().ReviewWindow();
    ASSERT_NE(reviewWindow, nullptr);
    ASSERT_EQ(reviewWindow->Films().size(), 1u);
    const auto& candidates = reviewWindow->Films().front().match.candidates;
    ASSERT_EQ(candidates.size(), 2u);
    const int withPoster = candidates[0].filmId == "5548" ? 0 : 1;
    ASSERT_TRUE(WaitUntil([&] { return reviewWindow->ShowsPoster(withPoster); }))
        << "the poster is downloaded from the image host";
    EXPECT_FALSE(reviewWindow->ShowsPoster(1 - withPoster)) << "no poster: the placeholder";
    const auto* info = FindElementAs<QLabel>(reviewWindow, match_review_id::kCardInfo);
    EXPECT_TRUE(info->text().contains(QStringLiteral("匹配度 "))) << info->text().toStdString();
    EXPECT_TRUE(info->text().endsWith(QStringLiteral("%")));
    Shoot(reviewWindow, "match-review");

    // Taking the 2014 film saves it as a sure match is saved, and the list empties.
    reviewWindow->AcceptCandidate(1 - withPoster);
    EXPECT_TRUE(reviewWindow->Saving());
    ASSERT_TRUE(WaitUntil([&] { return !reviewWindow->Saving(); }));
    const std::string chosen = test::ReadFile(NfoOf(doubtful));
    EXPECT_NE(chosen.find("<title>新机械战警</title>"), std::string::npos) << chosen;
    EXPECT_EQ(WallTitle(doubtful), "新机械战警");
    EXPECT_EQ(window.Library().Store().GetItem(doubtful, FilmColumn::kName), "新机械战警");
    EXPECT_TRUE(reviewWindow->Films().empty());
    EXPECT_FALSE(review->isVisible()) << "the button counts what is left: nothing";
    Shoot(reviewWindow, "match-review-done");
    reviewWindow->close();
    ASSERT_TRUE(WaitUntil([&] { return window.Matching().ReviewWindow() == nullptr; }));
    EXPECT_FALSE(review->isVisible()) << "nothing left to review";

    // A second run finds no film without an NFO but the unknown one.
    const std::size_t before = server.Requests().size();
    Button(main_id::kMatchButton)->click();
    ASSERT_TRUE(RunOver());
    std::size_t searchesAfter = 0;
    for (std::size_t i = before; i < server.Requests().size(); ++i) {
        searchesAfter += server.Requests()[i].query.find("RoboCop") != std::string::npos;
    }
    EXPECT_EQ(searchesAfter, 0u) << "saved films are not looked up again";
    EXPECT_EQ(StatusText(),
              "自动匹配完成: 0 部已匹配, 0 部待确认, 1 部未找到, 3 部已有 NFO 未处理");
}

TEST_F(AutoMatchTest, StopEndsTheRunAndKeepsWhatIsSaved) {
    // The unknown film's search hangs until the run is stopped.
    server.Route("/3/search/movie", [](const test::HttpRequest& r) {
        test::HttpReply reply = SearchReply(r);
        if (r.query.find("Nothing") != std::string::npos) {
            reply = reply.DelayReply(std::chrono::seconds(8));
        }
        return reply;
    });
    ASSERT_NO_FATAL_FAILURE(Start());
    window.Matching().MatchFilmsWithoutNfo();
    QPushButton* stop = window.Matching().StopButton();
    EXPECT_TRUE(stop->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return SearchesFor("Nothing") > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return StatusText().startsWith(QStringLiteral("正在匹配 ")); }));
    Shoot(&window, "match-running");
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop->click();
    ASSERT_TRUE(WaitUntil([&] { return !window.Matching().IsRunning(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(4))
        << "the request under way is dropped, not waited for";

    EXPECT_TRUE(window.Library().LastMatchSummary().stopped);
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("自动匹配已停止: ")))
        << StatusText().toStdString();
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(notifier.notices.empty()) << "a stop is no failure";
    // The films looked at before the stop keep what they got.
    EXPECT_EQ(fs::exists(NfoOf(sure)), window.Library().LastMatchSummary().accepted == 1);
    EXPECT_FALSE(fs::exists(NfoOf(unknown)));
}

TEST_F(AutoMatchTest, AFailingServiceEndsTheRunWithANotice) {
    server.Route("/3/search/movie",
                 test::Reply(R"({"status_code":7,"status_message":"Invalid API key"})", 401));
    ASSERT_NO_FATAL_FAILURE(Start());
    window.Matching().MatchFilmsWithoutNfo();
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(SearchesFor("RoboCop") + SearchesFor("Nothing"), 1u) << "one refusal ends the run";
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("自动匹配中断: ")))
        << StatusText().toStdString();
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_NE(notifier.notices[0].find(kTmdbInvalidKeyText), std::string::npos)
        << notifier.notices[0];
}

TEST_F(AutoMatchTest, LockedTheRunWaitsForThePassword) {
    WriteSetting(ini::kSecuritySection, ini::kPassword, ScramblePassword("pw", kPasswordKey));
    AnsweringPrompt prompt;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(window.IsLocked());

    // Cancelled prompts: neither command starts.
    window.Matching().MatchFilmsWithoutNfo();
    window.Matching().MatchFilm(sure);
    EXPECT_EQ(prompt.asked, 2);
    // A run started would be running still, or over with its summary kept.
    QApplication::processEvents();
    EXPECT_FALSE(window.Matching().IsRunning());
    EXPECT_EQ(window.Library().LastMatchSummary().total, 0u) << "a run was made";
    EXPECT_TRUE(server.Requests().empty()) << "nothing was asked of the service";

    prompt.answer = QStringLiteral("pw");
    window.Matching().MatchFilmsWithoutNfo();
    ASSERT_TRUE(RunOver());
    EXPECT_TRUE(fs::exists(NfoOf(sure)));
}

// The context menu's command for one film: a film with the user's NFO is updated only when the
// user agrees, and then keeps what the NFO held besides the service's fields.
TEST_F(AutoMatchTest, TheContextMenuAsksBeforeUpdatingAnNfo) {
    server.Route("/3/movie/348",
                 test::Reply(R"({"id":348,"title":"异形","release_date":"1979-05-25",
                                 "poster_path":null})"));
    ASSERT_NO_FATAL_FAILURE(Start());
    test::WriteFile(NfoOf(alien), "<movie><title>我的异形</title><tag>收藏</tag></movie>");
    std::vector<QString> questions;
    bool agree = false;
    window.Matching().SetQuestion([&](QWidget*, const QString& text) {
        questions.push_back(text);
        return agree;
    });

    struct Case {
        bool agree;
        bool updated;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        agree = c.agree;
        ASSERT_TRUE(window.Wall().SetCurrentItem(0, window.Wall().FindItem(0, alien)));
        window.Commands().Run(WallCommand::kAutoMatch);
        ASSERT_TRUE(RunOver());
        const std::string nfo = test::ReadFile(NfoOf(alien));
        EXPECT_EQ(nfo.find("<title>异形</title>") != std::string::npos, c.updated) << nfo;
        EXPECT_NE(nfo.find("<tag>收藏</tag>"), std::string::npos) << "the user's own element";
    }
    EXPECT_EQ(questions.size(), 2u);

    // A film without an NFO is matched without a question.
    ASSERT_TRUE(window.Wall().SetCurrentItem(0, window.Wall().FindItem(0, sure)));
    window.Commands().Run(WallCommand::kAutoMatch);
    ASSERT_TRUE(RunOver());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(fs::exists(NfoOf(sure)));
}

}  // namespace
}  // namespace cineshelf
