// The metadata editor against a real loopback HTTP server serving recorded TMDb replies.
#include "editor/nfo_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <nlohmann/json.hpp>

#include "core/film_saved.h"
#include "editor/film_changes_dialog.h"
#include "editor/nfo_form_ids.h"
#include "editor_test_support.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "support/case_names.h"
#include "support/find_element.h"
#include "support/loopback_http_server.h"
#include "support/when_modal_shown.h"
#include "views/image_list.h"
#include "views/wall_film_events.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Poster path of the Fight Club hit in the recorded search reply. Routes serve it under /t/p/w500,
// so a test that counts no request for it knows no download was made.
constexpr const char* kFightClubPoster = "/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg";

// The main window around the editor: a wall following the films' events, a real store in the
// temporary home, and a record of messages 1212 (each store change a save asks for) and 1513.
// A save is applied as the main window applies it: by the library, whose events the wall
// follows.
class TestHost {
  public:
    // Puts the wall's view into the window's layout and creates the store in the temporary home;
    // the destructor closes the store.
    TestHost() {
        window.resize(900, 600);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(wall.View());
        store.Create();
    }
    ~TestHost() { store.Close(); }

    // Records one "1212 column=text" entry per store update, in the order the save lists them. It
    // then applies the save to the store and to the shown films, and records "1513 path" last. A
    // full save therefore reads "1212 Name=Fight Club" … "1513 <video>".
    void Apply(const FilmSaved& saved) {
        for (const ColumnUpdate& request : saved.storeUpdates) {
            calls.push_back("1212 " + std::string(SqlName(request.column)) + "=" + request.text);
        }
        ApplyFilmSaved(saved, store, shown);
        calls.push_back("1513 " + saved.path);
    }
    // The form is the connection's context, so each filmSaved reaches Apply only while the form
    // exists.
    void Follow(NfoForm& form) {
        QObject::connect(&form, &NfoForm::filmSaved, &form,
                         [this](const FilmSaved& saved) { Apply(saved); });
    }

    // Lists the film on the wall in `group` as the listing does.
    void AddToWall(int group, const std::string& path, const std::string& title) {
        wall.AddItem(group);
        // The record's date field is "暂无信息", so a test can see a save replace it.
        ASSERT_TRUE(wall.SetItemData({path, title, {}, "暂无信息", "1920x1080"}, group, -2));
    }

    // Declaration order matters here: wall is built with window as its parent, wallEvents needs
    // wall, and shown needs wallEvents.
    QWidget window;
    ImageList wall{&window};
    VideoDatabase store;
    WallFilmEvents wallEvents{wall, {}, {}};
    ShownFilms shown{wallEvents};
    std::vector<std::string> calls;
};

// Unlike the review test's notifier, this one keeps the caption too, as "caption:text", for
// example "错误:无法创建目录".
class RecordingNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString& text, const QString& caption) override {
        notices.push_back((caption + ":" + text).toStdString());
    }
    std::vector<std::string> notices;
};

// A detail reply with the credits the editor asks for: the recorded Fight Club page, its cast
// added as the service sends it with append_to_response=credits.
std::string FightClubWithCredits(const std::string& recorded) {
    // The overview gets leading and trailing whitespace so tests can tell that the shown plot is
    // trimmed while the NFO keeps it as received. The fourth cast entry has an empty name and no
    // order. The saved actor lists hold only three names, so that entry is left out.
    auto page = nlohmann::json::parse(recorded);
    page["overview"] = "\n\t  " + page["overview"].get<std::string>() + " \r\n";
    page["credits"] = {
        {"cast",
         {{{"name", "Edward Norton"}, {"character", "The Narrator"}, {"order", 0}},
          {{"name", "Brad Pitt"}, {"character", "Tyler Durden"}, {"order", 1}},
          {{"name", "Helena Bonham Carter"}, {"character", "Marla Singer"}, {"order", 2}},
          {{"name", ""}, {"character", "Nobody"}}}},
        {"crew", nlohmann::json::array()}};
    return page.dump();
}

class NfoFormTest : public testing::Test {
  protected:
    // Loads both recorded replies and skips the test when either is missing. It then points the
    // settings at the loopback server before LoadSettings, creates the video, and adds a store row
    // named "Heat.1995" for a save to overwrite.
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        search = test::TmdbFixture("ceg-search-movie.json");
        detail = test::TmdbFixture("jdrouet-movie-details.json");
        if (search.empty() || detail.empty()) {
            GTEST_SKIP() << "real TMDb fixtures absent";
        }
        PointAt(server.base());
        LoadSettings();
        test::WriteFile(video, "");
        host.store.AddItem("Heat.1995", video.string(), "", "");
        server.Route("/3/search/movie", test::Reply(search));
        server.Route("/3/movie/550", test::Reply(FightClubWithCredits(detail)));
        server.Route(std::string("/t/p/w500") + kFightClubPoster,
                     test::Reply(test::PosterJpeg(Qt::blue)).Type("image/jpeg"));
    }

    // Rewrites both addresses in the settings file. Tests call this after Open without reloading
    // settings, and they expect the next request to use the new address.
    void PointAt(const std::string& address) {
        test::WriteFile(home.path() / "设置.ini",
                        "[联网设置]\n接口地址=" + address + "\n图片地址=" + address + "\n");
    }

    // The form's parent is the host window, and the host follows its saves. Limits are the
    // defaults unless a test shortens the completion time.
    NfoForm& Open(WebLimits limits = {}) {
        form = std::make_unique<NfoForm>(&host.window, video.string(), &notifier, limits);
        host.Follow(*form);
        form->show();
        return *form;
    }

    // Searches with the edit's text and waits for the hits.
    void SearchAndWait(std::size_t hits = 20) {
        form->Search();
        ASSERT_TRUE(test::WaitUntil([&] { return form->Hits().size() == hits; }))
            << form->Hits().size();
    }

    template <typename T>
    T* Element(int id) {
        return FindElementAs<T>(form.get(), id);
    }
    QString Text(int id) { return Element<QLabel>(id)->text(); }
    // Accepts the list of changes the save button shows, as it stands.
    void ConfirmChanges() {
        FilmChangesDialog* list = form->ChangeList();
        ASSERT_NE(list, nullptr);
        FindElementAs<QPushButton>(list, nfo_form_id::kChangesConfirm)->click();
    }
    void SaveAsListed() {
        form->Save();
        ConfirmChanges();
    }
    // Uses isHidden rather than isVisible, so the answer reflects the button alone, including
    // after the form has closed.
    bool SaveShown() { return !Element<QWidget>(nfo_form_id::kSaveButton)->isHidden(); }
    // Returns the row of the hit with that film id, in the form's hit order, or -1 when there is
    // none.
    int RowOf(const std::string& id) {
        const auto& hits = form->Hits();
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (hits[i].filmId == id) return static_cast<int>(i);
        }
        return -1;
    }
    // Hits without a poster carry the text "null" as their poster path. Returns -1 when every hit
    // has a poster.
    int FirstRowWithoutPoster() {
        const auto& hits = form->Hits();
        for (std::size_t i = 0; i < hits.size(); ++i) {
            if (hits[i].posterPath == "null") return static_cast<int>(i);
        }
        return -1;
    }
    // Counts requests by path alone, ignoring the query.
    std::size_t RequestsFor(const std::string& path) {
        const auto requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&](const test::HttpRequest& r) { return r.path == path; });
    }

    // home comes first so the video path below can be built from it.
    test::TempHome home;
    test::LoopbackHttpServer server;
    TestHost host;
    RecordingNotifier notifier;
    std::filesystem::path video = home.path() / "films" / "Heat.1995.mkv";
    std::string search;
    std::string detail;
    std::unique_ptr<NfoForm> form;
};

