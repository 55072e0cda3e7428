// The save shared by the metadata editor and `cineshelf-cli tmdb fetch`: NFO, thumbnail, row.
#include "online/film_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <pugixml.hpp>

#include "editor_test_support.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "support/case_names.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Wraps TryMakePosterThumbnail in the maker signature that PreparedPoster::Make takes, so these
// tests run the real thumbnail code on real JPEG bytes.
ThumbnailResult RealMaker(const std::filesystem::path& source,
                          const std::filesystem::path& target) {
    return TryMakePosterThumbnail(source, target);
}

// The page carries text that needs escaping: '&' and angle brackets in the studio and in a role, a
// role with CR LF inside it, leading spaces and a trailing newline in the plot, and one actor with
// an empty role.
FilmDetails SmallPage() {
    FilmDetails page;
    page.title = "Heat";
    page.rating = "4.0";
    page.releaseDate = "1995-12-15";
    page.runtimeMinutes = "170";
    page.plot = "  Cops & robbers.\n";
    page.genres = "Action,Crime";
    page.studio = "Warner Bros. <Pictures>";
    page.cast = {{"Al Pacino", "Lt. Vincent Hanna"},
                 {"Robert De Niro", ""},
                 {"Val Kilmer", "Chris <Shiherlis> & co\r\nline"}};
    return page;
}

// SmallPage with what the service says of the film itself.
FilmDetails FullPage() {
    // Adds the database fields that SmallPage leaves empty. The NFO's rating comes from
    // voteAverage, not from the "4.0" inherited from SmallPage, as the formatted document's 7.9
    // shows.
    FilmDetails page = SmallPage();
    page.filmId = "949";
    page.originalTitle = "Heat (1995)";
    page.originalLanguage = "en";
    page.voteAverage = "7.9";
    return page;
}

