// The list of changes the metadata editor shows before it saves, against a loopback stand-in
// for the movie database. With CINESHELF_EDITOR_CHANGES_SHOT set the list is also drawn into
// that file (scripts/screenshot-editor makes docs/editor-changes.png this way).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "editor/film_changes_dialog.h"
#include "editor/nfo_form.h"
#include "editor/nfo_form_ids.h"
#include "editor_test_support.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/thumbnail.h"
#include "support/find_element.h"
#include "support/loopback_http_server.h"

namespace cineshelf {
namespace {

using testing::HasSubstr;
using testing::Not;

// Open serves the blue poster under /t/p/w500 followed by this path, so it and the route must
// agree; the string is used as given.
constexpr const char* kPosterPath = "/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg";

// What the user has beside the video: a longer title, a longer plot, four actors with photos,
// the service's rating in a media centre's list, and a poster of their own.
constexpr const char* kUsersNfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie>\n"
    "  <title>Fight Club (Director's Cut)</title>\n"
    "  <ratings>\n    <rating name=\"themoviedb\" max=\"10\" default=\"true\">\n"
    "      <value>8.1</value>\n      <votes>26000</votes>\n    </rating>\n  </ratings>\n"
    "  <runtime>151</runtime>\n"
    "  <plot>A ticking-time-bomb insomniac and a slippery soap salesman channel primal male "
    "aggression into a shocking new form of therapy. Their concept catches on, with underground "
    "\"fight clubs\" forming in every town, until an eccentric gets in the way and ignites an "
    "out-of-control spiral toward oblivion. The user's own notes on the cut follow here.</plot>\n"
    "  <genre>Drama</genre>\n"
    "  <actor>\n    <name>Edward Norton</name>\n    <role>The Narrator</role>\n"
    "    <thumb>https://image.example/norton.jpg</thumb>\n  </actor>\n"
    "  <actor>\n    <name>Brad Pitt</name>\n    <role>Tyler Durden</role>\n  </actor>\n"
    "  <actor>\n    <name>Helena Bonham Carter</name>\n  </actor>\n"
    "  <actor>\n    <name>Meat Loaf</name>\n    <role>Robert Paulson</role>\n  </actor>\n"
    "</movie>\n";

// Gives the form a notifier whose Show ignores all three of its arguments, so nothing the form
// reports reaches a user while the tests run.
class SilentNotifier : public Notifier {
  public:
    void Show(QWidget*, const QString&, const QString&) override {}
};

// The editor over a film with kUsersNfo and a red poster beside it; the service has Fight
// Club with a blue poster.
class ChangesScene {
  public:
    // Builds the scene in order and returns false at the first step that fails, so the caller
    // asserts once: the settings are written and loaded, the routes set and the files written
    // before the form is made, and Save runs only after a hit's details and poster are in.
    bool Open() {
        const std::string search = test::TmdbFixture("ceg-search-movie.json");
        std::string detail = test::TmdbFixture("jdrouet-movie-details.json");
        // A closed server or a missing fixture file returns false here; an empty detail string
        // would otherwise make the parse below throw.
        if (!server.listening() || search.empty() || detail.empty()) return false;
        auto page = nlohmann::json::parse(detail);
        // The reply's credits are replaced with three cast members, one fewer than kUsersNfo has
        // and without its fourth actor, which gives the actors row its 4-to-3 counts.
        page["credits"] = {{"cast",
                            {{{"name", "Edward Norton"}, {"character", "The Narrator"}},
                             {{"name", "Brad Pitt"}, {"character", "Tyler Durden"}},
                             {{"name", "Helena Bonham Carter"}, {"character", "Marla Singer"}}}}};
        // Points both addresses in the settings file at the loopback server; LoadSettings follows
        // the write so the form made below asks this server.
        test::WriteFile(home.path() / "设置.ini", "[联网设置]\n接口地址=" + server.base() +
                                                      "\n图片地址=" + server.base() + "\n");
        LoadSettings();
        server.Route("/3/search/movie", test::Reply(search));
        server.Route("/3/movie/550", test::Reply(page.dump()));
        server.Route(std::string("/t/p/w500") + kPosterPath,
                     test::Reply(test::PosterJpeg(QColor(40, 70, 200))).Type("image/jpeg"));
        // An empty file is enough for the video; its path decides the thumbnail's cache path.
        test::WriteFile(video, "");
        test::WriteFile(nfo, kUsersNfo);
        // The poster beside the video is red and the service's is blue, so one sampled colour
        // tells which poster a picture came from.
        test::WriteFile(beside, test::PosterJpeg(QColor(200, 40, 40)));
        // The thumbnail starts as a copy of the red poster; the tests later read its corner to see
        // whether a save replaced it.
        MakePosterThumbnail(beside, thumbnail);

        form = std::make_unique<NfoForm>(&window, video.string(), &notifier);
        // Counts filmSaved signals, so a test can tell a confirmed save (1) from a cancelled one
        // (0).
        QObject::connect(form.get(), &NfoForm::filmSaved, form.get(),
                         [this](const FilmSaved&) { ++saves; });
        form->show();
        form->Search();
        // The hits arrive later from the server, so the scene polls; a false from WaitUntil means
        // the wait gave up and Open fails.
        if (!test::WaitUntil([&] { return !form->Hits().empty(); })) return false;
        form->SelectHit(0);
        // Save is called only once both the details and the poster are reported ready, since the
        // change list compares against them.
        if (!test::WaitUntil([&] { return form->DetailsReady() && form->PosterReady(); })) {
            return false;
        }
        // With changes to show, Save opens the change list instead of writing; a null list makes
        // Open return false.
        form->Save();
        return form->ChangeList() != nullptr;
    }