// --- Opening -------------------------------------------------------------------------------

struct FileNameCase {
    const char* file;
    const char* searchText;
};

// Prints each case as its quoted file name in test output.
void PrintTo(const FileNameCase& c, std::ostream* out) { *out << test::Quoted(c.file); }

class NfoFormOpeningTest : public NfoFormTest, public testing::WithParamInterface<FileNameCase> {};

// The search text drops the extension, the year and everything after it, and turns dots into
// spaces. "The.Matrix.1999.1080p.BluRay.x264-GROUP.mkv" gives "The Matrix", "a.b.c.d.avi" gives "a
// b c d", and a name with no extension stays as it is.
TEST_P(NfoFormOpeningTest, SearchEditHoldsTheTitleTheNamesGive) {
    // The path is changed before Open, so the form opens on it; no file is written for it.
    video = home.path() / "films" / GetParam().file;
    Open();
    EXPECT_EQ(Element<QLineEdit>(nfo_form_id::kSearchEdit)->text().toStdString(),
              GetParam().searchText);
    EXPECT_EQ(Text(nfo_form_id::kVideoPath).toStdString(), video.string());
}

INSTANTIATE_TEST_SUITE_P(
    Names, NfoFormOpeningTest,
    testing::Values(FileNameCase{"Heat.1995.mkv", "Heat"}, FileNameCase{"Alien", "Alien"},
                    FileNameCase{"霸王别姬 (1993).mp4", "霸王别姬"},
                    FileNameCase{"a.b.c.d.avi", "a b c d"},
                    FileNameCase{"The.Matrix.1999.1080p.BluRay.x264-GROUP.mkv", "The Matrix"}));

// A fresh form offers a single read-only source with its description. It has an empty hit list
// with three columns of fixed widths 178, 44 and 72, single selection, a hidden save button and a
// read-only plot.
TEST_F(NfoFormTest, OpensWithTheSourceTheHitColumnsAndNoSaveButton) {
    Open();
    auto* source = Element<QComboBox>(nfo_form_id::kSource);
    ASSERT_EQ(source->count(), 1);
    EXPECT_EQ(source->itemText(0), "TMDB(海外)");
    EXPECT_FALSE(source->isEditable());
    EXPECT_EQ(Text(nfo_form_id::kSourceText),
              "优点:影片库非常齐全,也有中文库, "
              "缺点:演员表只有英文名。");

    auto* list = Element<QTreeWidget>(nfo_form_id::kHitList);
    ASSERT_EQ(list->columnCount(), 3);
    const std::pair<const char*, int> columns[] = {{"影片名称", 178}, {"年份", 44}, {"ID", 72}};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list->headerItem()->text(column), columns[column].first);
        EXPECT_EQ(list->columnWidth(column), columns[column].second);
    }
    EXPECT_EQ(list->header()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(SaveShown());
    for (int id : {1, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 300}) {
        EXPECT_NE(FindElement(form.get(), id), nullptr) << id;
    }
    EXPECT_TRUE(Element<QTextEdit>(nfo_form_id::kPlot)->isReadOnly());
}

// --- Search --------------------------------------------------------------------------------