// The new layout uses tabs and CR LF, and a line break inside text is written as CR LF too. A CR
// that is part of the text, as in "co\r\nline", becomes &#13; so that a reader's line-end
// normalisation gives back the same characters. The uniqueid sits after the rating and before the
// genres, and the empty role of the second actor writes no role element.
TEST(FilmNfoFormatTest, DocumentHasTheEditorLayoutWithRolesAfterNames) {
    // The date and the minutes change places: the page's releaseDate is the release date.
    EXPECT_EQ(FormatFilmNfo(FullPage()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<movie>\r\n"
              "\t<title>Heat</title>\r\n"
              "\t<originaltitle>Heat (1995)</originaltitle>\r\n"
              "\t<runtime>170</runtime>\r\n"
              "\t<plot>  Cops &amp; robbers.\r\n</plot>\r\n"
              "\t<studio>Warner Bros. &lt;Pictures&gt;</studio>\r\n"
              "\t<premiered>1995-12-15</premiered>\r\n"
              "\t<year>1995</year>\r\n"
              "\t<rating>7.9</rating>\r\n"
              "\t<uniqueid type=\"tmdb\" default=\"true\">949</uniqueid>\r\n"
              "\t<genre>Action</genre>\r\n"
              "\t<genre>Crime</genre>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Al Pacino</name>\r\n"
              "\t\t<role>Lt. Vincent Hanna</role>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Robert De Niro</name>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Val Kilmer</name>\r\n"
              "\t\t<role>Chris &lt;Shiherlis&gt; &amp; co&#13;\r\nline</role>\r\n"
              "\t</actor>\r\n"
              "</movie>\r\n");
}

// With no cast and no studio, FormatFilmNfo must equal FormatNfo of the page's record with no
// roles and kLeftOut. The wrapper therefore adds nothing of its own, and empty fields are dropped
// instead of being written as empty elements.
TEST(FilmNfoFormatTest, WithoutCreditsTheDocumentHasNoActorsAndNoEmptyElements) {
    FilmDetails page = SmallPage();
    page.cast.clear();
    page.studio.clear();
    EXPECT_EQ(FormatFilmNfo(page), FormatNfo(NfoFromPage(page), {}, DatabaseFieldsFromPage(page),
                                             EmptyFields::kLeftOut));
    EXPECT_EQ(FormatFilmNfo(page).find("actor"), std::string::npos);
    // An empty element would tell media centres the film has no studio.
    EXPECT_EQ(FormatFilmNfo(page).find("studio"), std::string::npos);
}

// One input triple for DatabaseFieldsFromPage and the year, rating and tmdbId it must derive.
// Every other page field comes from FullPage.
struct DatabaseFieldsCase {
    const char* name;
    std::string releaseDate, voteAverage, filmId;
    std::string year, rating, tmdbId;  // what the NFO gets
};

void PrintTo(const DatabaseFieldsCase& c, std::ostream* out) { *out << c.name; }

class DatabaseFieldsFromPageCases : public testing::TestWithParam<DatabaseFieldsCase> {};

// The original title passes through unchanged in every case; only year, rating and id vary with
// the input.
TEST_P(DatabaseFieldsFromPageCases, KeepOnlyWhatTheServiceKnows) {
    const auto& param = GetParam();
    FilmDetails page = FullPage();
    page.releaseDate = param.releaseDate;
    page.voteAverage = param.voteAverage;
    page.filmId = param.filmId;
    const NfoDatabaseFields fields = DatabaseFieldsFromPage(page);
    EXPECT_EQ(fields.originalTitle, "Heat (1995)");
    EXPECT_EQ(fields.year, param.year);
    EXPECT_EQ(fields.rating, param.rating);
    EXPECT_EQ(fields.tmdbId, param.tmdbId);
}

// In these cases, "1995-12-15" and "1995" give the year 1995, while "95-12-15" and "19951215" give
// none. "7.9", "8.44" and "10" are kept as sent, while "0", "0.0", "10.5" and "-1" give no rating.
// "null" counts as no value in all three fields, and "tt0113277", which is not a number, gives no
// tmdbId.
INSTANTIATE_TEST_SUITE_P(
    Pages, DatabaseFieldsFromPageCases,
    testing::Values(
        DatabaseFieldsCase{"Everything", "1995-12-15", "7.9", "949", "1995", "7.9", "949"},
        DatabaseFieldsCase{"RatingAsSentNotRounded", "1995-12-15", "8.44", "949", "1995", "8.44",
                           "949"},
        DatabaseFieldsCase{"WholeNumbers", "1995", "10", "949", "1995", "10", "949"},
        DatabaseFieldsCase{"NothingKnown", "", "", "", "", "", ""},
        DatabaseFieldsCase{"NobodyHasRatedIt", "1995-12-15", "0", "949", "1995", "", "949"},
        DatabaseFieldsCase{"NobodyHasRatedItDecimal", "1995-12-15", "0.0", "949", "1995", "",
                           "949"},
        DatabaseFieldsCase{"NullsAreNotValues", "null", "null", "null", "", "", ""},
        DatabaseFieldsCase{"OutOfRangeRating", "1995-12-15", "10.5", "949", "1995", "", "949"},
        DatabaseFieldsCase{"NegativeRating", "1995-12-15", "-1", "949", "1995", "", "949"},
        DatabaseFieldsCase{"NoFourDigitYear", "95-12-15", "7.9", "949", "", "7.9", "949"},
        DatabaseFieldsCase{"YearRunningOn", "19951215", "7.9", "949", "", "7.9", "949"},
        DatabaseFieldsCase{"IdThatIsNoNumber", "1995-12-15", "7.9", "tt0113277", "1995", "7.9",
                           ""}),
    test::CaseName());

// A program folder with a film in films/.
class FilmNfoTest : public testing::Test {
  protected:
    // Only the empty video is made here; each test places its own NFO, if it needs one.
    void SetUp() override {
        LoadSettings();
        test::WriteFile(video, "");
    }

    // The names in the film's folder and in the NFO cache: no temporary file may be left.
    void ExpectNoStrayFiles(std::vector<std::string> films) {
        // The expected list is sorted before the comparison. In byte order "Heat.NFO" comes before
        // "Heat.mkv", because 'N' sorts before 'm'.
        std::sort(films.begin(), films.end());
        EXPECT_EQ(test::FileNames(video.parent_path()), films);
        // The NFO cache folder must hold exactly the film's cached NFO, so any temporary file a
        // write used must be gone.
        EXPECT_THAT(test::FileNames(NfoCacheFolder()),
                    ElementsAre(NfoCachePath(video).filename().string()));
    }

    test::TempHome home;
    std::filesystem::path video = home.path() / "films" / "Heat.mkv";
};

TEST_F(FilmNfoTest, ANewNfoGoesBesideTheVideoAndIntoTheCache) {
    // With no NFO anywhere, the sidecar is created under the video's stem with a lower-case
    // extension, and the cache gets identical bytes.
    const auto outcome = WriteFilmNfo(video, SmallPage());
    EXPECT_EQ(outcome.sidecar, home.path() / "films" / "Heat.nfo");
    EXPECT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kCreated);
    EXPECT_EQ(outcome.cache, NfoCachePath(video));
    EXPECT_TRUE(outcome.cacheWritten);
    EXPECT_EQ(test::ReadFile(outcome.sidecar), FormatFilmNfo(SmallPage()));
    EXPECT_EQ(test::ReadFile(outcome.cache), FormatFilmNfo(SmallPage()));
    ExpectNoStrayFiles({"Heat.mkv", "Heat.nfo"});

    // The lookup must read the new NFO back: the title, and the actors joined by '|'.
    const Sidecars film = LookupSidecars(video);
    EXPECT_EQ(film.title, "Heat");
    EXPECT_EQ(film.actors, "Al Pacino|Robert De Niro|Val Kilmer");
}

