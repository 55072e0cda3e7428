/*
 * Checks ReadReleaseName, which reads a film's title, year, part, sample flag, edition and other
 * titles from a file path. A parameterised suite sends each NameCase through it and compares four
 * of those fields. Separate tests cover editions, other titles and degenerate paths that must
 * still give a title. A last test compares the results in bulk with another reader's expected
 * answers loaded from a JSON fixture, passing on counts rather than per name. Every call passes
 * kLatestYear, so a number is judged a year or a title word the same way on any date.
 */
#include "metadata/release_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "library/text_fold.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

// The latest year a name may carry in these cases, so that they do not change with the date.
constexpr int kLatestYear = 2027;

// One row of the parameterised suite: an input path and the fields ReadReleaseName should return
// for it; the defaults describe a whole film that is not a sample and no ignored keywords.
struct NameCase {
    const char* name;  // the case's name in the test listing
    const char* path;
    const char* title;
    // Compared as text, so an empty string means no year is expected; the result's year is a
    // std::string, as the call to std::to_string in the last test shows.
    const char* year;
    // 0 for a film in one piece; otherwise the number taken from markers such as CD1 (part 1) or
    // part2 (part 2).
    int part = 0;
    bool sample = false;
    // Passed unchanged as the ignored-keyword setting; only IgnoredKeyword sets it, and there
    // "MYSITE" must drop out of "Heat.MYSITE.1995" even though the setting is in small letters.
    const char* ignored = "";
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it a failing case would show the struct as raw bytes instead of its name.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

// Holds nothing but the parameter type; each test reads its case through GetParam.
class ReleaseNameTest : public testing::TestWithParam<NameCase> {};

// Checks only title, year, part and sample; edition and otherTitles are checked by the tests
// further down.
TEST_P(ReleaseNameTest, ReadsTitleAndYear) {
    const NameCase& c = GetParam();
    // The bound matters for names like "Blade.Runner.2049.2017": 2049 is later than 2027, so it
    // stays in the title and 2017 becomes the year.
    const ReleaseName name = ReadReleaseName(c.path, c.ignored, kLatestYear);
    // Streaming the path into each expectation puts the input beside every mismatch, since several
    // fields can fail for one case.
    EXPECT_EQ(name.title, c.title) << c.path;
    EXPECT_EQ(name.year, c.year) << c.path;
    EXPECT_EQ(name.part, c.part) << c.path;
    EXPECT_EQ(name.sample, c.sample) << c.path;
}

// The expected titles keep the input's own letter case ("la la land", "heat"), so titles are not
// recased. Where nothing but tags is left, the title falls back to the raw text, as OnlyTags shows
// with "1080p.x264". The final argument turns each case's name field into its test name.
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
        NameCase{"PartAfterBracketYear", "Kill Bill (2003) CD2.mkv", "Kill Bill", "2003", 2},
        // Dubbing, subtitle and scene codes end the title where only tags follow them.
        NameCase{"LanguageCodesBeforeTags", "Der.Tunnel.German.DL.720p.WEB.x264-GRP.mkv",
                 "Der Tunnel", ""},
        NameCase{"DubCodesJoinedByPlus", "La Haine VOSTFR+VFF 1080p.mkv", "La Haine", ""},
        NameCase{"ThreeDBeforeYear", "Gravity.3D.2013.1080p.BluRay.mkv", "Gravity", "2013"},
        NameCase{"CapitalCodeBeforeYear", "Terminator.2.SE.1991.DVDRip.mkv", "Terminator 2",
                 "1991"},
        NameCase{"CodeInSmallLettersIsAWord", "Om.Shanti.Om.2007.720p.mkv", "Om Shanti Om", "2007"},
        NameCase{"CodeOpeningTheTitleStays", "Multi.Facial.1995.mkv", "Multi Facial", "1995"},
        NameCase{"ScenesNotesWithoutYear", "Hostage.STV.READNFO.NTSC.DVDR-GRP", "Hostage", ""},
        NameCase{"SwissGermanDocumentary", "Die.Alpen.SWiSSGERMAN.DOKU.720p.mkv", "Die Alpen", ""},
        NameCase{"LanguageBeforeYearIsATitleWord", "The.Good.German.2006.720p.mkv",
                 "The Good German", "2006"},
        NameCase{"FrameSizeInsideTheName", "Tom and Jerry 720x480 The Night Before.avi",
                 "Tom and Jerry", ""},
        NameCase{"FrameRate", "Gemini.Man.HFR.60fps.2160p.mkv", "Gemini Man", ""},
        // The cut's words are no part of the title; "The Final Cut" is a title.
        NameCase{"DirectorCutWithoutYear", "Kingdom.of.Heaven.Director.Cut.1080p.mkv",
                 "Kingdom of Heaven", ""},
        NameCase{"EditionCollector", "Amadeus_Edition_Collector.avi", "Amadeus", ""},
        NameCase{"TheatricalEditionBeforeBracketYear", "Watchmen THEATRICAL EDITION (2009).mkv",
                 "Watchmen", "2009"},
        NameCase{"FanCollection", "Babylon 5 Ultimate Fan Collection.mkv", "Babylon 5", ""},
        NameCase{"FinalCutIsATitle", "The.Final.Cut.2004.720p.mkv", "The Final Cut", "2004"},
        // Another name in round brackets; a person and a year.
        NameCase{"OtherTitleInBrackets", "Les Intouchables (The Intouchables) 2011 [1080p].mkv",
                 "Les Intouchables", "2011"},
        NameCase{"PersonAndYearInBrackets", "La Grande Vadrouille (Gerard Oury, 1966).avi",
                 "La Grande Vadrouille", "1966"},
        NameCase{"TagsInBrackets", "Nikita (Fr Vhs Rip).avi", "Nikita", ""},
        NameCase{"NumberInBracketsOpensTheTitle", "(500) Days of Summer (2009).mkv",
                 "500 Days of Summer", "2009"},
        // Extras and places in a collection, as media centres mark them.
        NameCase{"ExtraAfterTheFilm", "Alien_(1979)-x03-Deleted_Scenes.mkv", "Alien", "1979"},
        NameCase{"ExtraGivesTheYearTheFilmLacks", "Heat-x01-Interview_1995.mkv", "Heat", "1995"},
        NameCase{"PlaceInACollection", "Star_Trek-f02-The_Wrath_of_Khan.mkv", "The Wrath of Khan",
                 ""},
        NameCase{"PlaceInACollectionAndExtra", "Star_Trek-f02-The_Wrath_of_Khan-x01-Commentary.mkv",
                 "The Wrath of Khan", ""},
        NameCase{"DashedTitle", "Re-Animator.1985.mkv", "Re-Animator", "1985"},
        // Source tags of muxes and old rips.
        NameCase{"MuxTag", "Gomorra.BDMux.720p.mkv", "Gomorra", ""},
        NameCase{"DivxTagWithGroup", "Il.Postino.DVDivX-GRP.avi", "Il Postino", ""},
        NameCase{"WebDlRip", "Leviathan.WEB-DLRip.mkv", "Leviathan", ""},
        NameCase{"VhsRip", "Nosferatu Vhs Rip.avi", "Nosferatu", ""},
        NameCase{"SiteWithoutWww", "Heat.1995.720p.BRRip.MovieSite.com.mkv", "Heat", "1995"},
        // A release group's prefix in a lower-case scene name.
        NameCase{"GroupPrefixBeforeArticle", "grp-the.big.lebowski.1998.720p.bluray.x264.mkv",
                 "the big lebowski", "1998"},
        NameCase{"GroupPrefixAndTag", "grp-proper-fargo.1996.dvdrip.xvid.avi", "fargo", "1996"},
        NameCase{"GroupPrefixNamedByTheFolder",
                 "/films/Fargo.1996.1080p.BluRay.x264-GRP/grp-fargo.1996.1080p.bluray.x264.mkv",
                 "fargo", "1996"},
        NameCase{"HyphenatedTitleInSmallLetters", "spider-man.2002.720p.bluray.x264.mkv",
                 "spider-man", "2002"},
        // Made-up file names beside a release folder, with or without its year.
        NameCase{"MadeUpBesideFolderWithoutYear",
                 "/films/Heavenly.Creatures.DVDRip.XviD-GRP/grp-hc.avi", "Heavenly Creatures", ""},
        NameCase{"MadeUpWithTags",
                 "/films/Heavenly.Creatures.1994.720p.BluRay.x264-GRP/grp-heavenly.720p.mkv",
                 "Heavenly Creatures", "1994"},
        NameCase{"MadeUpWithUnderscore", "/films/Les.Diaboliques.FRENCH.DVDRip-GRP/diaboliq_g.avi",
                 "Les Diaboliques", ""},
        NameCase{"MadeUpAfterSite", "/films/Heat.1995.DVDRip.XviD-GRP/SiteName.com_grp-heat.avi",
                 "Heat", "1995"},
        NameCase{"UnrelatedFileStays", "/films/Best.Of.DVDRip-GRP/la_haine.avi", "la haine", ""},
        NameCase{"HashNamesNothing",
                 "/films/Heat (1995) DVDRip/5f3a9c21-88b0d4e7-1c9a/5f3a9c21-88b0d4e7-1c9a.avi",
                 "Heat", "1995"},
        NameCase{"DiscFolderPrefix", "/films/Amelie/video_ts-amelie.srt", "amelie", ""},
        NameCase{"FolderTitleBesideADash",
                 "/films/Playtime (Jacques Tati) (1967)/Jacques Tati - Playtime.avi", "Playtime",
                 "1967"},
        // What opens a name before the title.
        NameCase{"DateBeforeTitle", "21.06.19.Heat.1995.mkv", "Heat", "1995"},
        NameCase{"IndexInBrackets", "(2)Heat (1995).mkv", "Heat", "1995"},
        NameCase{"TagsBeforeADash", "x264 - Heat 1080p.mkv", "Heat", ""},
        NameCase{"LanguageBeforeADash", "Eng - Heat (1995).avi", "Heat", "1995"},
        NameCase{"LanguageAfterADash", "Heat (Al Pacino) - FR.avi", "Heat", ""},
        NameCase{"WordsJoinedByDashes", "Heat-1995-FRENCH-DVDRip.avi", "Heat", "1995"},
        NameCase{"NumberOfDiscs", "Heat.2CD.DVDRip.avi", "Heat", ""}),
    test::CaseName());