TEST_F(NfoFormTest, SearchFillsTheHitList) {
    Open();
    SearchAndWait();
    // The title the names give, narrowed to their year.
    EXPECT_EQ(form->CurrentSearchText(), "Heat");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(requests[0].target,
                HasSubstr("&query=Heat&language=zh-CN&primary_release_year=1995"));

    auto* list = Element<QTreeWidget>(nfo_form_id::kHitList);
    ASSERT_EQ(list->topLevelItemCount(), 20);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Fight Club");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "1999");
    // The third column holds the film id, here 550 for the first hit.
    EXPECT_EQ(list->topLevelItem(0)->text(2), "550");
    EXPECT_EQ(form->Hits()[0].filmId, "550");
    EXPECT_EQ(form->Hits()[0].posterPath, kFightClubPoster);
    EXPECT_NE(FirstRowWithoutPoster(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "filling selects nothing";

    // A second search empties the list first; the details area stays as it was.
    server.Route("/3/search/movie", test::Reply(search).DelayReply(std::chrono::milliseconds(300)));
    form->Search();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    SearchAndWait();
}

// The first search is tagged with the text "first" and the second with "second". Only hits for the
// current text may fill the list, whatever order the replies arrive in.
TEST_F(NfoFormTest, AReplyOfAnOvertakenSearchIsDropped) {
    Open();
    // The first search is slow; the second is made before its reply comes.
    server.Route("/3/search/movie", [&](const test::HttpRequest& request) {
        if (request.query.find("query=first") != std::string::npos) {
            return test::Reply(search).DelayReply(std::chrono::milliseconds(400));
        }
        return test::Reply(test::TmdbFixture("jdrouet-search-movie.json"));
    });
    Element<QLineEdit>(nfo_form_id::kSearchEdit)->setText("first");
    form->Search();
    // Waiting for the first request to reach the server makes sure it is in flight before the
    // second search starts.
    ASSERT_TRUE(server.WaitForRequests(1));
    Element<QLineEdit>(nfo_form_id::kSearchEdit)->setText("second");
    SearchAndWait(1);
    // The first search's request is over (stopped, or its late reply in): whatever it
    // brought has been handled.
    ASSERT_TRUE(test::WaitUntil([&] { return form->WorkersIdle(); }));
    // Delivers any signals the workers queued before going idle, so a late first reply would have
    // shown up by now.
    QApplication::processEvents();
    ASSERT_EQ(form->Hits().size(), 1u);
    // 21778 is the only hit in the second fixture.
    EXPECT_EQ(form->Hits()[0].filmId, "21778");

    // A reply whose tag is an older search text is dropped even when it arrives.
    QSignalSpy handled(form.get(), &NfoForm::searchReplyHandled);
    // Fed straight in with the older tag. It is handled, as the spy counts, but the list keeps its
    // one hit.
    form->OnSearchHits(ReadSearchReply(search), "first");
    ASSERT_TRUE(test::WaitUntil([&] { return handled.count() == 1; }));
    EXPECT_EQ(form->Hits().size(), 1u);
}

// The route answers any year-narrowed query with no results and every other query with the
// recorded page. The first search therefore makes two requests, with and without the year. After
// the text is edited to "Heat 1995", only one more request is made, and it carries no year.
TEST_F(NfoFormTest, NothingOfTheNamesYearSearchesAllYearsAndAnEditedTextIsNotNarrowed) {
    server.Route("/3/search/movie", [&](const test::HttpRequest& request) {
        const bool narrowed = request.query.find("primary_release_year") != std::string::npos;
        return test::Reply(narrowed ? std::string(R"({"page":1,"results":[]})") : search);
    });
    Open();
    SearchAndWait();
    EXPECT_FALSE(form->Hits().empty()) << "found without the year";
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_THAT(requests[0].query, HasSubstr("primary_release_year=1995"));
    EXPECT_THAT(requests[1].query, Not(HasSubstr("primary_release_year")));

    Element<QLineEdit>(nfo_form_id::kSearchEdit)->setText("Heat 1995");
    SearchAndWait();
    requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_THAT(requests[2].query, Not(HasSubstr("primary_release_year")));
}

// Two empty result pages, written differently, both give "没有找到相关影片"; an HTML body gives the
// unreadable-reply text. A fresh spy for each reply counts only that search's handled signal, and
// Searching() must be false after each one.
TEST_F(NfoFormTest, ASearchWithoutHitsLeavesTheListEmpty) {
    Open();
    for (const char* reply : {R"({"page":1,"results":[],"total_pages":0,"total_results":0})",
                              R"({"page": 1, "results": [ ], "total_results": 0})",
                              R"(<html>gateway timeout</html>)"}) {
        server.Route("/3/search/movie", test::Reply(reply));
        QSignalSpy handled(form.get(), &NfoForm::searchReplyHandled);
        form->Search();
        ASSERT_TRUE(test::WaitUntil([&] { return handled.count() == 1; })) << reply;
        EXPECT_THAT(form->Hits(), IsEmpty()) << reply;
        EXPECT_EQ(Element<QTreeWidget>(nfo_form_id::kHitList)->topLevelItemCount(), 0);
        EXPECT_FALSE(form->Searching());
        EXPECT_EQ(Text(nfo_form_id::kSearchStatus),
                  reply[0] == '<' ? "搜索失败: 影片数据库的回复无法读取" : "没有找到相关影片");
    }
    EXPECT_THAT(notifier.notices, IsEmpty()) << "said in the window, not in a message box";
}

// The first request gets a 429 with Retry-After 1. The form shows the wait in its status line and
// stays searching, then asks again, uses the second answer and clears the status. Exactly two
// requests reach the server, and no message box appears.
TEST_F(NfoFormTest, ABusyServiceIsWaitedForWithTheWaitShown) {
    std::atomic<int> calls{0};
    server.Route("/3/search/movie", [&](const test::HttpRequest&) {
        if (calls++ == 0)
            return test::Reply(R"({"status_code":25})", 429).Header("Retry-After", "1");
        return test::Reply(search);
    });
    Open();
    QSignalSpy handled(form.get(), &NfoForm::searchReplyHandled);
    form->Search();
    ASSERT_TRUE(test::WaitUntil(
        [&] { return Text(nfo_form_id::kSearchStatus) == "服务器繁忙, 1秒后重试"; }));
    EXPECT_TRUE(form->Searching());
    ASSERT_TRUE(test::WaitUntil([&] { return handled.count() == 1; }));
    EXPECT_FALSE(form->Hits().empty()) << "the second answer is used";
    EXPECT_EQ(Text(nfo_form_id::kSearchStatus), "");
    EXPECT_EQ(calls.load(), 2);
    EXPECT_THAT(notifier.notices, IsEmpty());
}

struct SearchFailureCase {
    const char* name;
    bool deadServer;  // else the server answers too late
    const char* status;
};

void PrintTo(const SearchFailureCase& c, std::ostream* out) { *out << c.name; }

class NfoFormSearchFailureTest : public NfoFormTest,
                                 public testing::WithParamInterface<SearchFailureCase> {};

// With completion limited to 800 ms, a failed search must be reported within 800 + 2000 ms. The
// report goes only to the status line, and there are no hits. The next search against a working
// server then succeeds and clears the status.
TEST_P(NfoFormSearchFailureTest, IsShownWithinTheTimeLimitAndTheWindowStaysUsable) {
    if (GetParam().deadServer) {
        // The settings point at the port that ClosedLoopbackPort returns; this case expects the
        // cannot-connect status.
        PointAt("http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()));
    } else {
        // kForever keeps the reply from ever arriving, so only the completion limit ends the
        // search.
        server.Route("/3/search/movie", test::Reply(search).DelayReply(test::kForever));
    }
    WebLimits limits;
    limits.completion = std::chrono::milliseconds(800);
    Open(limits);
    QElapsedTimer timer;
    timer.start();
    form->Search();
    EXPECT_TRUE(form->Searching());
    EXPECT_EQ(Text(nfo_form_id::kSearchStatus), "正在搜索…");
    ASSERT_TRUE(test::WaitUntil([&] { return !form->Searching(); }));
    EXPECT_LT(timer.elapsed(), 800 + 2000);
    EXPECT_THAT(Text(nfo_form_id::kSearchStatus).toStdString(),
                testing::StartsWith(GetParam().status));
    EXPECT_THAT(form->Hits(), IsEmpty());
    EXPECT_THAT(notifier.notices, IsEmpty());

    // The next search, with the server back, works.
    PointAt(server.base());
    server.Route("/3/search/movie", test::Reply(search));
    SearchAndWait();
    EXPECT_EQ(Text(nfo_form_id::kSearchStatus), "");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NfoFormSearchFailureTest,
    testing::Values(SearchFailureCase{"Down", true, "搜索失败: 无法连接服务器"},
                    SearchFailureCase{"Silent", false, "搜索失败: 服务器没有及时响应"}),
    test::CaseName());

// An address without a scheme is refused before any request is made. One notice with the caption
// "错误" names the address. Once the address is correct, the next search works, and its request is
// the only one the server has seen.
TEST_F(NfoFormTest, ARefusedServiceAddressIsShownInsteadOfSearching) {
    PointAt("api.themoviedb.example");  // no scheme
    Open();
    form->Search();
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_THAT(notifier.notices[0], testing::StartsWith("错误:联网设置中的地址无效"));
    EXPECT_THAT(notifier.notices[0], HasSubstr("api.themoviedb.example"));
    // A search once the address is right again: its request is the server's first.
    PointAt(server.base());
    SearchAndWait();
    EXPECT_EQ(server.Requests().size(), 1u);
}

// --- Choosing a hit ------------------------------------------------------------------------

struct ArrivalCase {
    const char* name;
    int detailDelayMs;
    int posterDelayMs;
};

void PrintTo(const ArrivalCase& c, std::ostream* out) { *out << c.name; }

class NfoFormArrivalTest : public NfoFormTest, public testing::WithParamInterface<ArrivalCase> {};

// The save button must appear only once both the details and the poster are handled, whichever
// comes first; each case delays one of them by 700 ms. The info line is built from the rating,
// release date and running time, the plot is shown trimmed, and the poster is drawn. Exactly three
// requests are made: search, details and poster.
TEST_P(NfoFormArrivalTest, SaveButtonAppearsOnceDetailsAndPosterAreBothIn) {
    server.Route("/3/movie/550",
                 test::Reply(FightClubWithCredits(detail))
                     .DelayReply(std::chrono::milliseconds(GetParam().detailDelayMs)));
    server.Route(std::string("/t/p/w500") + kFightClubPoster,
                 test::Reply(test::PosterJpeg(Qt::blue))
                     .Type("image/jpeg")
                     .DelayReply(std::chrono::milliseconds(GetParam().posterDelayMs)));
    Open();
    SearchAndWait();
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    QSignalSpy poster(form.get(), &NfoForm::posterHandled);
    // Setting the list's current item selects the hit as a click would.
    Element<QTreeWidget>(nfo_form_id::kHitList)
        ->setCurrentItem(Element<QTreeWidget>(nfo_form_id::kHitList)->topLevelItem(RowOf("550")));
    EXPECT_EQ(Text(nfo_form_id::kProgress), "等待图片服务器响应");
    EXPECT_FALSE(SaveShown());

    // Exactly one of the two has arrived at this point.
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() + poster.count() == 1; }));
    EXPECT_FALSE(SaveShown()) << "only one of the two is in";
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 1 && poster.count() == 1; }));
    EXPECT_TRUE(SaveShown());
    EXPECT_TRUE(form->DetailsReady());
    EXPECT_TRUE(form->PosterReady());

    EXPECT_EQ(Text(nfo_form_id::kTitle), "Fight Club");
    EXPECT_EQ(Text(nfo_form_id::kInfo), "评分: 8.44/10   1999-10-15   139分钟");
    const QString plot = Element<QTextEdit>(nfo_form_id::kPlot)->toPlainText();
    EXPECT_TRUE(plot.startsWith("A ticking-time-bomb insomniac")) << plot.toStdString();
    EXPECT_TRUE(plot.endsWith("toward oblivion.")) << plot.toStdString();
    EXPECT_EQ(Text(nfo_form_id::kProgress), "下载完成");
    // A pixel inside the poster area must be close to the blue of the served picture.
    EXPECT_TRUE(test::Near(
        Element<QWidget>(nfo_form_id::kPoster)->grab().toImage().pixelColor(100, 40), Qt::blue));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const auto detailRequest = std::find_if(
        requests.begin(), requests.end(),
        [](const test::HttpRequest& request) { return request.path == "/3/movie/550"; });
    ASSERT_NE(detailRequest, requests.end());
    // The detail request asks for credits, translations and alternative titles in the same call.
    EXPECT_THAT(detailRequest->query,
                HasSubstr("append_to_response=credits,translations,alternative_titles"));
}

