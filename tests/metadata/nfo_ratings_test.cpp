// The movie database's rating in an NFO: inside <ratings> where the document keeps that list,
// else <rating>.
#include <gtest/gtest.h>

#include <string>

#include "metadata/nfo.h"
#include "metadata/nfo_ratings.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

NfoData Titled(std::string title) {
    NfoData data;
    data.title = std::move(title);
    return data;
}

NfoDatabaseFields Rated(std::string rating) {
    NfoDatabaseFields database;
    database.rating = std::move(rating);
    return database;
}

std::string RatingOf(const std::string& document) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "film.nfo", document);
    return ReadNfoDatabaseFields(dir.path() / "film.nfo").rating;
}

struct RatingCase {
    const char* name;
    std::string existing;
    std::string ratingBefore;  // what the document says of the service's rating
    std::string expected;      // the document after a save with the rating 7.9
};

void PrintTo(const RatingCase& c, std::ostream* out) { *out << c.name; }

class RatingCases : public testing::TestWithParam<RatingCase> {};

TEST_P(RatingCases, TheRatingGoesWhereTheDocumentKeepsIt) {
    const auto& param = GetParam();
    EXPECT_EQ(RatingOf(param.existing), param.ratingBefore);
    const auto merged = MergeNfo(param.existing, Titled("Heat"), {}, Rated("7.9"));
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged, param.expected);
    EXPECT_EQ(RatingOf(*merged), "7.9");
    // Saving again changes nothing.
    EXPECT_EQ(MergeNfo(*merged, Titled("Heat"), {}, Rated("7.9")), merged);
}

constexpr const char* kImdbEntry =
    "\n    <rating name=\"imdb\" max=\"10\" default=\"true\">\n      <value>8.3</value>\n"
    "      <votes>900</votes>\n    </rating>";

INSTANTIATE_TEST_SUITE_P(
    Documents, RatingCases,
    testing::Values(
        RatingCase{"RatingsWithTheServicesEntry",
                   std::string("<movie>\n  <title>Old</title>\n  <ratings>") + kImdbEntry +
                       "\n    <rating name=\"themoviedb\" max=\"5\">\n      <value>3.1</value>\n"
                       "      <votes>20</votes>\n    </rating>\n  </ratings>\n</movie>\n",
                   "3.1",
                   std::string("<movie>\n  <title>Heat</title>\n  <ratings>") + kImdbEntry +
                       "\n    <rating name=\"themoviedb\" max=\"10\">\n      <value>7.9</value>\n"
                       "      <votes>20</votes>\n    </rating>\n  </ratings>\n</movie>\n"},
        RatingCase{"RatingsWithoutTheServicesEntry",
                   std::string("<movie>\n  <title>Old</title>\n  <ratings>") + kImdbEntry +
                       "\n  </ratings>\n</movie>\n",
                   "",
                   std::string("<movie>\n  <title>Heat</title>\n  <ratings>") + kImdbEntry +
                       "\n    <rating name=\"themoviedb\" max=\"10\">\n      <value>7.9</value>\n"
                       "    </rating>\n  </ratings>\n</movie>\n"},
        RatingCase{"AnEmptyRatingsList", "<movie>\n\t<title>Old</title>\n\t<ratings/>\n</movie>\n",
                   "",
                   "<movie>\n\t<title>Heat</title>\n\t<ratings>\n\t\t<rating name=\"themoviedb\" "
                   "max=\"10\" default=\"true\">\n\t\t\t<value>7.9</value>\n\t\t</rating>\n"
                   "\t</ratings>\n</movie>\n"},
        RatingCase{"AnEntryNamedTmdbWithItsValueInline",
                   "<movie>\n\t<title>Old</title>\n\t<ratings><rating name=\"TMDB\" "
                   "default=\"true\">6</rating></ratings>\n</movie>\n",
                   "6",
                   "<movie>\n\t<title>Heat</title>\n\t<ratings><rating name=\"TMDB\" "
                   "default=\"true\" max=\"10\"><value>7.9</value></rating></ratings>\n</movie>\n"},
        RatingCase{"OnlyRating",
                   "<movie>\n\t<title>Old</title>\n\t<rating>5.5</rating>\n</movie>\n", "5.5",
                   "<movie>\n\t<title>Heat</title>\n\t<rating>7.9</rating>\n</movie>\n"},
        RatingCase{"Neither", "<movie>\n\t<title>Old</title>\n</movie>\n", "",
                   "<movie>\n\t<title>Heat</title>\n\t<rating>7.9</rating>\n</movie>\n"}),
    test::CaseName());

TEST(RatingTest, WithoutARatingTheDocumentKeepsItsOwn) {
    const std::string existing =
        "<movie>\n\t<title>Old</title>\n\t<rating>5.5</rating>\n\t<ratings>\n\t\t<rating "
        "name=\"themoviedb\" max=\"10\">\n\t\t\t<value>3.1</value>\n\t\t</rating>\n\t</ratings>"
        "\n</movie>\n";
    const auto merged = MergeNfo(existing, Titled("Heat"), {}, Rated(""));
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged,
              "<movie>\n\t<title>Heat</title>\n\t<rating>5.5</rating>\n\t<ratings>\n"
              "\t\t<rating name=\"themoviedb\" max=\"10\">\n\t\t\t<value>3.1</value>\n"
              "\t\t</rating>\n\t</ratings>\n</movie>\n");
}

TEST(RatingTest, NoListNoEdit) {
    EXPECT_FALSE(SetTmdbRating("<movie><rating>5</rating></movie>", "7.9", "\t", "\n"));
    EXPECT_FALSE(SetTmdbRating("<movie><ratings>", "7.9", "\t", "\n"));
}

TEST(RatingTest, AMediaCentresFullDocumentGetsTheServicesEntryUpdatedAndNothingElse) {
    const auto folder = test::RealFixtures();
    if (folder.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    const auto file = folder / "nfo" / "kodi_v18_movie_all.nfo";
    const std::string existing = test::ReadFile(file);
    EXPECT_EQ(ReadNfoDatabaseFields(file).rating, "1.2");
    NfoData data;
    ASSERT_TRUE(ReadNfo(file, data));
    const auto merged = MergeNfo(existing, data, {}, Rated("7.9"));
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(RatingOf(*merged), "7.9");
    std::string expected = existing;
    const std::string before =
        "<rating name=\"themoviedb\" default=\"false\" max=\"10\">\n"
        "            <value>1.2</value>";
    ASSERT_NE(expected.find(before), std::string::npos);
    expected.replace(expected.find(before), before.size(),
                     "<rating name=\"themoviedb\" default=\"false\" max=\"10\">\n"
                     "            <value>7.9</value>");
    // The entry's value is all that differs in the ratings; no <rating> stands beside them.
    const auto ratings = [](const std::string& text) {
        return text.substr(text.find("<ratings>"),
                           text.find("</ratings>") - text.find("<ratings>"));
    };
    EXPECT_EQ(ratings(*merged), ratings(expected));
    EXPECT_EQ(merged->find("\n    <rating>"), std::string::npos);
}

}  // namespace
}  // namespace cineshelf
