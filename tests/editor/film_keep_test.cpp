// A save from the movie database never removes what the reply does not replace: a field the
// reply leaves empty keeps the NFO's own, no empty element is written, and the poster beside
// the video stays the film's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "editor_test_support.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/thumbnail.h"
#include "online/film_save.h"
#include "support/case_names.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// An NFO full of data, as a media centre leaves it: roles and photos of the actors too.
constexpr const char* kFullNfo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<movie>\n"
    "    <title>Heat</title>\n"
    "    <originaltitle>Heat (1995)</originaltitle>\n"
    "    <runtime>170</runtime>\n"
    "    <plot>Hunters and their prey--Neil and his professional criminal crew hunt to score "
    "big money targets while a detective and his team track them.</plot>\n"
    "    <studio>Warner Bros.</studio>\n"
    "    <premiered>1995-12-15</premiered>\n"
    "    <year>1995</year>\n"
    "    <rating>6.5</rating>\n"
    "    <genre>Action</genre>\n"
    "    <genre>Crime</genre>\n"
    "    <actor>\n        <name>Al Pacino</name>\n        <role>Vincent Hanna</role>\n"
    "        <thumb>https://image.example/pacino.jpg</thumb>\n    </actor>\n"
    "    <actor>\n        <name>Robert De Niro</name>\n        <role>Neil McCauley</role>\n"
    "        <thumb>https://image.example/deniro.jpg</thumb>\n    </actor>\n"
    "</movie>\n";

// A reply with a new value in every field.
FilmDetails NewPage() {
    // Each field this page sets differs from kFullNfo's value, so a kept value can only have come
    // from the NFO and a replaced one only from the reply. Each case then empties one field of
    // this page.
    FilmDetails page;
    page.filmId = "949";
    page.title = "Heat Again";
    page.originalTitle = "Heat Again (2024)";
    page.releaseDate = "2024-02-02";
    page.runtimeMinutes = "181";
    page.plot = "A new plot.";
    page.studio = "New Regency";
    page.genres = "Drama";
    page.cast = {{"Somebody New", "Hanna"}};
    page.voteAverage = "7.9";
    return page;
}

// One parameter of KeptFieldTest: how to empty one field of the reply, how to read that field back
// after the save, the value kFullNfo gave it, and the element name that must not appear empty.
struct KeptCase {
    const char* name;
    std::function<void(FilmDetails&)> empty;  // the reply leaves this field empty
    // Reads the field from whichever view of the NFO holds it: NfoData for title, premiered, plot,
    // runtime, studio, genres and actors, and NfoDatabaseFields for original title, year and
    // rating.
    std::function<std::string(const NfoData&, const NfoDatabaseFields&)> field;
    std::string before;   // the NFO's value, still there after the save
    std::string element;  // the element that must not be written empty
};

// googletest finds this overload by argument-dependent lookup, so failure messages and the case
// name show the name rather than a dump of the struct's bytes.
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }

// Joins names with '|', the form the Actors case expects; for example {"A", "B"} gives "A|B".
std::string Names(const std::vector<std::string>& names) {
    std::string text;
    // The separator goes before every name but the first, which is recognised by the text still
    // being empty.
    for (const auto& name : names) text += (text.empty() ? "" : "|") + name;
    return text;
}

// Each test gets a fresh home folder with an empty video and kFullNfo beside it under the same
// stem, so the save finds an existing NFO to update instead of creating one.
class KeptFieldTest : public testing::TestWithParam<KeptCase> {
  protected:
    void SetUp() override {
        LoadSettings();
        test::WriteFile(video, "");
        test::WriteFile(nfo, kFullNfo);
    }
    test::TempHome home;
    std::filesystem::path video = home.path() / "films" / "Heat.mkv";
    std::filesystem::path nfo = home.path() / "films" / "Heat.nfo";
};

// Keeps only the column updates, as "SqlName=text" strings, so a test can check which row columns
// a save touched; the thumbnail report and the notices are dropped.
class NoSink : public FilmSaveSink {
  public:
    void ThumbnailSaved(const Sidecars&, const FilmDetails&, ThumbnailOutcome) override {}
    void UpdateColumn(const ColumnUpdate& request) override {
        columns.push_back(std::string(SqlName(request.column)) + "=" + request.text);
    }
    void Notice(std::string_view, std::string_view) override {}
    std::vector<std::string> columns;
};