INSTANTIATE_TEST_SUITE_P(Orders, NfoFormArrivalTest,
                         testing::Values(ArrivalCase{"DetailsFirst", 0, 700},
                                         ArrivalCase{"PosterFirst", 700, 0}),
                         test::CaseName());

// The thumbnail is seeded red at 300x450, and the chosen hit's details come from another fixture.
// Selecting the hit says at once that no poster exists, marks the poster ready and starts no
// download. The save button then waits only for the details.
TEST_F(NfoFormTest, AHitWithoutPosterCanBeSavedAndKeepsTheThumbnailAndWhatItLacks) {
    const auto thumbnail = ThumbnailCachePath(video);
    test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
    Open();
    SearchAndWait();
    const int row = FirstRowWithoutPoster();
    ASSERT_GE(row, 0);
    const std::string id = form->Hits()[row].filmId;
    server.Route("/3/movie/" + id, test::Reply(test::TmdbFixture("jdrouet-movie-latest.json")));

    form->SelectHit(row);
    EXPECT_EQ(Text(nfo_form_id::kProgress), "此影视没有收录海报");
    EXPECT_TRUE(form->NoPoster());
    EXPECT_TRUE(form->PosterReady());
    EXPECT_FALSE(SaveShown());
    ASSERT_TRUE(test::WaitUntil([&] { return SaveShown(); }));
    // Nobody rated the film, and the service does not know its running time (it sends 0).
    EXPECT_EQ(Text(nfo_form_id::kInfo), "暂无评分");

    SaveAsListed();
    // Empty never replaces full: the thumbnail stays, and the store row keeps its date and
    // actors.
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
    EXPECT_EQ(RequestsFor(std::string("/t/p/w500") + kFightClubPoster), 0u);
    // Only the name changes in the store: Fight Club's saves ask for three updates, but this one
    // asks for no RunTime or Actor update.
    EXPECT_THAT(host.calls, ElementsAre("1212 Name=Better Than Me", "1513 " + video.string()));
}

