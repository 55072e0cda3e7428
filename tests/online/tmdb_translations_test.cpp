// An empty plot or title of a detail reply taken from the translations the reply carries.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "online/tmdb.h"
#include "online/tmdb_translations.h"
#include "support/case_names.h"

namespace cineshelf {
namespace {

using nlohmann::json;

// One translation entry as the service sends it: a language code and a region code, with the plot
// and title offered in that language.
struct Entry {
    const char* language;  // iso_639_1
    const char* region;    // iso_3166_1
    const char* overview;
    const char* title;
};

// A detail reply of a German film with an empty plot and title in the requested language.
std::string DetailReply(const std::vector<Entry>& entries, const char* overview = "",
                        const char* title = "") {
    // Builds the service's nesting, a translations array inside a translations object, with each
    // entry's texts under data. The reply's own plot and title default to empty so that the
    // fallback is what gets tested.
    json translations = json::array();
    for (const Entry& entry : entries) {
        translations.push_back({{"iso_639_1", entry.language},
                                {"iso_3166_1", entry.region},
                                {"name", "x"},
                                {"data", {{"overview", entry.overview}, {"title", entry.title}}}});
    }
    // The original title and language are German, so the two last fallbacks can be told apart from
    // the translations.
    return json{{"id", 144},
                {"title", title},
                {"original_title", "Der Himmel über Berlin"},
                {"original_language", "de"},
                {"overview", overview},
                {"translations", {{"translations", translations}}}}
        .dump();
}

// One case: the language asked for, the entries offered, and the plot and title the reader must
// produce from them.
struct TranslationCase {
    const char* name;
    const char* language;  // as asked for
    std::vector<Entry> entries;
    std::string plot;
    std::string title;
};

void PrintTo(const TranslationCase& c, std::ostream* out) { *out << c.name; }

class TranslationFallbackTest : public testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationFallbackTest, TakesTheFirstTranslationInOrder) {
    const TranslationCase& c = GetParam();
    // The second argument is the requested language with its region; the region decides which
    // Chinese script a translation is converted to.
    const FilmDetails page = ReadDetailReply(DetailReply(c.entries), c.language);
    EXPECT_EQ(page.plot, c.plot);
    EXPECT_EQ(page.title, c.title);
}

// Taiwan's texts are in traditional script and the mainland's in simplified. Singapore shares the
// simplified script but has its own plot, so a case can tell which entry was taken.
const Entry kTaiwan{"zh", "TW", "天使們在柏林的上空守護著這座城市。", "慾望之翼"};
const Entry kSingapore{"zh", "SG", "新加坡的简体简介。", "柏林苍穹下"};
const Entry kMainland{"zh", "CN", "天使们在柏林的上空守护着这座城市。", "柏林苍穹下"};
const Entry kEnglish{"en", "US", "Two angels watch over Berlin.", "Wings of Desire"};
const Entry kGerman{"de", "DE", "Zwei Engel wachen über Berlin.", "Der Himmel über Berlin"};
const Entry kFrench{"fr", "FR", "Deux anges veillent sur Berlin.", "Les Ailes du désir"};
// Both texts are empty, so this entry is passed over, as the ThenEnglish case shows.
const Entry kEmptyTaiwan{"zh", "TW", "", ""};

// As the cases show, the search order is: the requested language in its own script first, then the
// same language in the other script, converted, then English, then the original language. A
// different region of the same language still matches, so fr-CA takes the fr-FR entry before
// English.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationFallbackTest,
    testing::Values(
        // Chinese of the other script is converted to the script of the requested region.
        TranslationCase{"TraditionalToSimplified",
                        "zh-CN",
                        {kEnglish, kTaiwan},
                        "天使们在柏林的上空守护着这座城市。",
                        "欲望之翼"},
        TranslationCase{"SimplifiedToTraditional",
                        "zh-TW",
                        {kEnglish, kMainland},
                        "天使們在柏林的上空守護著這座城市。",
                        "柏林蒼穹下"},
        // A variant in the same script comes before one that needs converting.
        TranslationCase{
            "SameScriptFirst", "zh-CN", {kTaiwan, kSingapore}, "新加坡的简体简介。", "柏林苍穹下"},
        TranslationCase{"ThenEnglish",
                        "zh-CN",
                        {kFrench, kEmptyTaiwan, kEnglish},
                        "Two angels watch over Berlin.",
                        "Wings of Desire"},
        TranslationCase{"ThenTheOriginalLanguage",
                        "zh-CN",
                        {kFrench, kGerman},
                        "Zwei Engel wachen über Berlin.",
                        "Der Himmel über Berlin"},
        // Nothing fits: the plot stays empty and the title is the original one.
        TranslationCase{"NothingFits", "zh-CN", {kFrench}, "", "Der Himmel über Berlin"},
        TranslationCase{"NoTranslations", "zh-CN", {}, "", "Der Himmel über Berlin"},
        TranslationCase{"AnotherLanguageAsked",
                        "fr-CA",
                        {kEnglish, kFrench},
                        "Deux anges veillent sur Berlin.",
                        "Les Ailes du désir"}),
    test::CaseName());

TEST(TranslationFallbackTest, TextsTheReplyHasStay) {
    const FilmDetails page =
        ReadDetailReply(DetailReply({kEnglish, kTaiwan}, "中文简介", "柏林苍穹下"), "zh-CN");
    EXPECT_EQ(page.plot, "中文简介");
    EXPECT_EQ(page.title, "柏林苍穹下");
    // Only the empty one is taken from a translation.
    EXPECT_EQ(ReadDetailReply(DetailReply({kEnglish}, "", "柏林苍穹下"), "zh-CN").plot,
              "Two angels watch over Berlin.");
}

TEST(TranslationFallbackTest, OddTranslationsAreSkipped) {
    // Skipped in turn: null, a number, an entry without data, an entry without a language, and an
    // entry whose texts are not strings. The US English overview is kept. No entry has a usable
    // title, so the original title O is used.
    const std::string reply = R"({"title":"","overview":"","original_title":"O",
        "translations":{"translations":[null, 7, {"iso_639_1":"en"}, {"data":"x"},
        {"iso_639_1":"en","iso_3166_1":"GB","data":{"overview":["no"],"title":5}},
        {"iso_639_1":"en","iso_3166_1":"US","data":{"overview":"Kept."}}]}})";
    const FilmDetails page = ReadDetailReply(reply, "zh-CN");
    EXPECT_EQ(page.plot, "Kept.");
    EXPECT_EQ(page.title, "O");
}

TEST(ChineseScriptTest, ConvertsToTheScriptOfTheRegion) {
    // A region of CN converts to simplified and HK to traditional; text without Chinese characters
    // passes through unchanged.
    EXPECT_EQ(ToChineseScriptOf("CN", "電影與書"), "电影与书");
    EXPECT_EQ(ToChineseScriptOf("HK", "电影与书"), "電影與書");
    EXPECT_EQ(ToChineseScriptOf("CN", "Plain text 123"), "Plain text 123");
}

}  // namespace
}  // namespace cineshelf
