#include "library/text_fold.h"

#include <gtest/gtest.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"

namespace cineshelf {
namespace {

struct FoldCase {
    std::string name;
    std::string text;
    std::string folded;
};

void PrintTo(const FoldCase& c, std::ostream* out) { *out << c.name; }

class TextFoldTest : public testing::TestWithParam<FoldCase> {};

TEST_P(TextFoldTest, FoldsAsTyped) { EXPECT_EQ(FoldText(GetParam().text), GetParam().folded); }

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFoldTest,
    testing::Values(FoldCase{"AsciiCase", "The Dark KNIGHT", "the dark knight"},
                    FoldCase{"AsciiKeepsPunctuation", "a_b%C/D.mkv", "a_b%c/d.mkv"},
                    FoldCase{"Accent", "Léon", "leon"},
                    FoldCase{"AccentsInUpperCase", "ÄSTHETIK ÉTÉ", "asthetik ete"},
                    FoldCase{"DecomposedAccent", "Le\xCC\x81on", "leon"},
                    FoldCase{"TraditionalTitle", "無間道", "无间道"},
                    FoldCase{"TraditionalSentence", "讓子彈飛", "让子弹飞"},
                    FoldCase{"SimplifiedStays", "让子弹飞", "让子弹飞"},
                    FoldCase{"FullWidthLetters", "ＡＢＣ Ｆｉｌｍ", "abc film"},
                    FoldCase{"FullWidthDigits", "２０４６", "2046"},
                    FoldCase{"Ligature", "ﬁlm", "film"}, FoldCase{"Greek", "ΣΟΦΙΑ", "σοφια"},
                    FoldCase{"MixedScripts", "英雄 HERO", "英雄 hero"}, FoldCase{"Empty", "", ""},
                    FoldCase{"NotUtf8", "a\xFF", "a\xEF\xBF\xBD"}),
    test::CaseName());

// The fold is done step by step for speed: it gives what the one transliteration the matcher
// was built on gives, for texts of many scripts and forms.
TEST(TextFold, GivesWhatTheTransliterationGives) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> rules(icu::Transliterator::createInstance(
        "NFKD; [:Nonspacing Mark:] Remove; NFKC; Any-Lower; Hant-Hans", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (const std::string text : {"/mnt/媒体库/电影/華語/霸王別姬 (1993)/film.mkv",
                                   "無間道",
                                   "讓子彈飛",
                                   "ΣΟΦΙΑ ΟΔΥΣΣΕΥΣ",
                                   "Straße İstanbul",
                                   "ＡＢＣ Ｆｉｌｍ",
                                   "ﬁlm",
                                   "が ガ ｶﾞ",
                                   "한국 영화",
                                   "Ǆemal",
                                   "乾隆皇帝 乾坤 乾燥",
                                   "頭髮 髮型 發展 後來 皇后",
                                   "臺灣 台灣 著名 著作 瞭解",
                                   "鐘錶 鍾情 茶餘飯後 于飛",
                                   "Éric Rohmer – Le Rayon vert",
                                   "Ⅻ ① ㈱ ㎏",
                                   "Ⓐ ⓑ",
                                   "アニメ 動畫",
                                   "Ω Å K",
                                   "🎬 film",
                                   "劉德華|梁朝偉|黃秋生",
                                   "生薑 崑崙 麯"}) {
        icu::UnicodeString expected = icu::UnicodeString::fromUTF8(text);
        rules->transliterate(expected);
        std::string expectedText;
        expected.toUTF8String(expectedText);
        EXPECT_EQ(FoldText(text), expectedText) << text;
    }
}

TEST(TextFoldThreads, EachThreadFoldsAlike) {
    // Each thread has its own transliterator: folds running at once give the same texts.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&results, t] {
            std::string last;
            for (int i = 0; i < 200; ++i) last = FoldText("無間道 Léon ＡＢＣ");
            results[t] = last;
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, "无间道 leon abc");
}

}  // namespace
}  // namespace cineshelf