// Percentages round half up: 1 of 8 is 12.5 → 13 and 3 of 8 is 37.5 → 38, while 1 of 3 is 33.3 →
// 33. 199 of 200 is 99.5 → 100 but still reads as downloading, because only received equal to
// total gives "下载完成". 0 of 0 gives the no-poster text. An unknown total (0) with bytes received is
// shown in KB, so 1500 reads as 2KB.
TEST_F(NfoFormTest, ProgressTexts) {
    const std::tuple<std::uint64_t, std::uint64_t, const char*> cases[] = {
        {0, 0, "此影视没有收录海报"}, {512, 2048, "下载中25%"}, {2048, 2048, "下载完成"},
        {1, 8, "下载中13%"},          {3, 8, "下载中38%"},      {1, 3, "下载中33%"},
        {2, 3, "下载中67%"},          {0, 100, "下载中0%"},     {199, 200, "下载中100%"},
        {1500, 0, "下载中2KB"},
    };
    for (const auto& [received, total, text] : cases) {
        EXPECT_EQ(NfoForm::ProgressText(received, total).toStdString(), text)
            << received << " of " << total;
    }

    Open();
    // ShowProgress(0, 0) marks the hit as having no poster. A partial download keeps that mark;
    // only a finished one clears it.
    form->ShowProgress(0, 0);
    EXPECT_TRUE(form->NoPoster());
    form->ShowProgress(512, 2048);
    EXPECT_EQ(Text(nfo_form_id::kProgress), "下载中25%");
    EXPECT_TRUE(form->NoPoster()) << "only a finished download clears it";
    form->ShowProgress(2048, 2048);
    EXPECT_FALSE(form->NoPoster());
}

// Replies are tagged with the film id they were made for. Messages tagged with an id other than
// the selected 550 are counted as handled but change nothing. The real poster is delayed 300 ms so
// that the stray messages come before it.
TEST_F(NfoFormTest, RepliesForAnotherHitThanTheSelectedOneAreDropped) {
    server.Route(std::string("/t/p/w500") + kFightClubPoster,
                 test::Reply(test::PosterJpeg(Qt::blue))
                     .Type("image/jpeg")
                     .DelayReply(std::chrono::milliseconds(300)));
    Open();
    SearchAndWait();
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 1; }));
    ASSERT_TRUE(form->DetailsReady());

    // Late messages for a hit that is no longer selected change nothing.
    QSignalSpy poster(form.get(), &NfoForm::posterHandled);
    form->OnPosterDownloaded("973534");
    form->OnFilmDetails(ReadDetailReply(test::TmdbFixture("jdrouet-movie-latest.json")), "973534");
    // The stray detail reply brings the details count to 2, and the stray poster message is seen
    // before the real one.
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 2 && poster.count() >= 1; }));
    EXPECT_EQ(form->CurrentPage().title, "Fight Club");
    ASSERT_TRUE(test::WaitUntil([&] { return poster.count() == 2; }));
    EXPECT_TRUE(SaveShown());
}

// The poster stalls forever after 2000 bytes, so its download is still running when another hit is
// chosen.
TEST_F(NfoFormTest, SelectingAnotherHitStopsTheRunningPosterDownload) {
    // The poster sends a little and then stalls.
    server.Route(std::string("/t/p/w500") + kFightClubPoster,
                 test::Reply(test::PosterJpeg(Qt::blue))
                     .Type("image/jpeg")
                     .StallAfter(2000, test::kForever));
    Open();
    SearchAndWait();
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return Text(nfo_form_id::kProgress).startsWith("下载中"); }));

    const int row = FirstRowWithoutPoster();
    // The poster-less hit gets the other fixture as its details.
    server.Route("/3/movie/" + form->Hits()[row].filmId,
                 test::Reply(test::TmdbFixture("jdrouet-movie-latest.json")));
    form->SelectHit(row);
    ASSERT_TRUE(test::WaitUntil([&] { return form->WorkersIdle(); }));
    QApplication::processEvents();  // whatever the workers told before they ended
    EXPECT_EQ(Text(nfo_form_id::kProgress), "此影视没有收录海报")
        << "no late progress of the stopped download";
    EXPECT_TRUE(form->NoPoster());
    // The stopped download leaves no temp.jpg in the temp folder.
    EXPECT_FALSE(std::filesystem::exists(TempFolder() / "temp.jpg"));
    EXPECT_TRUE(SaveShown());
}

// --- A hit without usable details ------------------------------------------------------

struct DetailFailureCase {
    const char* name;
    test::HttpReply reply;
    const char* shown;  // what the info element says
};

void PrintTo(const DetailFailureCase& c, std::ostream* out) { *out << c.name; }

class NfoFormDetailFailureTest : public NfoFormTest,
                                 public testing::WithParamInterface<DetailFailureCase> {};

