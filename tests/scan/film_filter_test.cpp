/*
 * Tests film filtering at three levels. ResolutionOf turns a film's stored probe text into a
 * resolution class. AddFilterTerm parses "name=value" terms into a FilmFilter and returns a
 * message when it rejects one. FilterListingTest writes six films' folders and store rows, lists
 * the whole library, then applies filters through LibraryListing and reads the titles the
 * RecordingView shows. Values within one facet are alternatives and different facets must all
 * hold. A filter persists across later searches until a kBack listing, and private films drop out
 * of results and facet counts once hidden.
 */
#include "scan/film_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "library/settings.h"
#include "scan/library_listing.h"
#include "support/case_names.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// `info` is the comma-separated probe text kept in the film's kInfo column; its first two fields
// are width and height.
struct ResolutionCase {
    const char* name;
    const char* info;
    std::string_view expected;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.name; }

class ResolutionTest : public testing::TestWithParam<ResolutionCase> {};

// Cropped pictures show that the width decides: 3840x1600 is still 4K and 1920x800 still 1080p.
// Blank fields or no text give 未知.
TEST_P(ResolutionTest, ClassifiesByTheLargerMeasure) {
    EXPECT_EQ(ResolutionOf(GetParam().info), GetParam().expected);
}

// 720x576 falls below the 1280x720 of the HD case and is classed SD.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolutionTest,
    testing::Values(ResolutionCase{"UHD", "3840,2160,1,MKV,24,16:9,AAC,1", "4K"},
                    ResolutionCase{"CroppedUHD", "3840,1600,1,MKV,24,2.40:1,AAC,1", "4K"},
                    ResolutionCase{"FullHD", "1920,1080,1,MKV,24,16:9,AAC,1", "1080p"},
                    ResolutionCase{"CroppedFullHD", "1920,800,1,MKV,24,2.40:1,AAC,1", "1080p"},
                    ResolutionCase{"HD", "1280,720,1,MP4,25,16:9,AAC,1", "720p"},
                    ResolutionCase{"DVD", "720,576,1,VOB,25,4:3,AC3,1", "SD"},
                    ResolutionCase{"Unreadable", ",,,,,,,", "未知"},
                    ResolutionCase{"NotProbed", "", "未知"}),
    test::CaseName());

struct TermCase {
    const char* name;
    const char* term;
    bool accepted;
};

void PrintTo(const TermCase& c, std::ostream* out) { *out << c.name; }

class FilterTermTest : public testing::TestWithParam<TermCase> {};

// A term counts as accepted when no message comes back, and the filter is empty exactly when the
// term was rejected, so a rejected term adds nothing. On failure the message is printed.
TEST_P(FilterTermTest, AcceptsTheKnownTermsOnly) {
    FilmFilter filter;
    const auto problem = AddFilterTerm(filter, GetParam().term);
    EXPECT_EQ(!problem.has_value(), GetParam().accepted) << problem.value_or("");
    EXPECT_EQ(filter.Empty(), !GetParam().accepted);
}

// Decade must be a decade's first year, so 1990 passes and 1994 fails. Year takes one year or a
// rising range. Resolution and missing accept only known values. "private" takes no value, and an
// empty value is refused.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTermTest,
                         testing::Values(TermCase{"Genre", "genre=剧情", true},
                                         TermCase{"Decade", "decade=1990", true},
                                         TermCase{"DecadeNotAFirstYear", "decade=1994", false},
                                         TermCase{"YearRange", "year=1990-1999", true},
                                         TermCase{"OneYear", "year=1994", true},
                                         TermCase{"BackwardRange", "year=1999-1990", false},
                                         TermCase{"Resolution", "resolution=1080p", true},
                                         TermCase{"UnknownResolution", "resolution=8K", false},
                                         TermCase{"MissingNfo", "missing=nfo", true},
                                         TermCase{"MissingWhat", "missing=plot", false},
                                         TermCase{"Actor", "actor=张国荣", true},
                                         TermCase{"Private", "private", true},
                                         TermCase{"UnknownName", "studio=x", false},
                                         TermCase{"NoValue", "genre=", false}),
                         test::CaseName());