TEST_F(FilmNfoTest, AnExistingNfoIsUpdatedInPlaceUnderItsOwnName) {
    // Another program's NFO, in its letter case, and a stale cached copy.
    const auto nfo = home.path() / "films" / "Heat.NFO";
    // These are elements the save does not own, such as ids, ratings, set, stream details and a
    // poster thumb, written in two-space indentation.
    const std::string kept =
        "\n  <uniqueid type=\"tmdb\" default=\"true\">949</uniqueid>"
        "\n  <ratings>\n    <rating name=\"themoviedb\" max=\"10\">\n      <value>7.9</value>\n"
        "    </rating>\n  </ratings>"
        "\n  <set>\n    <name>Heat</name>\n  </set>"
        "\n  <fileinfo>\n    <streamdetails>\n      <video><codec>hevc</codec></video>\n"
        "    </streamdetails>\n  </fileinfo>"
        "\n  <thumb aspect=\"poster\">https://image.example/p.jpg</thumb>";
    // The existing document uses LF line ends and two-space indentation, and it has an actor who
    // is not on the page.
    test::WriteFile(nfo,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie>"
                    "\n  <title>Old</title>\n  <plot>Old plot</plot>" +
                        kept + "\n  <actor>\n    <name>Somebody</name>\n  </actor>\n</movie>\n");
    // The cache holds an older, different document, which must be overwritten with the updated
    // sidecar.
    test::WriteFile(NfoCachePath(video), "<movie><title>Stale</title></movie>");

    const auto outcome = WriteFilmNfo(video, SmallPage());
    EXPECT_EQ(outcome.sidecar, nfo);
    EXPECT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kUpdated);
    const std::string text = test::ReadFile(nfo);
    // The new actors are written in the file's own style, LF and two-space steps, right after the
    // genres where the old actor stood.
    EXPECT_NE(text.find("</genre>\n  <actor>\n    <name>Al Pacino</name>\n"
                        "    <role>Lt. Vincent Hanna</role>\n  </actor>"),
              std::string::npos)
        << text;
    // The CR inside the role is still escaped as &#13;. Everything the save does not own follows
    // the last actor unchanged and keeps its place at the end of the root.
    EXPECT_NE(text.find("\n    <name>Val Kilmer</name>\n    <role>Chris &lt;Shiherlis&gt; &amp; co"
                        "&#13;\nline</role>\n  </actor>" +
                        kept + "\n</movie>\n"),
              std::string::npos)
        << "every other element byte for byte: " << text;
    // The old actor is replaced, not merged with the page's cast.
    EXPECT_EQ(text.find("Somebody"), std::string::npos);
    EXPECT_EQ(test::ReadFile(outcome.cache), text) << "the cached copy is the same document";
    // The sidecar keeps its upper-case extension, and no second NFO is created beside it.
    ExpectNoStrayFiles({"Heat.NFO", "Heat.mkv"});
    EXPECT_EQ(LookupSidecars(video).title, "Heat");
}

// Every uniqueid, set, fileinfo, ratings, thumb and fanart element of a real NFO must appear byte
// for byte after the save, except those inside old actors.
TEST_F(FilmNfoTest, ARealNfoKeepsItsIdsSetsAndStreamDetails) {
    const auto fixtures = test::RealFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    const std::string original = test::ReadFile(fixtures / "nfo" / "jellyfin-Justice_League.nfo");
    test::WriteFile(home.path() / "films" / "Heat.nfo", original);
    const auto outcome = WriteFilmNfo(video, SmallPage());
    ASSERT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kUpdated);
    const std::string text = test::ReadFile(outcome.sidecar);
    for (const char* tag : {"uniqueid", "set", "fileinfo", "ratings", "thumb", "fanart"}) {
        const std::string open = std::string("<") + tag;
        const std::string close = std::string("</") + tag + ">";
        // Searching again from at + 1 moves past each match to the next occurrence.
        for (auto at = original.find(open); at != std::string::npos;
             at = original.find(open, at + 1)) {
            // The character after the name must be a space or '>', so that "<set" does not match a
            // longer name that only begins with it. A match with no closing tag after it is
            // skipped too.
            const char next = original[at + open.size()];
            const auto end = original.find(close, at);
            if ((next != ' ' && next != '>') || end == std::string::npos) continue;
            // The element runs from its start up to the first matching closing tag after it.
            const std::string element = original.substr(at, end + close.size() - at);
            // Thumbs of the old actors go with their actors.
            const auto actorOpen = original.rfind("<actor>", at);
            const auto actorClose = original.rfind("</actor>", at);
            if (actorOpen != std::string::npos &&
                (actorClose == std::string::npos || actorClose < actorOpen)) {
                continue;
            }
            EXPECT_NE(text.find(element), std::string::npos) << element;
        }
    }
    NfoData read;
    ASSERT_TRUE(ReadNfo(outcome.sidecar, read));
    // Apart from the untouched elements, CineShelf must read the same record it would read from a
    // fresh NFO of the page.
    EXPECT_EQ(read, NfoFromPage(SmallPage()));
}