    FilmChangesDialog* List() { return form->ChangeList(); }
    // Each row's widgets carry an id of a base plus the field's enum value, e.g. the runtime box
    // is kChangeCheck + static_cast<int>(FilmField::kRuntime).
    QCheckBox* Check(FilmField field) {
        return FindElementAs<QCheckBox>(List(),
                                        nfo_form_id::kChangeCheck + static_cast<int>(field));
    }
    // Reads the label showing the field as the nfo has it now, found with the same id scheme as
    // Check.
    std::string Before(FilmField field) {
        return FindElementAs<QLabel>(List(), nfo_form_id::kChangeBefore + static_cast<int>(field))
            ->text()
            .toStdString();
    }
    // Reads the label showing the value a save would write for the field.
    std::string After(FilmField field) {
        return FindElementAs<QLabel>(List(), nfo_form_id::kChangeAfter + static_cast<int>(field))
            ->text()
            .toStdString();
    }
    // Clicks one of the list's buttons by its id, such as kChangesConfirm or kChangesCancel.
    void Press(int id) { FindElementAs<QPushButton>(List(), id)->click(); }

    // Declared first because the paths below are built from home.path(), and members are
    // initialised in declaration order.
    test::TempHome home;
    test::LoopbackHttpServer server;
    QWidget window;
    SilentNotifier notifier;
    std::filesystem::path video = home.path() / "films" / "Fight.Club.1999.mkv";
    std::filesystem::path nfo = home.path() / "films" / "Fight.Club.1999.nfo";
    std::filesystem::path beside = home.path() / "films" / "Fight.Club.1999-poster.jpg";
    // Comes after video because it is computed from it.
    std::filesystem::path thumbnail = ThumbnailCachePath(video);
    // Declared after window and notifier, so it is destroyed before the parent and notifier it
    // holds pointers to.
    std::unique_ptr<NfoForm> form;
    int saves = 0;
};

class EditorChangesTest : public testing::Test {
  protected:
    void SetUp() override {
        // Open needs the recorded replies, so the suite is skipped rather than failed when they
        // are absent.
        if (test::RealFixtures().empty()) GTEST_SKIP() << "real TMDb fixtures absent";
        ASSERT_TRUE(scene.Open());
    }
    ChangesScene scene;
};

// Fields kUsersNfo lacks show (无) before and are checked, a shorter title and fewer actors are
// offered but unchecked, runtime and rating are replaced and checked, and the equal genre row is
// disabled with 不变.
TEST_F(EditorChangesTest, ShowsEachFieldNowAndAfterWithTheDefaultChecks) {
    struct Row {
        FilmField field;
        std::string before, after;
        bool enabled, checked;
    };
    const Row rows[] = {
        // A shorter value is not taken unless the user checks it.
        {FilmField::kTitle, "Fight Club (Director's Cut)", "Fight Club", true, false},
        {FilmField::kOriginalTitle, "(无)", "Fight Club", true, true},
        {FilmField::kDate, "(无)", "1999-10-15", true, true},
        {FilmField::kRuntime, "151", "139", true, true},
        {FilmField::kStudio, "(无)", "Fox 2000 Pictures", true, true},
        {FilmField::kGenres, "Drama", "不变", false, false},
        {FilmField::kActors, "共 4 人: Edward Norton、Brad Pitt、Helena Bonham Carter、Meat Loaf",
         "共 3 人: Edward Norton、Brad Pitt、Helena Bonham Carter", true, false},
        {FilmField::kRating, "8.1 / 10", "8.44 / 10", true, true},
    };
    // SCOPED_TRACE tags each failure with the field's label, since one loop checks every row.
    for (const Row& row : rows) {
        SCOPED_TRACE(FieldLabel(row.field));
        EXPECT_EQ(scene.Before(row.field), row.before);
        EXPECT_EQ(scene.After(row.field), row.after);
        EXPECT_EQ(scene.Check(row.field)->isEnabled(), row.enabled);
        EXPECT_EQ(scene.Check(row.field)->isChecked(), row.checked);
    }
    // The plot is checked outside the table: only the user's added sentence is looked for, and the
    // shorter reply leaves it unchecked.
    EXPECT_THAT(scene.Before(FilmField::kPlot), HasSubstr("The user's own notes"));
    EXPECT_FALSE(scene.Check(FilmField::kPlot)->isChecked()) << "the reply's plot is shorter";
    // The user's poster stays unless they choose the downloaded one, shown beside it.
    QCheckBox* poster = scene.Check(FilmField::kPoster);
    EXPECT_TRUE(poster->isEnabled());
    EXPECT_FALSE(poster->isChecked());
    // Each poster element is drawn into an image and sampled 10 px from the top in the middle
    // column, above the white band PosterJpeg puts across the centre.
    const QImage now = FindElement(scene.List(), nfo_form_id::kChangesPosterNow)->grab().toImage();
    const QImage downloaded =
        FindElement(scene.List(), nfo_form_id::kChangesPosterNew)->grab().toImage();
    // Near allows 24 per channel, which absorbs the colour drift of JPEG.
    EXPECT_TRUE(test::Near(now.pixelColor(now.width() / 2, 10), QColor(200, 40, 40)));
    EXPECT_TRUE(test::Near(downloaded.pixelColor(downloaded.width() / 2, 10), QColor(40, 70, 200)));
}

// Unchecking runtime leaves the other defaults, so this save writes the added fields and the
// rating but keeps title, runtime, plot, actors and poster.
TEST_F(EditorChangesTest, OnlyCheckedFieldsAreWritten) {
    scene.Check(FilmField::kRuntime)->setChecked(false);
    scene.Press(nfo_form_id::kChangesConfirm);
    EXPECT_EQ(scene.saves, 1);

    NfoData after;
    ASSERT_TRUE(ReadNfo(scene.nfo, after));
    EXPECT_EQ(after.runtimeMinutes, "151") << "unchecked: kept";
    EXPECT_EQ(after.title, "Fight Club (Director's Cut)");
    EXPECT_EQ(after.actors.size(), 4u);
    EXPECT_EQ(after.studio, "Fox 2000 Pictures");
    EXPECT_EQ(after.premiered, "1999-10-15");
    const std::string text = test::ReadFile(scene.nfo);
    // The kept actor still has the photo link it had in kUsersNfo.
    EXPECT_THAT(text, HasSubstr("<thumb>https://image.example/norton.jpg</thumb>"));
    // The rating is updated inside the existing ratings entry and its 26000 votes stay, with no
    // separate rating element added.
    EXPECT_THAT(text, HasSubstr("      <value>8.44</value>\n      <votes>26000</votes>"));
    EXPECT_THAT(text, Not(HasSubstr("  <rating>"))) << "one rating, in the list";
    EXPECT_EQ(ReadNfoDatabaseFields(scene.nfo).rating, "8.44");
    // The poster was unchecked by default, so the thumbnail is still the red one made in Open.
    EXPECT_TRUE(test::Near(test::CornerColour(scene.thumbnail), QColor(200, 40, 40)));
}

// Checking the poster turns only the thumbnail blue; the user's file beside the video stays red.
TEST_F(EditorChangesTest, ChoosingTheDownloadedPosterReplacesTheThumbnailOnly) {
    scene.Check(FilmField::kPoster)->setChecked(true);
    scene.Press(nfo_form_id::kChangesConfirm);
    EXPECT_TRUE(test::Near(test::CornerColour(scene.thumbnail), QColor(40, 70, 200)));
    EXPECT_TRUE(test::Near(test::CornerColour(scene.beside), QColor(200, 40, 40)));
}

// Cancel must leave the nfo byte for byte as kUsersNfo and keep the form open, and a second Save
// shows the list again.
TEST_F(EditorChangesTest, CancelWritesNothingAndTheEditorStaysOpen) {
    scene.Press(nfo_form_id::kChangesCancel);
    EXPECT_EQ(scene.saves, 0);
    EXPECT_EQ(test::ReadFile(scene.nfo), kUsersNfo);
    EXPECT_TRUE(scene.form->isVisible());
    scene.form->Save();
    ASSERT_NE(scene.List(), nullptr) << "the list comes again";
}

// Uses a scene of its own and saves the list to CINESHELF_EDITOR_CHANGES_SHOT when that is set and
// non-empty, otherwise into the temporary home.
TEST(EditorScreenshot, ChangeListBeforeSaving) {
    if (test::RealFixtures().empty()) GTEST_SKIP() << "real TMDb fixtures absent";
    ChangesScene scene;
    ASSERT_TRUE(scene.Open());
    FilmChangesDialog* list = scene.List();
    // The list may become visible after Open returns, so the test waits for it before grabbing.
    ASSERT_TRUE(test::WaitUntil([&] { return list->isVisible(); }));
    QApplication::processEvents();  // the layout and paint those asked for
    const QImage shot = list->grab().toImage();
    const char* target = std::getenv("CINESHELF_EDITOR_CHANGES_SHOT");
    const QString file = target != nullptr && *target != '\0'
                             ? QString::fromLocal8Bit(target)
                             : QString::fromStdString((scene.home.path() / "changes.png").string());
    ASSERT_TRUE(shot.save(file, "PNG")) << file.toStdString();
}

}  // namespace
}  // namespace cineshelf