// A 6 x 9 binary PPM: a poster the thumbnailer reads.
const std::string kPoster = "P6\n6 9\n255\n" + std::string(6 * 9 * 3, '\x80');

// A small generated library: what each film's files say is known, so every filter's result
// can be checked against it.
class FilterListingTest : public testing::Test {
  protected:
    // `actors` is a bar-separated list, used both for the NFO's actor elements and the store row.
    // An empty `info` leaves the film unprobed.
    struct Film {
        std::string name;
        std::string date;
        std::string genres;  // "<genre>" elements
        std::string actors;
        bool nfo;
        std::string poster;  // the poster's bytes beside the video, or empty for none
        std::string info;
    };

    // Settings are loaded before the scanner takes its rules, and the store is created before any
    // AddItem. The final empty search lists every film, so each filter starts from the whole
    // library.
    void SetUp() override {
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
        // Mystery has no files beyond the video. Linked has an NFO holding only a link and a
        // poster that is not an image; the cases below expect both films to count as missing them.
        const std::vector<Film> films = {
            {"Chungking", "1994-07-14", "<genre>剧情</genre><genre>爱情</genre>", "梁朝伟|王菲",
             true, kPoster, "1920,1080,1,MKV,24,16:9,AAC,1"},
            // Genres as other programs write them: one facet with ours.
            {"Fallen", "1995-09-06", "<genre>Drama</genre>", "黎明|李嘉欣", true, "",
             "1280,720,1,MKV,24,16:9,AAC,1"},
            {"Hero", "2002-12-20", "<genre>动作</genre>", "李连杰|梁朝伟", true, kPoster,
             "3840,2160,1,MKV,24,16:9,AAC,1"},
            {"Mystery", "", "", "", false, "", ""},
            {"Alien", "1979-05-25", "<genre>Sci-Fi</genre><genre>恐怖</genre>", "Sigourney Weaver",
             true, kPoster, "720,576,1,VOB,25,4:3,AC3,1"},
            {"Linked", "", "", "", false, "not decoded", ""},
        };
        for (const auto& film : films) {
            const auto folder = home.path() / "films" / film.name;
            const auto video = folder / (film.name + ".mkv");
            test::WriteFile(video, "video");
            if (film.nfo) {
                std::string actors;
                // Each actor becomes an actor element, e.g. "梁朝伟|王菲" gives two.
                for (const auto& actor : SplitActors(film.actors)) {
                    actors += "<actor><name>" + actor + "</name></actor>";
                }
                test::WriteFile(folder / (film.name + ".nfo"),
                                "<movie><title>" + film.name + "</title><premiered>" + film.date +
                                    "</premiered>" + film.genres + actors + "</movie>");
            }
            if (!film.poster.empty()) test::WriteFile(folder / "poster.jpg", film.poster);
            // The link-only NFO has no movie element, which is what makes Linked count as having
            // no NFO.
            if (film.name == "Linked") {
                test::WriteFile(folder / "Linked.nfo", "https://www.themoviedb.org/movie/603\n");
            }
            // ASSERT_TRUE in SetUp stops the setup at the first store row that cannot be added.
            ASSERT_TRUE(store.AddItem(film.name, video.native(), film.actors, film.date));
            // Films without info keep no probe text, so resolution=未知 and missing=probe choose
            // Mystery and Linked.
            if (!film.info.empty()) store.UpdateItem(video.native(), FilmColumn::kInfo, film.info);
        }
        listing.ListLibrary({}, ListingMode::kSearch);
    }