// ---- The NFO as other media centres read it ----

// One kind of element below the root as a media centre finds it: by its exact name.
struct ElementCheck {
    // Matched as an exact, case-sensitive child name, as pugixml's child lookup does.
    const char* element;
    // An empty list means no such child may exist; this is how the capitalised Runtime and Studio
    // are checked to be gone.
    std::vector<std::string> texts;  // of every root child of that name, in document order
};

// The checks for FullPage's NFO: lower-case names, one genre per element, the database's
// fields, and none of CineShelf's old capitalised names.
const std::vector<ElementCheck> kFullPageElements = {
    {"title", {"Heat"}},
    {"originaltitle", {"Heat (1995)"}},
    {"runtime", {"170"}},
    {"plot", {"  Cops & robbers.\n"}},
    {"studio", {"Warner Bros. <Pictures>"}},
    {"premiered", {"1995-12-15"}},
    {"year", {"1995"}},
    {"rating", {"7.9"}},
    {"genre", {"Action", "Crime"}},
    {"Runtime", {}},
    {"Studio", {}},
};

// "type/default=value" of every root child named uniqueid, in document order.
std::vector<std::string> UniqueIds(pugi::xml_node movie) {
    // pugixml reads a missing attribute as an empty string, so an imdb id with no default
    // attribute gives "imdb/=tt0113277".
    std::vector<std::string> ids;
    for (auto id = movie.child("uniqueid"); id; id = id.next_sibling("uniqueid")) {
        ids.push_back(std::string(id.attribute("type").value()) + "/" +
                      id.attribute("default").value() + "=" + id.text().get());
    }
    return ids;
}

// One starting state for FilmNfoMediaCentreTest, and the uniqueids expected after saving FullPage
// over it.
struct MediaCentreCase {
    const char* name;
    std::string existing;  // the NFO beside the video before the save; empty: none
    std::vector<std::string> ids;
};

void PrintTo(const MediaCentreCase& c, std::ostream* out) { *out << c.name; }

class FilmNfoMediaCentreTest : public FilmNfoTest,
                               public testing::WithParamInterface<MediaCentreCase> {};

// Whatever was there before, the file must end up with FullPage's fields under the lower-case
// names, no capitalised leftovers, and the expected ids.
TEST_P(FilmNfoMediaCentreTest, FindsEveryFieldUnderItsExactName) {
    const auto nfo = home.path() / "films" / "Heat.nfo";
    if (!GetParam().existing.empty()) {
        test::WriteFile(nfo, GetParam().existing);
    }
    const auto outcome = WriteFilmNfo(video, FullPage());
    ASSERT_EQ(outcome.sidecar, nfo);
    // Either of these outcomes would mean the sidecar was not written, so the checks below would
    // read a stale file or none.
    ASSERT_NE(outcome.sidecarOutcome, SidecarNfoOutcome::kNotWritten);
    ASSERT_NE(outcome.sidecarOutcome, SidecarNfoOutcome::kUnreadable);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(nfo.c_str()));
    const pugi::xml_node movie = document.child("movie");
    ASSERT_TRUE(movie);
    // Each check collects the text of every root child with its name, in order, so a repeated or
    // missing element shows up as a different list.
    for (const auto& check : kFullPageElements) {
        std::vector<std::string> texts;
        for (auto node = movie.child(check.element); node;
             node = node.next_sibling(check.element)) {
            texts.emplace_back(node.text().get());
        }
        EXPECT_EQ(texts, check.texts) << "<" << check.element << ">";
    }
    EXPECT_EQ(UniqueIds(movie), GetParam().ids);

    // CineShelf itself reads the same record as before.
    NfoData read;
    ASSERT_TRUE(ReadNfo(nfo, read));
    EXPECT_EQ(read, NfoFromPage(FullPage()));
}