TEST_P(KeptFieldTest, TheNfosOwnValueStays) {
    const auto& param = GetParam();
    FilmDetails page = NewPage();
    param.empty(page);
    NoSink sink;
    // An unavailable poster leaves the thumbnail alone, so only the NFO and the row are under test
    // here.
    SaveFilm(video.string(), page, PreparedPoster::Unavailable(video), sink);

    NfoData after;
    ASSERT_TRUE(ReadNfo(nfo, after));
    // The emptied field must still hold the NFO's own value after the save.
    EXPECT_EQ(param.field(after, ReadNfoDatabaseFields(nfo)), param.before);
    const std::string text = test::ReadFile(nfo);
    // An empty element can be written self-closed or as an open and close pair, so neither form
    // may appear.
    EXPECT_THAT(text, Not(HasSubstr("<" + param.element + "/>")));
    EXPECT_THAT(text, Not(HasSubstr("<" + param.element + "></" + param.element + ">")));
    // The other fields take the reply's values.
    if (std::string(param.name) != "Title") {
        EXPECT_EQ(after.title, "Heat Again");
    }
    if (std::string(param.name) != "Plot") {
        EXPECT_EQ(after.plot, "A new plot.");
    }
    // After a partial update, the NFO cache must hold the same bytes as the NFO beside the video.
    EXPECT_EQ(test::ReadFile(NfoCachePath(video)), text) << "the copy is the same document";
}

// A field counts as empty in more forms than an empty string: a runtime of "0", a plot of only
// whitespace and a vote average of "0" are each treated as no value. The Date case reads both
// premiered and year, so "1995-12-15 1995" proves that neither was lost. The Plot case compares
// only the first 21 characters of the long plot.
INSTANTIATE_TEST_SUITE_P(
    Fields, KeptFieldTest,
    testing::Values(
        KeptCase{"Title", [](FilmDetails& p) { p.title.clear(); },
                 [](const NfoData& n, const NfoDatabaseFields&) { return n.title; }, "Heat",
                 "title"},
        KeptCase{"OriginalTitle", [](FilmDetails& p) { p.originalTitle.clear(); },
                 [](const NfoData&, const NfoDatabaseFields& d) { return d.originalTitle; },
                 "Heat (1995)", "originaltitle"},
        KeptCase{
            "Date", [](FilmDetails& p) { p.releaseDate.clear(); },
            [](const NfoData& n, const NfoDatabaseFields& d) { return n.premiered + " " + d.year; },
            "1995-12-15 1995", "premiered"},
        KeptCase{"RuntimeZero", [](FilmDetails& p) { p.runtimeMinutes = "0"; },
                 [](const NfoData& n, const NfoDatabaseFields&) { return n.runtimeMinutes; }, "170",
                 "runtime"},
        KeptCase{"Plot", [](FilmDetails& p) { p.plot = " \n"; },
                 [](const NfoData& n, const NfoDatabaseFields&) { return n.plot.substr(0, 21); },
                 "Hunters and their pre", "plot"},
        KeptCase{"Studio", [](FilmDetails& p) { p.studio.clear(); },
                 [](const NfoData& n, const NfoDatabaseFields&) { return n.studio; },
                 "Warner Bros.", "studio"},
        KeptCase{"Genres",
                 [](FilmDetails& p) {
                     // Both the joined text and the list are cleared, so the reply carries no
                     // genre in either form.
                     p.genres.clear();
                     p.genreList.clear();
                 },
                 [](const NfoData& n, const NfoDatabaseFields&) { return n.genres; },
                 "Action,Crime", "genre"},
        KeptCase{"Actors", [](FilmDetails& p) { p.cast.clear(); },
                 [](const NfoData& n, const NfoDatabaseFields&) { return Names(n.actors); },
                 "Al Pacino|Robert De Niro", "actor"},
        KeptCase{"Rating", [](FilmDetails& p) { p.voteAverage = "0"; },
                 [](const NfoData&, const NfoDatabaseFields& d) { return d.rating; }, "6.5",
                 "rating"}),
    test::CaseName());

// A kept actor is kept whole: its role and thumb lines stay under its name with the NFO's
// eight-space indentation. With no cast in the reply, the row gets only the Name and RunTime
// updates and no Actor update. The RunTime column carries the release date.
TEST_F(KeptFieldTest, KeptActorsKeepTheirRolesAndPhotosAndTheStoreRowItsActors) {
    FilmDetails page = NewPage();
    page.cast.clear();
    NoSink sink;
    SaveFilm(video.string(), page, PreparedPoster::Unavailable(video), sink);
    const std::string text = test::ReadFile(nfo);
    EXPECT_THAT(text, HasSubstr("        <role>Neil McCauley</role>\n"
                                "        <thumb>https://image.example/deniro.jpg</thumb>\n"));
    EXPECT_THAT(sink.columns, ElementsAre("Name=Heat Again", "RunTime=2024-02-02"));
}

// The poster the user put beside the video, and the thumbnail made of it.
class PosterBesideTest : public KeptFieldTest {
  protected:
    // A red picture lies beside the video, and the cached thumbnail is made from it. The blue
    // download stands for a poster the service sent, so each test can tell by colour which picture
    // ended up where.
    void SetUp() override {
        KeptFieldTest::SetUp();
        test::WriteFile(beside, test::PosterJpeg(Qt::red));
        // A fatal failure here stops the test before its body runs, since every check below
        // compares against this thumbnail.
        ASSERT_TRUE(MakePosterThumbnail(beside, thumbnail));
        test::WriteFile(download, test::PosterJpeg(Qt::blue));
    }
    std::filesystem::path beside = home.path() / "films" / "Heat-poster.jpg";
    std::filesystem::path thumbnail = ThumbnailCachePath(video);
    std::filesystem::path download = home.path() / "download.jpg";
};