// Different spellings must map to one edition name: "Directors.Cut" and "Director.Cut" both give
// "Director's Cut", "Edition_Collector" gives "Collector's Edition" and the capital code "SE"
// gives "Special Edition". Names where such words belong to the title, like "Extended.Family",
// must give an empty edition.
TEST(ReleaseNameEditions, TheCutIsItsOwnField) {
    const std::pair<const char*, const char*> cases[] = {
        {"Blade.Runner.1982.Final.Cut.1080p.mkv", "Final Cut"},
        {"Heat (1995)/Heat (1995) - Director's Cut.mkv", "Director's Cut"},
        {"Aliens.1986.Directors.Cut.720p.mkv", "Director's Cut"},
        {"Avatar.2009.Extended.Collectors.Edition.mkv", "Extended"},
        {"Dune (2021) {edition-IMAX Enhanced}.mkv", "IMAX Enhanced"},
        {"The.Dark.Knight.2008.IMAX.2160p.mkv", "IMAX"},
        {"Watchmen.2009.Theatrical.mkv", "Theatrical"},
        {"Kingdom.of.Heaven.Director.Cut.1080p.mkv", "Director's Cut"},
        {"Amadeus_Edition_Collector.avi", "Collector's Edition"},
        {"Watchmen THEATRICAL EDITION (2009).mkv", "Theatrical"},
        {"Terminator.2.SE.1991.DVDRip.mkv", "Special Edition"},
        {"Que.Se.Mueran.Los.Feos.2010.mkv", ""},
        {"Extended.Family.2012.mkv", ""},
        {"Heat.1995.1080p.mkv", ""},
    };
    // Structured bindings unpack each pair; the ignored-keyword setting is empty for every case
    // here.
    for (const auto& [path, edition] : cases) {
        const ReleaseName name = ReadReleaseName(path, "", kLatestYear);
        EXPECT_EQ(name.edition, edition) << path;
    }
    // The edition after " - " must also leave the title, not merely be copied into the edition
    // field.
    EXPECT_EQ(
        ReadReleaseName("Heat (1995)/Heat (1995) - Director's Cut.mkv", "", kLatestYear).title,
        "Heat");
}