// An NFO with its own title and id is in place beforehand. After a detail failure it must be
// byte-for-byte unchanged, the store row keeps "Heat.1995", no store call is made and no message
// box appears. The poster arriving on its own must not make the save button show.
TEST_P(NfoFormDetailFailureTest, SaysWhyAndNeverOffersASave) {
    test::WriteFile(home.path() / "films" / "Heat.1995.nfo",
                    "<movie><title>Heat</title><uniqueid>949</uniqueid></movie>");
    const std::string nfoBefore = test::ReadFile(home.path() / "films" / "Heat.1995.nfo");
    server.Route("/3/movie/550", GetParam().reply);
    WebLimits limits;
    limits.completion = std::chrono::milliseconds(800);
    // The 800 ms limit bounds the Silent case.
    Open(limits);
    SearchAndWait();
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    QSignalSpy poster(form.get(), &NfoForm::posterHandled);
    form->SelectHit(RowOf("550"));
    // This text is shown at once on selection, before any reply arrives.
    EXPECT_EQ(Text(nfo_form_id::kInfo), "正在获取影片信息…");
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 1 && poster.count() == 1; }));
    ASSERT_TRUE(test::WaitUntil([&] { return form->WorkersIdle(); }));
    QApplication::processEvents();  // whatever the workers told before they ended

    EXPECT_EQ(Text(nfo_form_id::kInfo).toStdString(), GetParam().shown);
    EXPECT_EQ(Text(nfo_form_id::kTitle), "");
    EXPECT_FALSE(form->DetailsReady());
    EXPECT_TRUE(form->PosterReady()) << "the poster came";
    EXPECT_FALSE(SaveShown());
    form->Save();  // the hidden button does nothing: no list of changes either
    EXPECT_EQ(form->ChangeList(), nullptr);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.store.GetItem(video.string(), FilmColumn::kName), "Heat.1995");
    EXPECT_EQ(test::ReadFile(home.path() / "films" / "Heat.1995.nfo"), nfoBefore);
    EXPECT_EQ(LookupSidecars(video).title, "Heat") << "the film keeps its title";
    EXPECT_THAT(notifier.notices, IsEmpty());
}

// A 404 and a 500 each give their own text, and a reply that never comes gives the timeout text.
// HTML and an empty body both count as unreadable. A JSON object holding only an id has no film in
// it.
INSTANTIATE_TEST_SUITE_P(
    Replies, NfoFormDetailFailureTest,
    testing::Values(
        DetailFailureCase{"NotFound",
                          test::Reply(R"({"status_message":"The resource you requested could )"
                                      R"(not be found.","status_code":34})",
                                      404),
                          "获取影片信息失败: 影片数据库中没有这部影片"},
        DetailFailureCase{"ServerError", test::Reply("<html>oops</html>", 500).Type("text/html"),
                          "获取影片信息失败: 影片数据库返回了 HTTP 500"},
        DetailFailureCase{"Silent", test::Reply("{}").DelayReply(test::kForever),
                          "获取影片信息失败: 服务器没有及时响应"},
        DetailFailureCase{"NotJson", test::Reply("<html>gateway</html>").Type("text/html"),
                          "获取影片信息失败: 影片数据库的回复无法读取"},
        DetailFailureCase{"NoFilm", test::Reply(R"({"id":550})"),
                          "获取影片信息失败: 影片数据库的回复中没有影片信息"},
        DetailFailureCase{"Empty", test::Reply(""), "获取影片信息失败: 影片数据库的回复无法读取"}),
    test::CaseName());

// The address goes bad after the search, which shows that each request reads the current settings.
// The info line says the server cannot be reached, and the save button stays hidden.
TEST_F(NfoFormTest, ADetailRequestToADeadServerSaysSo) {
    Open();
    SearchAndWait();
    // The service goes away between the search and the choice.
    PointAt("http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()));
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 1; }));
    EXPECT_THAT(Text(nfo_form_id::kInfo).toStdString(),
                testing::StartsWith("获取影片信息失败: 无法连接服务器"));
    ASSERT_TRUE(test::WaitUntil([&] { return form->WorkersIdle(); }));
    QApplication::processEvents();  // whatever the workers told before they ended
    EXPECT_FALSE(SaveShown());
}

// --- A hit whose poster cannot be had ------------------------------------------------------

struct PosterFailureCase {
    const char* name;
    std::string posterPath;  // the hit's poster_path in the search reply
    test::HttpReply reply;   // what the image host answers
    const char* reason;
};

void PrintTo(const PosterFailureCase& c, std::ostream* out) { *out << c.name; }

class NfoFormPosterFailureTest : public NfoFormTest,
                                 public testing::WithParamInterface<PosterFailureCase> {};

// The search reply is cut to its first hit, with the case's poster path or none. Whatever the
// poster failure, the details still make the save button show, and the progress line says why. The
// save keeps the old red thumbnail while still writing the store, the NFO and its cached copy, and
// the thumbnail's folder must hold nothing else.
TEST_P(NfoFormPosterFailureTest, SavesWithoutItAfterSayingSo) {
    const auto thumbnail = ThumbnailCachePath(video);
    test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
    // The search finds Fight Club with the case's poster path.
    auto reply = nlohmann::json::parse(search);
    reply["results"] = {reply["results"][0]};
    if (GetParam().posterPath.empty()) {
        // An empty case path means the key is removed, not set to an empty string.
        reply["results"][0].erase("poster_path");
    } else {
        reply["results"][0]["poster_path"] = GetParam().posterPath;
    }
    server.Route("/3/search/movie", test::Reply(reply.dump()));
    server.Route("/t/p/w500/gone.jpg", GetParam().reply);
    Open();
    SearchAndWait(1);
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    form->SelectHit(0);
    ASSERT_TRUE(test::WaitUntil([&] { return SaveShown(); }));
    ASSERT_EQ(details.count(), 1);
    const std::string notice =
        std::string("海报下载失败: ") + GetParam().reason + "\n保存时保留原有海报";
    EXPECT_EQ(Text(nfo_form_id::kProgress).toStdString(), notice);
    EXPECT_NE(Text(nfo_form_id::kProgress), "等待图片服务器响应");

    SaveAsListed();
    EXPECT_THAT(notifier.notices, IsEmpty());
    EXPECT_THAT(host.calls, ElementsAre("1212 Name=Fight Club", "1212 RunTime=1999-10-15",
                                        "1212 Actor=Edward Norton|Brad Pitt|Helena Bonham Carter",
                                        "1513 " + video.string()));
    // The film keeps its old thumbnail; the NFO is written.
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));
    NfoData read;
    ASSERT_TRUE(ReadNfo(home.path() / "films" / "Heat.1995.nfo", read));
    EXPECT_EQ(read.title, "Fight Club");
    EXPECT_EQ(LookupSidecars(video).title, "Fight Club");
}