    // Empty text never enters the loop and gives no names. For "a|b", the bar at 1 gives "a", then
    // from 2 no bar is found, so substr takes the rest, "b", and the loop breaks.
    static std::vector<std::string> SplitActors(const std::string& text) {
        std::vector<std::string> names;
        std::size_t start = 0;
        while (!text.empty()) {
            const auto bar = text.find('|', start);
            names.push_back(text.substr(start, bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        return names;
    }

    // Every term must be accepted, since AddFilterTerm returns a message only on rejection. The
    // result is read from the search group after FilterLibrary.
    std::vector<std::string> Filtered(const std::vector<std::string>& terms) {
        FilmFilter filter;
        for (const auto& term : terms) EXPECT_FALSE(AddFilterTerm(filter, term)) << term;
        listing.FilterLibrary(filter);
        return view.Titles(kSearchGroup);
    }

    // Declaration order matters: scanner refers to store and view, and listing to store and
    // scanner, so each must be built after what it refers to.
    test::TempHome home;
    VideoDatabase store;
    test::RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
    LibraryListing listing{store, scanner, view.shown};
};

// Expected titles follow the order the films were added in SetUp. The bar must report the same
// count, and going back must be enabled after every filter.
TEST_F(FilterListingTest, EachFacetChoosesWhatTheFilesSay) {
    using V = std::vector<std::string>;
    // Worked values: decade=1990 takes Chungking (1994) and Fallen (1995). year=1995-2002 includes
    // both ends, so it takes Fallen and Hero.
    const std::vector<std::pair<V, V>> cases = {
        {{"genre=剧情"}, {"Chungking", "Fallen"}},
        {{"genre=剧情", "genre=科幻"}, {"Chungking", "Fallen", "Alien"}},  // OR within a facet
        {{"genre=剧情", "resolution=1080p"}, {"Chungking"}},               // AND across
        {{"decade=1990"}, {"Chungking", "Fallen"}},
        {{"decade=未知"}, {"Mystery", "Linked"}},
        {{"year=1995-2002"}, {"Fallen", "Hero"}},
        {{"resolution=4K"}, {"Hero"}},
        {{"resolution=SD"}, {"Alien"}},
        {{"resolution=未知"}, {"Mystery", "Linked"}},
        // An NFO of links only is no NFO; a poster that cannot be read is no poster.
        {{"missing=nfo"}, {"Mystery", "Linked"}},
        {{"missing=poster"}, {"Fallen", "Mystery", "Linked"}},
        {{"missing=probe"}, {"Mystery", "Linked"}},
        {{"actor=梁朝伟"}, {"Chungking", "Hero"}},
        {{"actor=梁朝伟", "decade=2000"}, {"Hero"}},
        {{"genre=西部"}, {}},
        {{"genre=Drama"}, {"Chungking", "Fallen"}},  // any name of the genre chooses it
        {{"genre=Science Fiction"}, {"Alien"}},
    };
    for (const auto& [terms, titles] : cases) {
        EXPECT_EQ(Filtered(terms), titles) << testing::PrintToString(terms);
        EXPECT_THAT(view.LastBarText(), HasSubstr("共" + std::to_string(titles.size()) + "个结果"));
        EXPECT_TRUE(view.BackEnabled());
    }
}

// The filter stays after later searches: Fallen passes it, Hero does not. Only a kBack listing
// clears it, after which Hero is found again.
TEST_F(FilterListingTest, AFilterNarrowsTheSearchShownAndStaysForTheNextSearch) {
    listing.ListLibrary("Ch", ListingMode::kSearch);  // Chungking (and its path)
    EXPECT_THAT(Filtered({"genre=剧情"}), ElementsAre("Chungking"));
    EXPECT_THAT(view.LastBarText(), HasSubstr("分类查找 (类型: 剧情)"));
    listing.ListLibrary("Fallen", ListingMode::kSearch);
    EXPECT_THAT(view.Titles(kSearchGroup), ElementsAre("Fallen"));
    listing.ListLibrary("Hero", ListingMode::kSearch);
    EXPECT_THAT(view.Titles(kSearchGroup), IsEmpty()) << "Hero is no drama";

    listing.ListLibrary({}, ListingMode::kBack);
    EXPECT_TRUE(listing.ActiveFilter().Empty());
    listing.ListLibrary("Hero", ListingMode::kSearch);
    EXPECT_THAT(view.Titles(kSearchGroup), ElementsAre("Hero"));
}

// A sort lists the whole library again, so the filter picks from all six films, not from the
// earlier "Ch" result.
TEST_F(FilterListingTest, AfterASortTheFilterChoosesFromTheWholeLibrary) {
    listing.ListLibrary("Ch", ListingMode::kSearch);
    listing.ListLibrary({}, ListingMode::kSortTitle);
    EXPECT_THAT(Filtered({"genre=剧情"}), ElementsAre("Chungking", "Fallen"));
}

// Facets gives a list of value and count for each facet, indexed by the Facet value as int.
// Decades and resolutions each total 6, because every film is counted once, Mystery and Linked
// under 未知.
TEST_F(FilterListingTest, FacetCountsAddUp) {
    const auto facets = listing.Facets();
    auto total = [&](Facet facet) {
        const auto& values = facets[static_cast<int>(facet)];
        return std::accumulate(values.begin(), values.end(), 0,
                               [](int sum, const FacetCount& value) { return sum + value.count; });
    };
    EXPECT_EQ(total(Facet::kDecade), 6) << "every film has one decade, 未知 included";
    EXPECT_EQ(total(Facet::kResolution), 6);
    const auto& decades = facets[static_cast<int>(Facet::kDecade)];
    ASSERT_FALSE(decades.empty());
    EXPECT_EQ(decades.back().value, "未知") << "the unknown decade comes last";
    // Each genre's count must equal the number of films its filter chooses.
    for (const auto& [value, count] : facets[static_cast<int>(Facet::kGenre)]) {
        EXPECT_EQ(static_cast<int>(Filtered({"genre=" + value}).size()), count) << value;
    }
    const auto& actors = facets[static_cast<int>(Facet::kActor)];
    ASSERT_FALSE(actors.empty());
    // 梁朝伟 leads because he appears in both Chungking and Hero, and no other actor appears twice.
    EXPECT_EQ(actors.front().value, "梁朝伟") << "the most frequent actor first";
    EXPECT_EQ(actors.front().count, 2);
    std::vector<std::pair<std::string, int>> genres;
    for (const auto& [value, count] : facets[static_cast<int>(Facet::kGenre)]) {
        genres.emplace_back(value, count);
    }
    EXPECT_EQ(genres, (std::vector<std::pair<std::string, int>>{
                          {"剧情", 2}, {"动作", 1}, {"恐怖", 1}, {"爱情", 1}, {"科幻", 1}}))
        << "Drama and Sci-Fi counted under their Chinese names";
}

// Marking Hero private changes nothing until hiding is turned on. After that Hero leaves the actor
// and private filters, the facet counts and the plain listing.
TEST_F(FilterListingTest, PrivateFilmsAreLeftOutWhileHidden) {
    const auto hero = (home.path() / "films" / "Hero" / "Hero.mkv").native();
    store.SetPrivate(hero, true);
    EXPECT_THAT(Filtered({"actor=梁朝伟"}), ElementsAre("Chungking", "Hero"));
    EXPECT_THAT(Filtered({"private"}), ElementsAre("Hero"));
    store.SetPrivateHidden(true);
    EXPECT_THAT(Filtered({"actor=梁朝伟"}), ElementsAre("Chungking"));
    EXPECT_THAT(Filtered({"private"}), IsEmpty());
    const auto facets = listing.Facets();
    // Before hiding there are five resolution values (4K, 1080p, 720p, SD, 未知). Only Hero is 4K,
    // so four remain.
    EXPECT_EQ(facets[static_cast<int>(Facet::kResolution)].size(), 4u) << "Hero's 4K is gone";
    listing.ListLibrary({}, ListingMode::kSearch);
    // An empty search now lists five of the six films.
    EXPECT_EQ(view.Count(kLibraryGroup), 5);
    EXPECT_THAT(view.LastBarText(), HasSubstr("共5个结果"));
}

}  // namespace
}  // namespace cineshelf