// otherTitles is compared as a whole vector, so both its order and its length are part of each
// expectation.
TEST(ReleaseNameOtherTitles, TheFolderAndABracketedTitleAreOtherReadings) {
    struct Case {
        const char* path;
        const char* title;
        std::vector<std::string> others;
    };
    // A folder reading that differs only by an accent ("Léon" beside "Leon") still counts as
    // another title, while a folder that reads the same as the file adds nothing. Brackets holding
    // only tags ("BluRay", "Fr Vhs Rip") give no other title. In the last case the bracketed part
    // is listed before the leading part.
    const Case cases[] = {
        {"/films/Léon (1994)/Leon.The.Professional.1994.mkv", "Leon The Professional", {"Léon"}},
        {"Amelie (Le Fabuleux Destin d'Amelie Poulain) 2001.mkv",
         "Amelie",
         {"Le Fabuleux Destin d'Amelie Poulain"}},
        {"/films/Heat (1995)/Heat.1995.mkv", "Heat", {}},
        {"/films/Inception (2010)/title_t00.mkv", "Inception", {}},
        {"Les Intouchables (The Intouchables) 2011.mkv", "Les Intouchables", {"The Intouchables"}},
        {"La Grande Vadrouille (Gerard Oury, 1966).avi", "La Grande Vadrouille", {"Gerard Oury"}},
        {"Sin City (BluRay) (2005).mkv", "Sin City", {}},
        {"Nikita (Fr Vhs Rip).avi", "Nikita", {}},
        {"霸王别姬(Farewell My Concubine).mkv",
         "霸王别姬 Farewell My Concubine",
         {"Farewell My Concubine", "霸王别姬"}},
    };
    for (const Case& c : cases) {
        const ReleaseName name = ReadReleaseName(c.path, "", kLatestYear);
        EXPECT_EQ(name.title, c.title) << c.path;
        EXPECT_EQ(name.otherTitles, c.others) << c.path;
    }
}