// "/../gone.jpg" is refused as unfit before any request is made, hence the "unused" reply. The
// cut-off case serves only the first 900 bytes of a real picture, which cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Posters, NfoFormPosterFailureTest,
    testing::Values(
        PosterFailureCase{"NotFound", "/gone.jpg", test::Reply("not found", 404),
                          "服务器返回了 HTTP 404"},
        PosterFailureCase{"NoPosterPath", "", test::Reply("unused"), "影片数据库没有给出海报路径"},
        PosterFailureCase{"UnfitPosterPath", "/../gone.jpg", test::Reply("unused"), "海报路径无效"},
        PosterFailureCase{
            "NotAPicture", "/gone.jpg",
            test::Reply("<html><body>502 Bad Gateway</body></html>").Type("image/jpeg"),
            "服务器返回的不是可读的图片"},
        PosterFailureCase{"CutOffPicture", "/gone.jpg",
                          test::Reply(test::PosterJpeg(Qt::blue).substr(0, 900)).Type("image/jpeg"),
                          "服务器返回的不是可读的图片"}),
    test::CaseName());

// A file sits where the temp folder should be. Selecting the hit reports the failure at once, both
// as a notice and in the progress line, and requests no poster. The detail request already made
// still comes in, and the save goes through without a poster.
TEST_F(NfoFormTest, ATempFolderThatCannotBeMadeSavesWithoutThePoster) {
    const auto thumbnail = ThumbnailCachePath(video);
    test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
    test::WriteFile(TempFolder(), "a file where the folder should be");
    Open();
    SearchAndWait();
    QSignalSpy details(form.get(), &NfoForm::detailReplyHandled);
    form->SelectHit(RowOf("550"));
    EXPECT_THAT(notifier.notices, ElementsAre("错误:无法创建目录"));
    EXPECT_EQ(Text(nfo_form_id::kProgress), "海报下载失败: 无法创建目录\n保存时保留原有海报");
    ASSERT_TRUE(test::WaitUntil([&] { return details.count() == 1; }));
    EXPECT_TRUE(form->DetailsReady()) << "the detail request was already made";
    EXPECT_TRUE(SaveShown());
    EXPECT_EQ(RequestsFor(std::string("/t/p/w500") + kFightClubPoster), 0u);
    SaveAsListed();
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
    EXPECT_EQ(host.store.GetItem(video.string(), FilmColumn::kName), "Fight Club");
}

// --- Saving --------------------------------------------------------------------------------

TEST_F(NfoFormTest, SaveWritesTheNfoThumbnailWallAndStoreThenShowsTheFilm) {
    const auto thumbnail = ThumbnailCachePath(video);
    test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
    host.AddToWall(kLibraryGroup, (home.path() / "films" / "Other.mkv").string(), "Other");
    host.AddToWall(kLibraryGroup, video.string(), "Heat.1995");
    host.AddToWall(kSearchGroup, video.string(), "Heat.1995");
    Open();
    SearchAndWait();
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return SaveShown(); }));

    QSignalSpy finished(form.get(), &QDialog::finished);
    Element<QPushButton>(nfo_form_id::kSaveButton)->click();
    EXPECT_EQ(finished.count(), 0) << "the list of changes comes first";
    ConfirmChanges();

    EXPECT_THAT(host.calls, ElementsAre("1212 Name=Fight Club", "1212 RunTime=1999-10-15",
                                        "1212 Actor=Edward Norton|Brad Pitt|Helena Bonham Carter",
                                        "1513 " + video.string()));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());

    // The store row.
    EXPECT_EQ(host.store.GetItem(video.string(), FilmColumn::kName), "Fight Club");
    // The RunTime column receives the release date, as the expected store calls also show.
    EXPECT_EQ(host.store.GetItem(video.string(), FilmColumn::kRunTime), "1999-10-15");
    // Actors are joined with '|' in cast order, without the empty-named entry.
    EXPECT_EQ(host.store.GetItem(video.string(), FilmColumn::kActor),
              "Edward Norton|Brad Pitt|Helena Bonham Carter");
    // The new actor's label finds the film.
    EXPECT_THAT(host.store.SearchActors("Brad Pitt").paths, ElementsAre(video.string()));

    // Both wall items of the film, and not the other film.
    for (int group : {kLibraryGroup, kSearchGroup}) {
        const int index = host.wall.FindItem(group, video.string());
        ASSERT_GE(index, 0);
        const WallItem* record = host.wall.ItemData(group, index);
        EXPECT_EQ(record->title, "Fight Club") << group;
        EXPECT_EQ(record->thumbnail, thumbnail.string());
        EXPECT_EQ(record->date, "1999-10-15");
    }
    // Index 0 of the library group is the other film, which keeps its title.
    EXPECT_EQ(host.wall.ItemData(kLibraryGroup, 0)->title, "Other");

    // The thumbnail: the new poster, whole, and nothing else left in the folder.
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::blue));
    // The new poster replaces the thumbnail at its full 300x450 size.
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail.string())).size(), QSize(300, 450));
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));

    // The NFO beside the video (there was none), with the cast and the first company, and its
    // cached copy.
    const auto nfo = home.path() / "films" / "Heat.1995.nfo";
    EXPECT_EQ(test::ReadFile(NfoCachePath(video)), test::ReadFile(nfo));
    const std::string text = test::ReadFile(nfo);
    // The NFO uses tab indentation and CRLF line ends; runtime is 139, taken from the details.
    EXPECT_THAT(text, HasSubstr("\t<title>Fight Club</title>\r\n"
                                "\t<originaltitle>Fight Club</originaltitle>\r\n"
                                "\t<runtime>139</runtime>\r\n"));
    EXPECT_THAT(text, HasSubstr("\t<studio>Fox 2000 Pictures</studio>\r\n"
                                "\t<premiered>1999-10-15</premiered>\r\n"
                                "\t<year>1999</year>\r\n\t<rating>8.44</rating>\r\n"
                                "\t<uniqueid type=\"tmdb\" default=\"true\">550</uniqueid>\r\n"
                                "\t<genre>Drama</genre>\r\n"
                                "\t<actor>\r\n\t\t<name>Edward Norton</name>\r\n"
                                "\t\t<role>The Narrator</role>\r\n\t</actor>\r\n"
                                "\t<actor>\r\n\t\t<name>Brad Pitt</name>\r\n"
                                "\t\t<role>Tyler Durden</role>\r\n\t</actor>\r\n"));
    EXPECT_THAT(text, HasSubstr("<plot>\r\n\t  A ticking-time-bomb")) << "saved as received";
    NfoData read;
    ASSERT_TRUE(ReadNfo(nfo, read));
    EXPECT_THAT(read.actors, ElementsAre("Edward Norton", "Brad Pitt", "Helena Bonham Carter"));
    EXPECT_EQ(LookupSidecars(video).title, "Fight Club") << "the film reads back with its title";
    EXPECT_THAT(notifier.notices, IsEmpty());
}