// With a picture beside the video and no poster from the service, the save reports kKept and the
// thumbnail stays the red one made from that picture.
TEST_F(PosterBesideTest, TheServiceWithoutAPosterLeavesTheThumbnail) {
    NoSink sink;
    const auto outcome = SaveFilm(video.string(), NewPage(), PreparedPoster::None(video), sink);
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kKept);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
}

// Without a FieldChoice, a ready prepared poster is still not applied while a picture lies beside
// the video. Its temporary file must be deleted, leaving only the thumbnail in the cache folder.
TEST_F(PosterBesideTest, MatchingNeverReplacesIt) {
    NoSink sink;
    const auto outcome =
        SaveFilm(video.string(), NewPage(),
                 PreparedPoster::Make(download, video, DefaultThumbnailMaker()), sink);
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kKept);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()))
        << "the prepared thumbnail is not left behind";
    EXPECT_TRUE(test::Near(test::CornerColour(beside), Qt::red)) << "never touched";
}

// Choosing kPoster lets the prepared poster replace the thumbnail, which turns blue, while the
// picture beside the video stays red. Choosing only kTitle among the texts keeps runtime and
// studio from the NFO and limits the row to the Name update.
TEST_F(PosterBesideTest, TheUsersChoiceReplacesTheThumbnailButNotThePicture) {
    NoSink sink;
    FieldChoice chosen = {FilmField::kTitle, FilmField::kPoster};
    const auto outcome =
        SaveFilm(video.string(), NewPage(),
                 PreparedPoster::Make(download, video, DefaultThumbnailMaker()), sink, chosen);
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kReplaced);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::blue));
    EXPECT_TRUE(test::Near(test::CornerColour(beside), Qt::red));
    // Only the title was chosen of the texts.
    NfoData after;
    ASSERT_TRUE(ReadNfo(nfo, after));
    EXPECT_EQ(after.title, "Heat Again");
    EXPECT_EQ(after.runtimeMinutes, "170");
    EXPECT_EQ(after.studio, "Warner Bros.");
    EXPECT_THAT(sink.columns, ElementsAre("Name=Heat Again"));
}

// Skipped when the fixture files are not in the checkout. The reply gives a title but leaves the
// other fields empty or zero, so after the save everything but the title must equal what the
// fixture NFO held.
TEST(RealFilesKeptTest, AnEmptyFilmFromTheServiceLeavesAFullMediaCentreNfo) {
    const auto folder = test::RealFixtures();
    const std::string reply = test::TmdbFixture("jdrouet-movie-latest.json");
    if (folder.empty() || reply.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    test::TempHome home;
    LoadSettings();
    const auto video = home.path() / "films" / "Allegiant.mkv";
    const auto nfo = home.path() / "films" / "Allegiant.nfo";
    test::WriteFile(video, "");
    test::WriteFile(nfo, test::ReadFile(folder / "nfo" / "kodi_v18_movie_all.nfo"));
    NfoData before;
    ASSERT_TRUE(ReadNfo(nfo, before));
    const NfoDatabaseFields databaseBefore = ReadNfoDatabaseFields(nfo);
    // Without actors in the fixture, the later equality would not show that actors are kept.
    ASSERT_FALSE(before.actors.empty());

    NoSink sink;
    SaveFilm(video.string(), ReadDetailReply(reply), PreparedPoster::None(video), sink);

    NfoData after;
    ASSERT_TRUE(ReadNfo(nfo, after));
    EXPECT_EQ(after.title, "Better Than Me");
    // The title is copied back so that the equality below compares every other field of the
    // record.
    after.title = before.title;
    EXPECT_EQ(after, before) << "plot, runtime, studio, date, genres and actors stay";
    const NfoDatabaseFields databaseAfter = ReadNfoDatabaseFields(nfo);
    // A vote average of 0 from the service must not overwrite the NFO's rating, and the year
    // stays, while the reply's film id is written as tmdbId.
    EXPECT_EQ(databaseAfter.rating, databaseBefore.rating) << "the service's 0 is no rating";
    EXPECT_EQ(databaseAfter.year, databaseBefore.year);
    EXPECT_EQ(databaseAfter.tmdbId, "1236474");
    const std::string text = test::ReadFile(nfo);
    // Checks the self-closed form of each element that the empty reply could otherwise have
    // produced.
    for (const char* empty : {"<plot/>", "<runtime/>", "<studio/>", "<premiered/>", "<genre/>"}) {
        EXPECT_THAT(text, Not(HasSubstr(empty)));
    }
}

}  // namespace
}  // namespace cineshelf