// Each path is degenerate in its own way: a root, the dot entries, empty brackets of both kinds,
// only dashes, bytes that are not readable text and a single letter. None of them may leave the
// title empty.
TEST(ReleaseNameEdges, AlwaysGivesATitle) {
    for (const char* path : {"/", ".", "..", "[]", "【】", "---.mkv", "\xFF\xFE.mkv", "a"}) {
        EXPECT_FALSE(ReadReleaseName(path, "", kLatestYear).title.empty()) << path;
    }
}

// Titles as compared with another reader's: folded, and letters and digits only.
std::string Comparable(const std::string& title) {
    // Keeps every byte of 0x80 or above whole, so the bytes of non-ASCII characters survive
    // intact, and from ASCII keeps only small letters and digits.
    std::string kept;
    for (char c : FoldText(title)) {
        const bool ascii = static_cast<unsigned char>(c) < 0x80;
        // Spaces and punctuation drop out, so "Re-Animator" and "Re Animator" become the same
        // string once folded. Capital ASCII letters would also be dropped here, so the comparison
        // relies on FoldText having put them in small letters.
        if (!ascii || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
    }
    return kept;
}

// The movie names of a well-known release-name reader's own tests, with the title and year it
// reads: most of them read alike here. Where they differ, its conventions and ours part (it
// drops "Part III", a subtitle after " - ", a concert's name after the band's).
TEST(ReleaseNameRealNames, ReadsTheNamesOfAnotherReadersTests) {
    // An empty result means the shared fixtures are absent; the test is then skipped rather than
    // failed.
    const auto real = test::RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no shared real-world fixtures";
    std::ifstream in(real / "names" / "guessit.json");
    // Once the fixture directory exists, a missing or unreadable file is a hard failure.
    ASSERT_TRUE(in.good());
    const auto cases = nlohmann::json::parse(in);
    // Guards against a truncated or wrong file, which could otherwise pass the count thresholds
    // below far too easily.
    ASSERT_GE(cases.size(), 190U);
    std::size_t titles = 0;
    std::size_t years = 0;
    // Each entry must have "name", "title" and "year" keys, since at() throws on a missing key;
    // "year" may be null.
    for (const auto& c : cases) {
        const std::string path = c.at("name").get<std::string>();
        const ReleaseName name = ReadReleaseName(path, "", kLatestYear);
        // Both sides pass through Comparable, so differences in spacing, punctuation and letter
        // case do not count as a different title.
        if (Comparable(name.title) == Comparable(c.at("title").get<std::string>())) {
            ++titles;
        } else {
            // Mismatches are printed rather than failed, so the output lists every name whose
            // title parts from the other reader's.
            std::cout << "title differs: " << path << " -> " << name.title << '\n';
        }
        const auto& year = c.at("year");
        // A null year counts as agreement whatever is read here. Otherwise the stored integer is
        // turned into text, so 1999 must equal "1999" exactly.
        if (year.is_null() || name.year == std::to_string(year.get<int>())) {
            ++years;
        } else {
            std::cout << "year differs: " << path << " -> " << name.year << '\n';
        }
    }
    // With exactly 190 entries these floors allow up to 12 differing titles and 1 differing year;
    // further entries in the fixture loosen them in proportion.
    EXPECT_GE(titles, 178U) << "of " << cases.size();
    EXPECT_GE(years, 189U) << "of " << cases.size();
}

}  // namespace
}  // namespace cineshelf
