#include "metadata/genres.h"

#include <gtest/gtest.h>

#include <string>

namespace cineshelf {
namespace {

TEST(GenresTest, EveryNameOfAGenreIsShownUnderOne) {
    struct Case {
        const char* written;
        const char* shown;
    };
    const Case cases[] = {
        {"Drama", "剧情"},
        {"drama", "剧情"},
        {"剧情", "剧情"},
        {"劇情", "剧情"},
        {"剧情片", "剧情"},
        {"Horror", "恐怖"},
        {"Sci-Fi", "科幻"},
        {"SciFi", "科幻"},
        {"Science-Fiction", "科幻"},
        {"Science Fiction", "科幻"},
        {"sci fi", "科幻"},
        {"科幻", "科幻"},
        {"TV Movie", "电视电影"},
        {"tv-movie", "电视电影"},
        {"Documentary", "纪录"},
        {"纪录片", "纪录"},
        {"Musical", "音乐"},
        {"Western", "西部"},
        // Unknown genres stay as written, and so does anything that only looks alike.
        {"Martial Arts", "Martial Arts"},
        {"武侠", "武侠"},
        {"Dramatic", "Dramatic"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(ShownGenreName(c.written), c.shown);
    }
}

TEST(GenresTest, KnownGenresCarryTheDatabaseIds) {
    ASSERT_NE(FindGenre("Science Fiction"), nullptr);
    EXPECT_EQ(FindGenre("Science Fiction")->id, 878);
    EXPECT_EQ(FindGenre("惊悚")->id, 53);
    EXPECT_EQ(FindGenre("Thriller")->english, "Thriller");
    EXPECT_EQ(FindGenre("Unknown Genre"), nullptr);
}

}  // namespace
}  // namespace cineshelf