// The existing NFO holds elements the form does not produce: an imdb id, a set and file info. The
// save rewrites the title and adds the new elements in place, keeping those three after the last
// actor and before </movie>. It leaves no other file next to the video.
TEST_F(NfoFormTest, SaveUpdatesAnNfoBesideTheVideoInPlace) {
    const auto nfo = home.path() / "films" / "Heat.1995.nfo";
    const std::string kept =
        "\r\n\t<uniqueid type=\"imdb\">tt0137523</uniqueid>"
        "\r\n\t<set>\r\n\t\t<name>Fincher</name>\r\n\t</set>"
        "\r\n\t<fileinfo>\r\n\t\t<streamdetails/>\r\n\t</fileinfo>";
    test::WriteFile(nfo, "<movie>\r\n\t<title>Heat</title>" + kept + "\r\n</movie>\r\n");
    Open();
    SearchAndWait();
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return SaveShown(); }));
    SaveAsListed();
    const std::string text = test::ReadFile(nfo);
    EXPECT_TRUE(text.starts_with("<movie>\r\n\t<title>Fight Club</title>\r\n")) << text;
    EXPECT_TRUE(
        text.ends_with("\t\t<role>Marla Singer</role>\r\n\t</actor>" + kept + "\r\n</movie>\r\n"))
        << text;
    EXPECT_THAT(test::FileNames(nfo.parent_path()), ElementsAre("Heat.1995.mkv", "Heat.1995.nfo"));
    EXPECT_THAT(notifier.notices, IsEmpty());
}

// The thumbnail path and the NFO path are both made into folders with a file inside, so neither
// can be written. The save still reports both, asks for the same three store updates and closes.
// Both folders are left untouched, and the cached NFO copy is written.
TEST_F(NfoFormTest, BusyFilesAreReportedAndTheSaveStillCloses) {
    const auto thumbnail = ThumbnailCachePath(video);
    test::WriteFile(thumbnail / "inside", "x");
    // A folder where the NFO beside the video would go cannot be replaced, even by root.
    const auto nfo = home.path() / "films" / "Heat.1995.Nfo";
    test::WriteFile(nfo / "inside", "x");
    Open();
    SearchAndWait();
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(test::WaitUntil([&] { return SaveShown(); }));
    SaveAsListed();
    EXPECT_THAT(notifier.notices,
                ElementsAre("文件占用:海报文件占用,请稍后再试",
                            "提示:无法写入影片旁的 NFO 文件, 影片信息只保存到了程序的缓存中:\n" +
                                nfo.string()));
    EXPECT_THAT(host.calls, ElementsAre("1212 Name=Fight Club", "1212 RunTime=1999-10-15",
                                        "1212 Actor=Edward Norton|Brad Pitt|Helena Bonham Carter",
                                        "1513 " + video.string()));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(test::ReadFile(thumbnail / "inside"), "x");
    EXPECT_EQ(test::ReadFile(nfo / "inside"), "x");
    EXPECT_EQ(LookupSidecars(video).title, "Fight Club") << "the cached copy is written";
}

// The details never come, and the poster stalls after 100 bytes. Waiting for three requests makes
// sure all of them are in flight. The close button then rejects the form, the workers are already
// idle when the click returns, and destroying the form still takes under 2 s. No save is applied.
TEST_F(NfoFormTest, ClosingWhileRequestsHangEndsAtOnce) {
    server.Route("/3/movie/550", test::Reply("{}").DelayReply(test::kForever));
    server.Route(std::string("/t/p/w500") + kFightClubPoster,
                 test::Reply(test::PosterJpeg(Qt::blue)).StallAfter(100, test::kForever));
    Open();
    SearchAndWait();
    form->SelectHit(RowOf("550"));
    ASSERT_TRUE(server.WaitForRequests(3));
    QElapsedTimer timer;
    timer.start();
    Element<QAbstractButton>(nfo_form_id::kCloseButton)->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(form->WorkersIdle());
    form.reset();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(host.calls.empty());
}

// WhenModalShown's callback receives the modal widget. It checks that the widget is an editor for
// this video and rejects it, which is what lets ShowNfoForm return.
TEST_F(NfoFormTest, ShowNfoFormRunsModallyUntilClosed) {
    bool sawEditor = false;
    test::WhenModalShown([&](QWidget* modal) {
        auto* editor = qobject_cast<NfoForm*>(modal);
        sawEditor = editor != nullptr && editor->VideoPath() == video.string();
        if (editor != nullptr) editor->reject();
    });
    ShowNfoForm(
        &host.window, video.string(), [&](const FilmSaved& saved) { host.Apply(saved); },
        &notifier);
    EXPECT_TRUE(sawEditor);
}

}  // namespace
}  // namespace cineshelf