// The cases are: no NFO yet; CineShelf's old layout, whose capitalised Runtime and Studio must go
// and whose empty plot and single combined genre are replaced; and another program's ids, where
// the tmdb id 1 becomes 949 and the imdb id is kept, listed after it.
INSTANTIATE_TEST_SUITE_P(
    Saves, FilmNfoMediaCentreTest,
    testing::Values(
        MediaCentreCase{"NewDocument", "", {"tmdb/true=949"}},
        MediaCentreCase{
            "OverCineShelfsOldLayout",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<movie>\r\n\t<title>Old</title>\r\n"
            "\t<Runtime>99</Runtime>\r\n\t<plot/>\r\n\t<Studio>Old studio</Studio>\r\n"
            "\t<premiered>1990-01-01</premiered>\r\n\t<genre>剧情,喜剧</genre>\r\n"
            "\t<actor>\r\n\t\t<name>Somebody</name>\r\n\t</actor>\r\n</movie>\r\n",
            {"tmdb/true=949"}},
        MediaCentreCase{"OverAnotherProgramsIds",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movie>\n  <title>Old</title>"
                        "\n  <originaltitle>Old</originaltitle>\n  <year>1990</year>"
                        "\n  <rating>5.5</rating>"
                        "\n  <uniqueid type=\"imdb\">tt0113277</uniqueid>"
                        "\n  <uniqueid type=\"tmdb\" default=\"true\">1</uniqueid>\n</movie>\n",
                        {"tmdb/true=949", "imdb/=tt0113277"}}),
    test::CaseName());

// With no id, no original title, no release date and a zero vote, their elements are left out, and
// premiered is too. The whole file must equal FormatNfo with no database fields and kLeftOut.
TEST_F(FilmNfoTest, WithoutTheDatabasesFieldsTheirElementsAreNotWritten) {
    FilmDetails page = FullPage();
    page.filmId.clear();
    page.originalTitle.clear();
    page.voteAverage = "0";  // nobody has rated the film
    page.releaseDate.clear();
    // With no NFO beside the video, this save creates one, so the text read below is entirely the
    // new layout.
    WriteFilmNfo(video, page);
    const std::string text = test::ReadFile(SidecarNfoPath(video));
    for (const char* element : {"<originaltitle", "<year", "<rating", "<uniqueid"}) {
        EXPECT_EQ(text.find(element), std::string::npos) << element << "\n" << text;
    }
    // Nor an empty premiered.
    EXPECT_EQ(text, FormatNfo(NfoFromPage(page), RolesFromPage(page), {}, EmptyFields::kLeftOut));
}

struct UntouchableCase {
    const char* name;
    std::string existing;  // the NFO beside the video
};

void PrintTo(const UntouchableCase& c, std::ostream* out) { *out << c.name; }

class FilmNfoUnreadableTest : public FilmNfoTest,
                              public testing::WithParamInterface<UntouchableCase> {};

// A sidecar that does not parse is left byte for byte as it was, and the outcome says kUnreadable.
// The page goes only to the cache, from which the lookup still reads the new title.
TEST_P(FilmNfoUnreadableTest, IsLeftAsItWasAndOnlyTheCacheIsWritten) {
    const auto nfo = home.path() / "films" / "Heat.nfo";
    test::WriteFile(nfo, GetParam().existing);
    // Each of these files fails to parse, so the sidecar is not replaced even by a well-formed
    // document.
    const auto outcome = WriteFilmNfo(video, SmallPage());
    EXPECT_EQ(outcome.sidecar, nfo);
    EXPECT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kUnreadable);
    EXPECT_EQ(test::ReadFile(nfo), GetParam().existing);
    EXPECT_TRUE(outcome.cacheWritten);
    EXPECT_EQ(test::ReadFile(outcome.cache), FormatFilmNfo(SmallPage()));
    EXPECT_EQ(LookupSidecars(video).title, "Heat");
    ExpectNoStrayFiles({"Heat.mkv", "Heat.nfo"});
}

// The cases are: a file holding only a link, a document cut off inside an element, and an empty
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, FilmNfoUnreadableTest,
    testing::Values(UntouchableCase{"LinksOnly", "https://www.imdb.com/title/tt0113277/\n"},
                    UntouchableCase{"CutOff", "<movie>\n  <title>Heat</title>\n  <uniqueid>9"},
                    UntouchableCase{"Empty", ""}),
    test::CaseName());

// When the sidecar cannot be parsed but the cached copy can, the cached copy is updated in place
// as a sidecar would be: its uniqueid stays after the new actors, in tab and LF style.
TEST_F(FilmNfoTest, AnUnreadableNfoBesideTheVideoLetsTheCachedCopyBeUpdatedInPlace) {
    test::WriteFile(home.path() / "films" / "Heat.nfo", "https://www.imdb.com/title/tt0113277/");
    test::WriteFile(NfoCachePath(video),
                    "<movie>\n\t<title>Old</title>\n\t<uniqueid>949</uniqueid>\n</movie>\n");
    const auto outcome = WriteFilmNfo(video, SmallPage());
    const std::string text = test::ReadFile(outcome.cache);
    EXPECT_NE(text.find("\t</actor>\n\t<uniqueid>949</uniqueid>\n</movie>\n"), std::string::npos)
        << text;
}

