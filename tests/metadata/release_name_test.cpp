#include "metadata/release_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"

namespace cineshelf {
namespace {

// The latest year a name may carry in these cases, so that they do not change with the date.
constexpr int kLatestYear = 2027;

struct NameCase {
    const char* name;  // the case's name in the test listing
    const char* path;
    const char* title;
    const char* year;
    int part = 0;
    bool sample = false;
    const char* ignored = "";
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ReleaseNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ReleaseNameTest, ReadsTitleAndYear) {
    const NameCase& c = GetParam();
    const ReleaseName name = ReadReleaseName(c.path, c.ignored, kLatestYear);
    EXPECT_EQ(name.title, c.title) << c.path;
    EXPECT_EQ(name.year, c.year) << c.path;
    EXPECT_EQ(name.part, c.part) << c.path;
    EXPECT_EQ(name.sample, c.sample) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReleaseNameTest,
    testing::Values(
        // Scene names: the title ends at the year or at the first tag.
        NameCase{"SceneName", "/films/The.Matrix.1999.1080p.BluRay.x264-GROUP.mkv", "The Matrix",
                 "1999"},
        NameCase{"YearWithGroup", "Heat.1995-GROUP.mkv", "Heat", "1995"},
        NameCase{"BlanksAndBrackets", "Movie Name (2010) [1080p].mkv", "Movie Name", "2010"},
        NameCase{"Underscores", "la_la_land_2016_720p_web-dl.mp4", "la la land", "2016"},
        NameCase{"TagsWithoutYear", "Some.Film.Extended.1080p.HEVC.mkv", "Some Film", ""},
        NameCase{"DottedCodecAndAudio", "Heat.1995.BluRay.H.264.DD5.1-X.mkv", "Heat", "1995"},
        NameCase{"NoTagsNoYear", "Heat.mkv", "Heat", ""},
        // Numbers that are titles.
        NameCase{"NumberTitleAndYear", "1917.2019.1080p.WEB-DL.mkv", "1917", "2019"},
        NameCase{"TitleEndsInAFutureYear", "Blade.Runner.2049.2017.2160p.UHD.mkv",
                 "Blade Runner 2049", "2017"},
        NameCase{"YearInsideTheTitle", "2001.A.Space.Odyssey.1968.1080p.mkv",
                 "2001 A Space Odyssey", "1968"},
        NameCase{"ThreeDigitTitle", "300.2006.720p.mkv", "300", "2006"},
        NameCase{"YearIsTheWholeTitle", "2012.mkv", "2012", ""},
        NameCase{"SequelNumberAndPart", "Harry.Potter.and.the.Deathly.Hallows.Part.2.2011.mkv",
                 "Harry Potter and the Deathly Hallows Part 2", "2011"},
        NameCase{"BracketYearPreferred", "Space 1999 (1975).mkv", "Space 1999", "1975"},
        // Chinese names: site tags, release tags, glued years.
        NameCase{"SiteTagAndChineseTags",
                 "[阳光电影www.ygdy8.com].流浪地球.2019.HD.1080p.国语中字.mkv", "流浪地球", "2019"},
        NameCase{"CornerBracketSite", "【高清影视之家发布 www.BBQDDQ.com】让子弹飞[国语中字].mkv",
                 "让子弹飞", ""},
        NameCase{"GluedYearAndTags", "流浪地球2019HD国语中字.mp4", "流浪地球", "2019"},
        NameCase{"ChineseWithEnglish", "霸王别姬.Farewell.My.Concubine.1993.BD1080P.mkv",
                 "霸王别姬 Farewell My Concubine", "1993"},
        NameCase{"LatinLetterGluedToChinese", "X战警.2000.mkv", "X战警", "2000"},
        NameCase{"AllInBrackets", "[让子弹飞][2010][1080p].mkv", "让子弹飞", "2010"},
        NameCase{"TitleMarks", "《霸王别姬》1993.mkv", "霸王别姬", "1993"},
        // Weak file names: the folder names the film.
        NameCase{"FolderWithYear", "Matrix (1999)/movie.mkv", "Matrix", "1999"},
        NameCase{"DiscFolder", "/films/Inception (2010)/BDMV/STREAM/00000.m2ts", "Inception",
                 "2010"},
        NameCase{"DvdFolder", "/films/Alien.1979/VIDEO_TS/VTS_01_1.VOB", "Alien", "1979"},
        NameCase{"SplitFilmInFolders", "/films/Heat (1995)/CD2/cd2.avi", "Heat", "1995", 2},
        NameCase{"YearFromTheSameTitledFolder", "/films/Heat (1995)/Heat.mkv", "Heat", "1995"},
        NameCase{"OtherFolderGivesNoYear", "/films/Mann 1995/Heat.mkv", "Heat", ""},
        // Parts and samples.
        NameCase{"SplitFilm", "Heat.1995.CD1.avi", "Heat", "1995", 1},
        NameCase{"PartAtTheEnd", "Some Film part2.avi", "Some Film", "", 2},
        NameCase{"SampleWord", "Heat.1995.sample.mkv", "Heat", "1995", 0, true},
        NameCase{"SampleFolder", "/films/Heat.1995/Sample/heat-sample.mkv", "heat", "1995", 0,
                 true},
        // The ignored keywords of the settings.
        NameCase{"IgnoredKeyword", "Heat.MYSITE.1995.mkv", "Heat", "1995", 0, false, "mysite"},
        // Odd input still gives a title.
        NameCase{"OnlyTags", "1080p.x264.mkv", "1080p.x264", ""},
        NameCase{"NoExtensionFolderStyle", "Blade.Runner.2049.2017", "Blade Runner 2049", "2017"},
        NameCase{"UnknownSuffixIsAWord", "Mr.Nobody.mkv", "Mr Nobody", ""},
        NameCase{"UnclosedBracket", "[Heat.1995.mkv", "Heat", "1995"},
        // Made-up file names inside a folder named after the release.
        NameCase{"ObfuscatedSceneFile",
                 "/films/Group.Inception.2010.1080p.BluRay.x264-GRP/grp-incep-1080p.mkv",
                 "Group Inception", "2010"},
        NameCase{"ObfuscatedWithoutResolution",
                 "/films/Arrival.2016.2160p.UHD.BluRay.x265-TERMiNAL/terminal-arrival.mkv",
                 "Arrival", "2016"},
        NameCase{"DashedFileBesideAFolderWithoutYear", "/films/Classics/spider-man.mkv",
                 "spider-man", ""},
        // Disc rippers name the files after the disc's titles.
        NameCase{"RipperTitle", "/films/Inception (2010)/title_t00.mkv", "Inception", "2010"},
        NameCase{"RipperDiscLabel", "/films/The Matrix (1999)/D1_t00.mkv", "The Matrix", "1999"},
        NameCase{"RipperNamedDisc", "/films/rips/INCEPTION_t01.mkv", "INCEPTION", ""},
        // Site endings that are words of titles.
        NameCase{"MeIsAWord", "Stand.by.Me.1986.1080p.BluRay.mkv", "Stand by Me", "1986"},
        NameCase{"CatchMe", "Catch.Me.If.You.Can.2002.720p.mkv", "Catch Me If You Can", "2002"},
        NameCase{"NetIsAWord", "The.Net.1995.DVDRip.mkv", "The Net", "1995"},
        NameCase{"SiteWithDigits", "dy2018.me.Heat.1995.mkv", "Heat", "1995"},
        NameCase{"SiteWithWww", "www.example.tv.Heat.1995.mkv", "Heat", "1995"},
        // Junk after the year and in the name.
        NameCase{"HashtagAfterYear", "Pulp Fiction (1994) #cult.mkv", "Pulp Fiction", "1994"},
        NameCase{"PercentAndEdition", "Memento 100% Uncut (2001).mkv", "Memento", "2001"},
        NameCase{"Emoji", "🎬 Spirited Away (2001) 🐉.mkv", "Spirited Away", "2001"},
        NameCase{"EmojiGlued", "🎬Spirited.Away.2001.mkv", "Spirited Away", "2001"},
        NameCase{"AmpersandStays", "Fast & Furious (2009).mkv", "Fast & Furious", "2009"},
        NameCase{"PartAfterBracketYear", "Kill Bill (2003) CD2.mkv", "Kill Bill", "2003", 2}),
    test::CaseName());

TEST(ReleaseNameEditions, TheCutIsItsOwnField) {
    const std::pair<const char*, const char*> cases[] = {
        {"Blade.Runner.1982.Final.Cut.1080p.mkv", "Final Cut"},
        {"Heat (1995)/Heat (1995) - Director's Cut.mkv", "Director's Cut"},
        {"Aliens.1986.Directors.Cut.720p.mkv", "Director's Cut"},
        {"Avatar.2009.Extended.Collectors.Edition.mkv", "Extended"},
        {"Dune (2021) {edition-IMAX Enhanced}.mkv", "IMAX Enhanced"},
        {"The.Dark.Knight.2008.IMAX.2160p.mkv", "IMAX"},
        {"Watchmen.2009.Theatrical.mkv", "Theatrical"},
        {"Extended.Family.2012.mkv", ""},
        {"Heat.1995.1080p.mkv", ""},
    };
    for (const auto& [path, edition] : cases) {
        const ReleaseName name = ReadReleaseName(path, "", kLatestYear);
        EXPECT_EQ(name.edition, edition) << path;
    }
    EXPECT_EQ(
        ReadReleaseName("Heat (1995)/Heat (1995) - Director's Cut.mkv", "", kLatestYear).title,
        "Heat");
}

TEST(ReleaseNameOtherTitles, TheFolderAndABracketedTitleAreOtherReadings) {
    struct Case {
        const char* path;
        const char* title;
        std::vector<std::string> others;
    };
    const Case cases[] = {
        {"/films/Léon (1994)/Leon.The.Professional.1994.mkv", "Leon The Professional", {"Léon"}},
        {"Amelie (Le Fabuleux Destin d'Amelie Poulain) 2001.mkv",
         "Amelie Le Fabuleux Destin d'Amelie Poulain",
         {"Le Fabuleux Destin d'Amelie Poulain", "Amelie"}},
        {"/films/Heat (1995)/Heat.1995.mkv", "Heat", {}},
        {"/films/Inception (2010)/title_t00.mkv", "Inception", {}},
    };
    for (const Case& c : cases) {
        const ReleaseName name = ReadReleaseName(c.path, "", kLatestYear);
        EXPECT_EQ(name.title, c.title) << c.path;
        EXPECT_EQ(name.otherTitles, c.others) << c.path;
    }
}

TEST(ReleaseNameEdges, AlwaysGivesATitle) {
    for (const char* path : {"/", ".", "..", "[]", "【】", "---.mkv", "\xFF\xFE.mkv", "a"}) {
        EXPECT_FALSE(ReadReleaseName(path, "", kLatestYear).title.empty()) << path;
    }
}

}  // namespace
}  // namespace cineshelf
