#include "library/title_sort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library/video_db.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

struct ArticleCase {
    std::string name;
    std::string title;
    std::string sorted;
};

void PrintTo(const ArticleCase& c, std::ostream* out) { *out << c.name; }

class SortTitleTest : public testing::TestWithParam<ArticleCase> {};

TEST_P(SortTitleTest, LeavesALeadingArticleOut) {
    EXPECT_EQ(SortTitle(GetParam().title), GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTitleTest,
                         testing::Values(ArticleCase{"The", "The Matrix", "Matrix"},
                                         ArticleCase{"A", "A Bug's Life", "Bug's Life"},
                                         ArticleCase{"An", "An Education", "Education"},
                                         ArticleCase{"UpperCase", "THE END", "END"},
                                         ArticleCase{"FullWidth", "Ｔｈｅ Ｒｉｎｇ", "Ｒｉｎｇ"},
                                         ArticleCase{"BlanksAround", "  The   Birds", "Birds"},
                                         ArticleCase{"ArticleAlone", "The", "The"},
                                         ArticleCase{"NothingAfter", "The  ", "The  "},
                                         ArticleCase{"WordStartingLikeOne", "Theory of Everything",
                                                     "Theory of Everything"},
                                         ArticleCase{"Anna", "Anna Karenina", "Anna Karenina"},
                                         ArticleCase{"OtherLanguage", "Le Samouraï", "Le Samouraï"},
                                         ArticleCase{"Chinese", "英雄", "英雄"}),
                         test::CaseName());

struct OrderCase {
    std::string name;
    std::string language;
    std::vector<std::string> titles;  // in the order expected
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class TitleOrderTest : public testing::TestWithParam<OrderCase> {};

// The titles shuffled, then sorted by their keys, come back in the expected order.
TEST_P(TitleOrderTest, KeysOrderTitlesAsReadersExpect) {
    const auto& expected = GetParam().titles;
    std::vector<std::string> titles = expected;
    std::mt19937 shuffle(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(titles.begin(), titles.end(), shuffle);
        std::stable_sort(titles.begin(), titles.end(), [&](const auto& a, const auto& b) {
            return TitleSortKey(a, GetParam().language) < TitleSortKey(b, GetParam().language);
        });
        EXPECT_EQ(titles, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleOrderTest,
    testing::Values(OrderCase{"English",
                              "en",
                              {"12 Angry Men", "300", "2001: A Space Odyssey", "Alien", "Alien 3",
                               "Alien 10", "Amélie", "The Birds", "A Bug's Life", "An Education",
                               "Leon", "Léon", "Leonard", "The Matrix", "zebra", "Zorro"}},
                    OrderCase{"ChineseByPinyin",
                              "zh",
                              {"阿凡达", "霸王别姬", "大话西游", "让子弹飞", "卧虎藏龙", "無間道",
                               "英雄"}},
                    OrderCase{"ChineseBeforeLatinTitles",
                              "zh",
                              {"2046", "阿凡达", "霸王别姬", "英雄", "Alien", "The Birds", "Leon",
                               "Léon", "Leonard", "Zorro"}}),
    test::CaseName());

TEST(TitleSortKey, CaseDoesNotCount) {
    EXPECT_EQ(TitleSortKey("the godfather", "en"), TitleSortKey("The Godfather", "en"));
    EXPECT_EQ(TitleSortKey("ALIEN", "zh"), TitleSortKey("alien", "zh"));
    EXPECT_NE(TitleSortKey("Léon", "en"), TitleSortKey("Leon", "en"));
}

// The store sorts by the same keys, in the interface's language unless told otherwise, and
// keeps the order the films were added in for equal titles.
TEST(TitleSortStore, SortNameCollatesInTheStore) {
    test::TempDir home;
    VideoDatabase store;
    store.Create(home.path() / "Data");
    const std::vector<std::pair<std::string, std::string>> films = {
        {"英雄", "/f/1"},    {"The Birds", "/f/2"}, {"阿凡达", "/f/3"},
        {"Léon", "/f/4"},    {"leon", "/f/5"},      {"Alien 10", "/f/6"},
        {"Alien 3", "/f/7"}, {"让子弹飞", "/f/8"},  {"Leon", "/f/9"}};
    for (const auto& [title, path] : films) ASSERT_TRUE(store.AddItem(title, path, "", ""));
    EXPECT_THAT(store.SortName().titles,
                testing::ElementsAre("阿凡达", "让子弹飞", "英雄", "Alien 3", "Alien 10",
                                     "The Birds", "leon", "Leon", "Léon"));
    EXPECT_THAT(store.SortAdded().paths,
                testing::ElementsAre("/f/1", "/f/2", "/f/3", "/f/4", "/f/5", "/f/6", "/f/7", "/f/8",
                                     "/f/9"));
    store.Close();
}

}  // namespace
}  // namespace cineshelf