TEST_F(FilmNfoTest, ANfoThatCannotBeWrittenBesideTheVideoIsKeptAndTheCacheIsWritten) {
    // A folder in the NFO's place cannot be replaced, even by root.
    const auto nfo = home.path() / "films" / "Heat.Nfo";
    test::WriteFile(nfo / "inside", "keep");
    // The mixed-case extension still counts as the film's NFO, so the folder is reported as the
    // sidecar with kNotWritten. Its content is untouched, and the cache still gets the full
    // document.
    const auto outcome = WriteFilmNfo(video, SmallPage());
    EXPECT_EQ(outcome.sidecar, nfo);
    EXPECT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kNotWritten);
    EXPECT_EQ(test::ReadFile(nfo / "inside"), "keep");
    EXPECT_TRUE(outcome.cacheWritten);
    EXPECT_EQ(test::ReadFile(outcome.cache), FormatFilmNfo(SmallPage()));
    ExpectNoStrayFiles({"Heat.Nfo", "Heat.mkv"});
}

TEST_F(FilmNfoTest, AFolderThatIsNotWritableKeepsItsNfo) {
    // Root ignores a folder's write permission, so the outcome checked here would not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    const auto nfo = home.path() / "films" / "Heat.nfo";
    test::WriteFile(nfo, "<movie><title>Old</title></movie>");
    // Without write permission on the folder, no new file, temporary or final, can be made beside
    // the video.
    std::filesystem::permissions(video.parent_path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const auto outcome = WriteFilmNfo(video, SmallPage());
    // Write permission is given back before any check, so a failing expectation cannot leave a
    // folder that the temporary home cannot remove.
    std::filesystem::permissions(video.parent_path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(outcome.sidecarOutcome, SidecarNfoOutcome::kNotWritten);
    EXPECT_EQ(test::ReadFile(nfo), "<movie><title>Old</title></movie>");
    EXPECT_TRUE(outcome.cacheWritten);
    EXPECT_EQ(LookupSidecars(video).title, "Heat");
}

// The updates come in a fixed order, each for the given path. The RunTime column receives the
// release date, not the minutes, and the actors are joined with '|'.
TEST(FilmColumnUpdatesTest, TitleThenTheReleaseDateThenTheActors) {
    const auto updates = FilmColumnUpdates("/films/Heat.mkv", SmallPage());
    const std::pair<FilmColumn, const char*> expected[] = {
        {FilmColumn::kName, "Heat"},
        {FilmColumn::kRunTime, "1995-12-15"},
        {FilmColumn::kActor, "Al Pacino|Robert De Niro|Val Kilmer"}};
    ASSERT_EQ(updates.size(), std::size(expected));
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(updates[i].path, "/films/Heat.mkv");
        EXPECT_EQ(updates[i].column, expected[i].first);
        EXPECT_EQ(updates[i].text, expected[i].second);
    }
}

// A program folder with a film whose thumbnail is an old red poster.
class PreparedPosterTest : public testing::Test {
  protected:
    // The old thumbnail is red at 300x450 and the download is blue, so a colour check shows which
    // picture a file holds.
    void SetUp() override {
        LoadSettings();
        test::WriteFile(video, "");
        test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
        test::WriteFile(download, test::PosterJpeg(Qt::blue));
    }

    test::TempHome home;
    std::filesystem::path video = home.path() / "films" / "Heat.mkv";
    std::filesystem::path thumbnail = ThumbnailCachePath(video);
    // The download lies in the temporary folder, away from the thumbnail.
    std::filesystem::path download = TempFolder() / "temp.jpg";
};

// Make turns the download into a temporary file in the thumbnail's folder and leaves the thumbnail
// alone until Apply swaps it in.
TEST_F(PreparedPosterTest, ANewThumbnailWaitsBesideTheOldOneUntilApplied) {
    auto prepared = PreparedPoster::Make(download, video, RealMaker);
    ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
    EXPECT_EQ(prepared.target(), thumbnail);
    EXPECT_EQ(prepared.temporary().parent_path(), thumbnail.parent_path());
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red)) << "untouched until applied";
    EXPECT_TRUE(test::Near(test::CornerColour(prepared.temporary()), Qt::blue));

    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kReplaced);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::blue));
    // The applied thumbnail is expected at 300x450, the size the red one had.
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail.string())).size(), QSize(300, 450));
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));
    // A second Apply finds nothing prepared and reports kKept.
    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kKept) << "applied once only";
}

TEST_F(PreparedPosterTest, ADroppedPreparationLeavesNothingBehind) {
    {
        auto prepared = PreparedPoster::Make(download, video, RealMaker);
        ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
        // A move and a move assignment over a None both carry the ready state along. When the
        // scope closes without Apply, the temporary file must be gone and the red thumbnail still
        // in place.
        auto moved = std::move(prepared);
        auto assigned = PreparedPoster::None(video);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.state(), PreparedPoster::State::kReady);
    }
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
}

TEST_F(PreparedPosterTest, APosterThatIsNoPictureKeepsTheOldThumbnail) {
    const std::string jpeg = test::PosterJpeg(Qt::blue);
    // An HTML error page, the first third of a JPEG and an empty body each make Make report
    // kUnusable.
    for (const std::string& body : {std::string("<html>502 Bad Gateway</html>"),
                                    jpeg.substr(0, jpeg.size() / 3), std::string()}) {
        test::WriteFile(download, body);
        auto prepared = PreparedPoster::Make(download, video, RealMaker);
        EXPECT_EQ(prepared.state(), PreparedPoster::State::kUnusable) << body.size();
        // An unusable preparation applies as kKept, leaving the red thumbnail and no extra file.
        EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kKept);
        EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
        EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                    ElementsAre(thumbnail.filename().string()));
    }
}

TEST_F(PreparedPosterTest, AFilmWithoutAPosterLosesItsThumbnail) {
    // None means the film has no poster: Apply deletes the thumbnail, and it still reports
    // kRemoved when there is nothing left to delete.
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kRemoved);
    EXPECT_FALSE(std::filesystem::exists(thumbnail));
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kRemoved) << "none to remove";
}

TEST_F(PreparedPosterTest, AThumbnailThatCannotBeReplacedIsBusy) {
    std::filesystem::remove(thumbnail);
    test::WriteFile(thumbnail / "inside", "x");  // a folder cannot be replaced by a file
    // Make still reports kReady, since it writes only the temporary file. Apply cannot replace the
    // folder and reports kBusy, as does None's Apply, and the temporary file is removed anyway.
    auto prepared = PreparedPoster::Make(download, video, RealMaker);
    ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kBusy);
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kBusy);
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()))
        << "the prepared file is gone too";
}

// Records what a save asks of the window, in order.
class RecordingSink : public FilmSaveSink {
  public:
    // Records the outcome as its integer value, the page title and the thumbnail's file name, so
    // the order of calls and their arguments can be compared as strings.
    void ThumbnailSaved(const Sidecars& sidecars, const FilmDetails& page,
                        ThumbnailOutcome outcome) override {
        calls.push_back("thumbnail " + std::to_string(static_cast<int>(outcome)) + " " +
                        page.title + " " +
                        std::filesystem::path(sidecars.thumbnail).filename().string());
    }
    void UpdateColumn(const ColumnUpdate& request) override {
        calls.push_back("1212 " + std::string(SqlName(request.column)) + "=" + request.text);
    }
    void Notice(std::string_view text, std::string_view caption) override {
        calls.push_back("notice " + std::string(caption) + ":" + std::string(text));
    }
    std::vector<std::string> calls;
};

// Unavailable behaves like an unusable poster: kUnusable, and Apply keeps the red thumbnail.
TEST_F(PreparedPosterTest, AFilmWhosePosterCannotBeHadKeepsItsThumbnail) {
    auto unavailable = PreparedPoster::Unavailable(video);
    EXPECT_EQ(unavailable.state(), PreparedPoster::State::kUnusable);
    EXPECT_EQ(unavailable.Apply(), ThumbnailOutcome::kKept);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
}

TEST_F(PreparedPosterTest, SaveGoesThumbnailRowThenNfo) {
    RecordingSink sink;
    const auto outcome = SaveFilm(video.string(), SmallPage(),
                                  PreparedPoster::Make(download, video, RealMaker), sink);
    const std::string digestName = thumbnail.filename().string();
    // The thumbnail report comes first, then the three column updates, and the NFO is written
    // after them. "thumbnail 0" is kReplaced printed as an integer.
    EXPECT_THAT(sink.calls, ElementsAre("thumbnail 0 Heat " + digestName, "1212 Name=Heat",
                                        "1212 RunTime=1995-12-15",
                                        "1212 Actor=Al Pacino|Robert De Niro|Val Kilmer"));
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kReplaced);
    // No NFO anywhere yet: the new one goes beside the video, and into the cache.
    EXPECT_EQ(outcome.nfo.sidecar, home.path() / "films" / "Heat.nfo");
    EXPECT_EQ(outcome.nfo.sidecarOutcome, SidecarNfoOutcome::kCreated);
    EXPECT_EQ(test::ReadFile(outcome.nfo.sidecar), FormatFilmNfo(SmallPage()));
    EXPECT_EQ(test::ReadFile(NfoCachePath(video)), FormatFilmNfo(SmallPage()));
}

// The thumbnail, the sidecar NFO and the cached NFO are each a folder here.
TEST_F(PreparedPosterTest, SaveReportsBusyFilesAndGoesOn) {
    std::filesystem::remove(thumbnail);
    test::WriteFile(thumbnail / "inside", "x");
    const auto nfo = home.path() / "films" / "Heat.Nfo";
    test::WriteFile(nfo / "inside", "x");
    test::WriteFile(NfoCachePath(video) / "inside", "x");
    RecordingSink sink;
    const auto outcome = SaveFilm(video.string(), SmallPage(),
                                  PreparedPoster::Make(download, video, RealMaker), sink);
    // The busy notice comes before the thumbnail report, whose outcome kBusy prints as 3. Every
    // column update is still sent, and two notices about the NFO follow, the first naming the
    // sidecar's path.
    EXPECT_THAT(
        sink.calls,
        ElementsAre("notice 文件占用:海报文件占用,请稍后再试",
                    "thumbnail 3 Heat " + thumbnail.filename().string(), "1212 Name=Heat",
                    "1212 RunTime=1995-12-15", "1212 Actor=Al Pacino|Robert De Niro|Val Kilmer",
                    "notice 提示:无法写入影片旁的 NFO 文件, 影片信息只保存到了程序的缓存中:\n" +
                        nfo.string(),
                    "notice :NFO被占用"));
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kBusy);
    EXPECT_EQ(outcome.nfo.sidecarOutcome, SidecarNfoOutcome::kNotWritten);
    EXPECT_FALSE(outcome.nfo.cacheWritten);
}

TEST_F(PreparedPosterTest, SaveSaysWhenTheNfoBesideTheVideoIsLeftAlone) {
    const auto nfo = home.path() / "films" / "Heat.nfo";
    test::WriteFile(nfo, "https://www.imdb.com/title/tt0113277/");
    RecordingSink sink;
    // The link is written without a newline and is 37 characters long, so the parser's reason in
    // the last notice points at byte 37, the end of the file.
    const auto outcome = SaveFilm(video.string(), SmallPage(), PreparedPoster::None(video), sink);
    EXPECT_EQ(sink.calls.back(),
              "notice 提示:影片旁的 NFO 文件无法解析, 为免损坏未作修改, "
              "影片信息只保存到了程序的缓存中:\n" +
                  nfo.string() +
                  "\n不是 XML 文档, 没有根元素: No document element found (第 37 字节处)");
    EXPECT_EQ(outcome.nfo.sidecarOutcome, SidecarNfoOutcome::kUnreadable);
    // The unparseable sidecar is left exactly as it was, while the lookup reads the new title from
    // the cache.
    EXPECT_EQ(test::ReadFile(nfo), "https://www.imdb.com/title/tt0113277/");
    EXPECT_EQ(LookupSidecars(video).title, "Heat");
}

TEST_F(PreparedPosterTest, SaveUpdatesTheNfoBesideTheVideoEvenWhenTheCacheHadACopy) {
    // The lookup copied the NFO beside the video into the cache long ago; other programs read
    // the one beside the video, so that is the one updated, and the copy follows it.
    const auto nfo = home.path() / "films" / "Heat.nfo";
    test::WriteFile(nfo,
                    "<movie><title>Old</title><uniqueid>949</uniqueid>"
                    "<actor><name>Somebody</name></actor></movie>");
    // Before the save, the lookup points at the cached copy, not at the NFO beside the video.
    ASSERT_EQ(LookupSidecars(video).nfo, NfoCachePath(video).string());
    RecordingSink sink;
    FilmDetails page = SmallPage();
    page.cast.clear();
    page.studio.clear();
    const auto outcome = SaveFilm(video.string(), page, PreparedPoster::None(video), sink);
    EXPECT_EQ(outcome.nfo.sidecarOutcome, SidecarNfoOutcome::kUpdated);
    NfoData read;
    ASSERT_TRUE(ReadNfo(nfo, read));
    EXPECT_EQ(read.title, "Heat");
    // What the reply does not have stays: the actor, the thumbnail; no empty studio is added.
    EXPECT_THAT(read.actors, ElementsAre("Somebody"));
    EXPECT_EQ(test::ReadFile(nfo).find("studio"), std::string::npos);
    // The uniqueid, which the save does not own, survives, and the cached copy is rewritten to
    // match the sidecar.
    EXPECT_NE(test::ReadFile(nfo).find("<uniqueid>949</uniqueid>"), std::string::npos);
    EXPECT_EQ(test::ReadFile(NfoCachePath(video)), test::ReadFile(nfo));
    // With an empty cast, the row's last update is RunTime, and no Actor update follows it.
    EXPECT_EQ(sink.calls.back(), "1212 RunTime=1995-12-15") << "no actor column change";
    // A save given None reports kKept and the red thumbnail remains, unlike None's own Apply,
    // which removes it.
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kKept);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
}

}  // namespace
}  // namespace cineshelf
