/*
 * Tests the TMDB client from settings to delivered results. It checks how the key and hosts come
 * from the settings, how search, detail and poster addresses are built and escaped, how search and
 * detail replies become hits and film pages, and how an unusable reply becomes a message. The pure
 * functions are checked three ways: against small inline replies, against replies stored under the
 * test data folder, and against real service fixtures that are skipped when absent. A round trip
 * then sends a search and a detail request through the web workers to a loopback server, and
 * checks what was requested and what was delivered.
 */
#include "online/tmdb.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "library/settings.h"
#include "online/get_web.h"
#include "online/recording_target.h"
#include "online/web_workers.h"
#include "support/case_names.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

// The key that every expected address carries when the settings name none; the tests only compare
// against it and never depend on its value.
const std::string kKey(kDefaultTmdbApiKey);

// Returns the text of the named file in the tmdb subfolder of the real fixture folder. It returns
// an empty string when no folder is configured or the file does not exist, so callers treat empty
// as absent.
std::string Fixture(const char* name) {
    const auto folder = test::RealFixtures();
    if (folder.empty() || !std::filesystem::exists(folder / "tmdb" / name)) {
        return {};
    }
    return test::ReadFile(folder / "tmdb" / name);
}

// Declares a const string holding the fixture, or skips the rest of the test with a message.
// Because it tests for emptiness, an empty fixture file is skipped as well. It expands to a
// declaration followed by an if, so it must stand as statements inside a test body.
#define LOAD_FIXTURE(variable, name)                               \
    const std::string variable = Fixture(name);                    \
    if (variable.empty()) {                                        \
        GTEST_SKIP() << "real fixture tmdb/" << name << " absent"; \
    }

// ---------------------------------------------------------------------------------------------
// Settings and request addresses

TEST(TmdbSettingsTest, DefaultsWhenTheFileSaysNothing) {
    test::TempHome home;
    // With nothing written, every field falls back to its default; PosterBase adds the w500 size
    // path to the image host.
    const auto settings = LoadTmdbSettings();
    EXPECT_EQ(settings.apiKey, kKey);
    EXPECT_EQ(settings.apiBase, "https://api.themoviedb.org");
    EXPECT_EQ(settings.imageBase, "https://image.tmdb.org");
    EXPECT_EQ(PosterBase(), "https://image.tmdb.org/t/p/w500");

    // Written but empty values fall back as well.
    WriteSetting(ini::kNetwork, ini::kTmdbApiKey, "");
    // A host of a single space counts as unset too, so whitespace-only values fall back like empty
    // ones.
    WriteSetting(ini::kNetwork, ini::kTmdbApiHost, " ");
    EXPECT_EQ(LoadTmdbSettings().apiKey, kKey);
    EXPECT_EQ(LoadTmdbSettings().apiBase, "https://api.themoviedb.org");
}

TEST(TmdbSettingsTest, TheSettingsFileChangesKeyAndHosts) {
    test::TempHome home;
    WriteSetting(ini::kNetwork, ini::kTmdbApiKey, "0123abcd");
    WriteSetting(ini::kNetwork, ini::kTmdbApiHost, "https://tmdb.example.org");
    WriteSetting(ini::kNetwork, ini::kTmdbImageHost, "http://127.0.0.1:8080/");
    const auto settings = LoadTmdbSettings();
    EXPECT_EQ(settings.apiKey, "0123abcd");
    EXPECT_EQ(settings.apiBase, "https://tmdb.example.org");
    // The trailing slash is dropped, and plain HTTP is kept only because the host is the loopback
    // address, as the ServiceBase table shows.
    EXPECT_EQ(settings.imageBase, "http://127.0.0.1:8080");
    // The one-argument forms read the settings themselves, so they see the values written above.
    EXPECT_EQ(DetailAddress("550"),
              "https://tmdb.example.org/3/movie/550?api_key=0123abcd&language=zh-CN"
              "&append_to_response=credits,translations,alternative_titles");
    EXPECT_EQ(PosterAddress("/a.jpg"), "http://127.0.0.1:8080/t/p/w500/a.jpg");
}

struct BaseCase {
    std::string configured;
    std::string expected;
};

// Lets gtest label each case with its configured text, quoted so that a blank value stays visible.
void PrintTo(const BaseCase& c, std::ostream* os) { *os << '"' << c.configured << '"'; }

class ServiceBaseTest : public testing::TestWithParam<BaseCase> {};

TEST_P(ServiceBaseTest, GivesAnHttpsBaseOrLoopbackHttp) {
    // The second argument is the default base, used when the configured value is empty or blank.
    EXPECT_EQ(ServiceBase(GetParam().configured, "https://api.themoviedb.org"),
              GetParam().expected);
}

// A guess would send the key to a host the user did not name.
TEST(ServiceBaseRefusalTest, AddressesWithoutSchemeOrHostAreRefused) {
    // In order: no scheme, a scheme other than HTTP(S), an empty host after https, an empty host
    // before a path, and a scheme-relative address.
    for (const char* configured :
         {"api.tmdb.org", "ftp://api.tmdb.org", "https://", "http:///x", "//api.tmdb.org"}) {
        SCOPED_TRACE(configured);
        try {
            ServiceBase(configured, "https://api.themoviedb.org");
            ADD_FAILURE() << "accepted";
        } catch (const TmdbAddressError& error) {
            // The error must quote the refused text so the user can find it in the settings.
            EXPECT_NE(std::string(error.what()).find(configured), std::string::npos);
        }
    }
}

TEST(TmdbSettingsTest, ARefusedAddressStopsTheRequestWithoutShowingTheKey) {
    test::TempHome home;
    WriteSetting(ini::kNetwork, ini::kTmdbApiKey, "SECRETKEY42");
    WriteSetting(ini::kNetwork, ini::kTmdbImageHost, "image.tmdb.org");
    try {
        // The image host has no scheme, so building the poster address throws; the key set above
        // must not appear anywhere in that error's message.
        PosterAddress("/a.jpg");
        ADD_FAILURE() << "accepted";
    } catch (const TmdbAddressError& error) {
        EXPECT_EQ(std::string(error.what()).find("SECRETKEY42"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceBaseTest,
    testing::Values(BaseCase{"", "https://api.themoviedb.org"},
                    BaseCase{"HTTPS://api.tmdb.org/", "https://api.tmdb.org"},
                    BaseCase{"https://proxy.example/tmdb", "https://proxy.example/tmdb"},
                    // Plain HTTP is for this machine only; elsewhere it is upgraded.
                    BaseCase{"http://api.tmdb.org", "https://api.tmdb.org"},
                    BaseCase{"http://127.0.0.1:9000", "http://127.0.0.1:9000"},
                    BaseCase{"http://localhost:9000/x", "http://localhost:9000/x"},
                    BaseCase{"http://[::1]:9000", "http://[::1]:9000"},
                    BaseCase{"http://127.0.0.1@evil.example", "https://127.0.0.1@evil.example"},
                    BaseCase{"http://127.0.0.1.evil.example", "https://127.0.0.1.evil.example"},
                    BaseCase{" ", "https://api.themoviedb.org"}));

TEST(TmdbAddressTest, SearchAddressEncodesTheTitleAsUtf8) {
    const TmdbSettings settings{kKey, "https://api.themoviedb.org", "https://image.tmdb.org"};
    // Each UTF-8 byte of the title becomes an upper-case %XX escape, three bytes per character
    // here, so four characters give twelve escapes.
    EXPECT_EQ(SearchAddress("阿甘正传", settings),
              "https://api.themoviedb.org/3/search/movie?api_key=" + kKey +
                  "&query=%E9%98%BF%E7%94%98%E6%AD%A3%E4%BC%A0&language=zh-CN");
    // A space becomes '+' and '&' becomes %26, so a title cannot split off into a parameter of its
    // own.
    EXPECT_EQ(SearchAddress("Heat 1995 & more", settings),
              "https://api.themoviedb.org/3/search/movie?api_key=" + kKey +
                  "&query=Heat+1995+%26+more&language=zh-CN");
    // A byte that is no character reaches the service as the replacement character.
    EXPECT_EQ(SearchAddress("a\xFF", settings),
              "https://api.themoviedb.org/3/search/movie?api_key=" + kKey +
                  "&query=a%EF%BF%BD&language=zh-CN");
}

TEST(TmdbAddressTest, DetailAddressKeepsADecimalId) {
    const TmdbSettings settings{kKey, "https://api.themoviedb.org", "https://image.tmdb.org"};
    // append_to_response makes the one detail reply carry the credits and translations as well;
    // the detail reader takes the cast from the first and its plot and title fallback from the
    // second.
    EXPECT_EQ(DetailAddress("550", settings),
              "https://api.themoviedb.org/3/movie/550?api_key=" + kKey +
                  "&language=zh-CN&append_to_response=credits,translations,alternative_titles");
    // An id from a reply cannot add parameters or path segments of its own.
    EXPECT_EQ(DetailAddress("1?x=1/", settings),
              "https://api.themoviedb.org/3/movie/1%3Fx%3D1%2F?api_key=" + kKey +
                  "&language=zh-CN&append_to_response=credits,translations,alternative_titles");
}

TEST(TmdbAddressTest, AKeyWithSeparatorsIsEncoded) {
    const TmdbSettings settings{"a&b=c", "https://h", "https://i"};
    // The key is escaped like any other query value, a&b=c becoming a%26b%3Dc, so it cannot add
    // parameters.
    EXPECT_EQ(DetailAddress("1", settings),
              "https://h/3/movie/"
              "1?api_key=a%26b%3Dc&language=zh-CN&append_to_response=credits,translations,"
              "alternative_titles");
}

TEST(TmdbAddressTest, OnlyPlainPosterPathsGetAnAddress) {
    const TmdbSettings settings{kKey, "https://api.themoviedb.org", "https://image.tmdb.org"};
    EXPECT_EQ(PosterAddress("/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg", settings),
              "https://image.tmdb.org/t/p/w500/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg");
    // Each of these yields an empty address. In order: the text null that a reply gives for a
    // missing poster, empty, no leading slash, a parent segment, a space, a query, a fragment, a
    // percent escape, a line break, and a non-ASCII byte.
    for (const char* path : {"null", "", "x.jpg", "/../x.jpg", "/a b.jpg", "/a.jpg?x", "/a.jpg#x",
                             "/a%2e.jpg", "/a\r\nHost: x", "/\xE9.jpg"}) {
        EXPECT_EQ(PosterAddress(path, settings), "") << path;
    }
}

// ---------------------------------------------------------------------------------------------
// Search replies

// Our own replies in the service's whole shape (every member a reply carries, not only those
// read), so that a clone without the real fixtures still reads realistic replies.
std::string OwnReply(const char* name) {
    // CINESHELF_TEST_DATA is a folder path given to the build. Unlike Fixture, nothing here skips,
    // so each caller asserts that the text is not empty.
    return test::ReadFile(std::filesystem::path(CINESHELF_TEST_DATA) / "tmdb" / name);
}

TEST(ReadSearchReplyTest, OurSearchReplyGivesEveryHit) {
    const std::string reply = OwnReply("search_reply.json");
    ASSERT_FALSE(reply.empty());
    struct ExpectedHit {
        const char* title;  // the title in the requested language, not original_title
        const char* year;
        const char* filmId;
        const char* posterPath;
    };
    // The second hit's poster_path is JSON null, which the reader keeps as the four-letter text
    // null rather than as an empty string.
    const ExpectedHit expected[] = {
        {"灯塔守望者", "2017", "480117", "/aB3kLhT9qWzP5sRvN8uYc2mXoE4.jpg"},
        {"Keepers of the Light: Making The Last Lighthouse", "", "1093385", "null"},  // no date
        {"灯塔之路", "1994", "60412", "/fQ2nC7wVr1xKpT6hMz9uYb3LsA8.jpg"}};
    // Hits come back in the reply's order, which the index-by-index comparison below relies on.
    const auto hits = ReadSearchReply(reply);
    ASSERT_EQ(hits.size(), std::size(expected));
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE("hit " + std::to_string(i));
        EXPECT_EQ(hits[i].title, expected[i].title);
        EXPECT_EQ(hits[i].year, expected[i].year);
        EXPECT_EQ(hits[i].filmId, expected[i].filmId);
        EXPECT_EQ(hits[i].posterPath, expected[i].posterPath);
    }
}

TEST(ReadSearchReplyTest, OneHitFromTheService) {
    LOAD_FIXTURE(reply, "jdrouet-search-movie.json");
    const auto hits = ReadSearchReply(reply);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "RRRrrrr!!!");
    EXPECT_EQ(hits[0].year, "2004");
    EXPECT_EQ(hits[0].filmId, "21778");
    EXPECT_EQ(hits[0].posterPath, "/qsGU6myn85MfqpNAxzJtxJ3VgrM.jpg");
}

TEST(ReadSearchReplyTest, TwentyHitsWithNullPostersAndEmptyDates) {
    LOAD_FIXTURE(reply, "ceg-search-movie.json");
    const auto hits = ReadSearchReply(reply);
    ASSERT_EQ(hits.size(), 20u);
    EXPECT_EQ(hits[0].title, "Fight Club");
    EXPECT_EQ(hits[0].year, "1999");
    EXPECT_EQ(hits[0].filmId, "550");
    EXPECT_EQ(hits[0].posterPath, "/pB8BM7pdSp6B6Ih7QZ4DrQ3PmJK.jpg");
    // "Fight Club (Russian version)": empty date, null poster.
    EXPECT_EQ(hits[3].filmId, "973534");
    EXPECT_EQ(hits[3].year, "");
    EXPECT_EQ(hits[3].posterPath, "null");
    EXPECT_EQ(hits[17].title, "Insane Fight Club II - This Time It\u2019s Personal");
    EXPECT_EQ(hits[19].filmId, "935845");
    // Six of the twenty hits have a null poster and two have an empty date, so the reader keeps
    // incomplete hits instead of dropping them.
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(),
                            [](const auto& h) { return h.posterPath == "null"; }),
              6);
    EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto& h) { return h.year.empty(); }),
              2);
}

TEST(ReadSearchReplyTest, ErrorRepliesHaveNoHits) {
    LOAD_FIXTURE(invalidKey, "jdrouet-invalid-api-key.json");
    LOAD_FIXTURE(notFound, "jdrouet-resource-not-found.json");
    // An error body has no results array, so the reader gives no hits instead of failing.
    EXPECT_TRUE(ReadSearchReply(invalidKey).empty());
    EXPECT_TRUE(ReadSearchReply(notFound).empty());
}

TEST(ReadSearchReplyTest, FieldsFollowTheirMembers) {
    // A member that is not a string is kept as its JSON text (null, 12.5, true, 7), and a missing
    // member as empty. From a date only the year is kept: 2019-05-30 gives 2019, while -05, with
    // nothing before its dash, gives an empty year.
    const auto hits = ReadSearchReply(R"({"results":[
        {"title":"A","release_date":"2020","id":1,"poster_path":null},
        {"title":"B","release_date":"2019-05-30","id":"77"},
        {"release_date":null,"id":12.5,"poster_path":"/p.jpg"},
        {"title":7,"release_date":"-05","poster_path":true},
        1, "x", null, []]})");
    // The four items that are not objects (1, "x", null and []) still count as hits, each with
    // every field empty, so the hits line up one to one with the reply's results.
    ASSERT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[0].year, "2020");
    EXPECT_EQ(hits[0].posterPath, "null");
    EXPECT_EQ(hits[1].year, "2019");
    EXPECT_EQ(hits[1].filmId, "77");
    EXPECT_EQ(hits[1].posterPath, "");  // member missing
    EXPECT_EQ(hits[2].title, "");
    EXPECT_EQ(hits[2].year, "null");
    EXPECT_EQ(hits[2].filmId, "12.5");
    EXPECT_EQ(hits[3].title, "7");
    EXPECT_EQ(hits[3].year, "");
    EXPECT_EQ(hits[3].posterPath, "true");
    for (std::size_t i = 4; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].title + hits[i].year + hits[i].filmId + hits[i].posterPath, "");
    }
}

struct GarbageCase {
    const char* name;
    std::string reply;
};

void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

class GarbageTest : public testing::TestWithParam<GarbageCase> {};

// Every malformed or unexpected body must give no hits and a page whose text fields and genre list
// are all empty; both readers run over the same table.
TEST_P(GarbageTest, ReadersGiveEmptyResults) {
    EXPECT_TRUE(ReadSearchReply(GetParam().reply).empty());
    const auto page = ReadDetailReply(GetParam().reply);
    EXPECT_EQ(
        page.title + page.rating + page.releaseDate + page.runtimeMinutes + page.plot + page.genres,
        "");
    EXPECT_TRUE(page.genreList.empty());
}

// NumberOverflow holds a value beyond the range of double. DeepOpen and DeepNested carry 300000
// brackets, so even deep nesting must come back empty. RawNul is built with an explicit length of
// 15 so that the NUL byte stays inside the string.
INSTANTIATE_TEST_SUITE_P(
    Replies, GarbageTest,
    testing::Values(
        GarbageCase{"Empty", ""}, GarbageCase{"Text", "not json"}, GarbageCase{"OpenBrace", "{"},
        GarbageCase{"Array", "[]"}, GarbageCase{"Null", "null"}, GarbageCase{"Number", "42"},
        GarbageCase{"String", "\"text\""}, GarbageCase{"ResultsObject", R"({"results":{}})"},
        GarbageCase{"ResultsString", R"({"results":"x"})"},
        GarbageCase{"ResultsNull", R"({"results":null})"},
        GarbageCase{"NoResults", R"({"results":[]})"},
        GarbageCase{"Truncated", R"({"results":[{"title":"cut)"},
        GarbageCase{"InvalidUtf8", "{\"title\":\"a\xFF\"}"}, GarbageCase{"BomOnly", "\xEF\xBB\xBF"},
        GarbageCase{"NumberOverflow", R"({"title":"A","vote_average":1e999})"},
        GarbageCase{"DeepOpen", std::string(300000, '[')},
        GarbageCase{"DeepNested", std::string(300000, '[') + std::string(300000, ']')},
        GarbageCase{"RawNul", std::string("{\"title\":\"a\0b\"}", 15)},
        GarbageCase{"Html", "<html>502 Bad Gateway</html>"}),
    test::CaseName());

// ---------------------------------------------------------------------------------------------
// Detail replies

TEST(ReadDetailReplyTest, FightClub) {
    LOAD_FIXTURE(reply, "jdrouet-movie-details.json");
    const auto page = ReadDetailReply(reply);
    EXPECT_EQ(page.title, "Fight Club");
    EXPECT_EQ(page.rating, "4.2");  // 8.44 / 2
    EXPECT_EQ(page.releaseDate, "1999-10-15");
    EXPECT_EQ(page.runtimeMinutes, "139");
    EXPECT_TRUE(page.plot.starts_with("A ticking-time-bomb insomniac"));
    EXPECT_EQ(page.genreList, std::vector<std::string>{"Drama"});
    EXPECT_EQ(page.genres, "Drama");
    // This reply was made without the credits.
    EXPECT_TRUE(page.cast.empty());
    EXPECT_EQ(page.studio, "");
}

TEST(ReadDetailReplyTest, OurDetailReplyWithCredits) {
    const std::string reply = OwnReply("detail_reply.json");
    ASSERT_FALSE(reply.empty());
    const auto page = ReadDetailReply(reply);
    EXPECT_EQ(page.title, "灯塔守望者");
    EXPECT_EQ(page.rating, "3.7");  // 7.4 / 2
    EXPECT_EQ(page.releaseDate, "2017-09-22");
    EXPECT_EQ(page.runtimeMinutes, "112");
    EXPECT_EQ(page.plot,
              "1962年冬，年轻的测绘员林舟被派往东海一座偏远的灯塔，接替失踪的老守灯人。风暴封岛的七"
              "天里，他在日志中发现了一段被刻意抹去的往事。");
    EXPECT_EQ(page.genreList, (std::vector<std::string>{"剧情", "悬疑", "历史"}));
    EXPECT_EQ(page.genres, "剧情,悬疑,历史");
    // The cast in billing order with the characters (an uncredited one has none); the crew and
    // the collection's name are not actors.
    std::vector<std::pair<std::string, std::string>> cast;
    // Turning the cast into name and role pairs lets the whole billing order be compared in one
    // check.
    for (const auto& member : page.cast) cast.emplace_back(member.name, member.role);
    EXPECT_EQ(
        cast,
        (std::vector<std::pair<std::string, std::string>>{
            {"陈默", "林舟"}, {"苏晚晴", "阿鸢"}, {"Henrik Aalto", "老守灯人"}, {"王启明", ""}}));
    EXPECT_EQ(page.studio, "北风影业");  // the first production company
}

TEST(ReadDetailReplyTest, CastAndStudioFromTheCredits) {
    // A cast entry without a non-empty string name is dropped: missing, empty and the number 42
    // are all dropped. A null character gives an empty role. The studio is the first production
    // company's name.
    const auto page = ReadDetailReply(R"({
        "production_companies":[{"name":"Fox 2000 Pictures"},{"name":"Regency Enterprises"}],
        "credits":{"cast":[{"name":"Edward Norton","character":"The Narrator"},
                           {"name":"Brad Pitt","character":null},
                           {"character":"nameless"},{"name":""},{"name":42},
                           {"name":"Helena Bonham Carter","character":"Marla Singer"}]}})");
    ASSERT_EQ(page.cast.size(), 3u);
    EXPECT_EQ(page.cast[0].name, "Edward Norton");
    EXPECT_EQ(page.cast[0].role, "The Narrator");
    EXPECT_EQ(page.cast[1].name, "Brad Pitt");
    EXPECT_EQ(page.cast[1].role, "");
    EXPECT_EQ(page.cast[2].name, "Helena Bonham Carter");
    EXPECT_EQ(page.studio, "Fox 2000 Pictures");

    // A cast that is not an array, credits that are not an object, and a first company without a
    // name each leave the cast and the studio empty.
    for (const char* odd : {R"({"credits":{"cast":{}},"production_companies":[]})",
                            R"({"credits":[],"production_companies":[{"name":"X"}]})",
                            R"({"credits":{},"production_companies":[{"id":1}]})"}) {
        const auto none = ReadDetailReply(odd);
        EXPECT_TRUE(none.cast.empty()) << odd;
        EXPECT_EQ(none.studio, "") << odd;
    }
}

TEST(ReadDetailReplyTest, AFilmWithNothingFilledIn) {
    LOAD_FIXTURE(reply, "jdrouet-movie-latest.json");
    const auto page = ReadDetailReply(reply);
    EXPECT_EQ(page.title, "Better Than Me");
    // A vote and a runtime of zero still give the texts 0.0 and 0; only members that are absent
    // give empty text.
    EXPECT_EQ(page.rating, "0.0");
    EXPECT_EQ(page.releaseDate, "");
    EXPECT_EQ(page.runtimeMinutes, "0");
    EXPECT_EQ(page.plot, "");
    EXPECT_TRUE(page.genreList.empty());
    EXPECT_EQ(page.genres, "");
}

TEST(ReadDetailReplyTest, ErrorRepliesLeaveEveryFieldEmpty) {
    for (const char* name : {"jdrouet-invalid-api-key.json", "jdrouet-resource-not-found.json"}) {
        // A missing fixture skips the whole test, so the names not yet tried are skipped too.
        LOAD_FIXTURE(reply, name);
        const auto page = ReadDetailReply(reply);
        EXPECT_EQ(page.title + page.rating + page.releaseDate + page.runtimeMinutes + page.plot +
                      page.genres,
                  "")
            << name;
    }
}

TEST(ReadDetailReplyTest, MissingAndNullMembers) {
    const auto none = ReadDetailReply(R"({"title":"T"})");
    EXPECT_EQ(none.title, "T");
    EXPECT_EQ(none.rating, "");  // no vote_average is not 0.0
    EXPECT_EQ(none.runtimeMinutes, "");

    const auto nulls = ReadDetailReply(
        R"({"title":null,"vote_average":null,"release_date":null,"runtime":null,"overview":null})");
    // A null text member is kept as the text null, but a null vote average reads as zero and gives
    // 0.0.
    EXPECT_EQ(nulls.title, "null");
    EXPECT_EQ(nulls.rating, "0.0");
    EXPECT_EQ(nulls.releaseDate, "null");
    EXPECT_EQ(nulls.runtimeMinutes, "null");
    EXPECT_EQ(nulls.plot, "null");
}

TEST(ReadDetailReplyTest, GenresJoinedWithCommas) {
    const auto two = ReadDetailReply(R"({"genres":[{"id":28,"name":"Action"},{"name":"Drama"}]})");
    EXPECT_EQ(two.genreList, (std::vector<std::string>{"Action", "Drama"}));
    EXPECT_EQ(two.genres, "Action,Drama");

    // A genre without a name keeps its place as an empty entry, which shows as two commas in a row
    // in the joined text.
    const auto gap = ReadDetailReply(R"({"genres":[{"name":"剧情"},{"id":1},{"name":"犯罪"}]})");
    EXPECT_EQ(gap.genreList, (std::vector<std::string>{"剧情", "", "犯罪"}));
    EXPECT_EQ(gap.genres, "剧情,,犯罪");

    EXPECT_EQ(ReadDetailReply(R"({"genres":[]})").genres, "");
    // Not an array: read as no genres.
    const auto odd = ReadDetailReply(R"({"genres":{"name":"Drama"}})");
    EXPECT_TRUE(odd.genreList.empty());
    EXPECT_EQ(odd.genres, "");
}

struct GradeCase {
    std::string vote;  // the JSON value of vote_average
    std::string grade;
};

void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.vote; }

class GradeTest : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeTest, HalvesTheVoteWithOneDecimal) {
    EXPECT_EQ(ReadDetailReply(R"({"vote_average":)" + GetParam().vote + "}").rating,
              GetParam().grade);
}

// The vote is halved and shown with one decimal: 7.8 gives 3.9, and the tie 6.5 (3.25) goes up to
// 3.3. 9.99 gives 4.995, which carries to 5.0. A quoted number is read after trimming spaces, so "
// 6 " gives 3.0. Any value that cannot be read as a plain number gives 0.0, including abc, inf,
// 7,5, true and []. 1e20 is written out in full, not in exponent form.
INSTANTIATE_TEST_SUITE_P(Table, GradeTest,
                         testing::Values(GradeCase{"7.8", "3.9"}, GradeCase{"8", "4.0"},
                                         GradeCase{"10", "5.0"}, GradeCase{"6.5", "3.3"},
                                         GradeCase{"8.5", "4.3"}, GradeCase{"0", "0.0"},
                                         GradeCase{"0.3", "0.2"}, GradeCase{"8.433", "4.2"},
                                         GradeCase{"9.99", "5.0"}, GradeCase{"19.99", "10.0"},
                                         GradeCase{"7.0", "3.5"}, GradeCase{"-1", "-0.5"},
                                         GradeCase{"null", "0.0"}, GradeCase{"\"7.5\"", "3.8"},
                                         GradeCase{"\"7.\"", "3.5"}, GradeCase{"\" 6 \"", "3.0"},
                                         GradeCase{"\"abc\"", "0.0"}, GradeCase{"\"\"", "0.0"},
                                         GradeCase{"\"inf\"", "0.0"}, GradeCase{"\"7,5\"", "0.0"},
                                         GradeCase{"true", "0.0"}, GradeCase{"[]", "0.0"},
                                         GradeCase{"1e20", "50000000000000000000.0"}));

// ---------------------------------------------------------------------------------------------
// The whole path: request, loopback service, worker, reader

class TmdbRoundTripTest : public testing::Test {
  protected:
    // Each test gets its own home for the settings, a loopback server, and a target that records
    // what the workers deliver.
    test::TempHome home;
    test::LoopbackHttpServer server;
    test::RecordingTarget target;

    void SetUp() override {
        ASSERT_TRUE(server.listening());
        // Points the API host at the loopback server so that requests go there instead of the
        // service; the assertion above stops the test first if the server could not listen.
        WriteSetting(ini::kNetwork, ini::kTmdbApiHost, server.base());
    }
};

TEST_F(TmdbRoundTripTest, SearchThenDetailThroughTheWorkers) {
    LOAD_FIXTURE(search, "ceg-search-movie.json");
    LOAD_FIXTURE(detail, "jdrouet-movie-details.json");
    server.Route("/3/search/movie", test::Reply(search));
    server.Route("/3/movie/550", test::Reply(detail));

    WebWorkers workers;
    // The second argument is the tag that comes back with the delivery. The settings are loaded
    // here, after SetUp wrote the server's host.
    workers.StartWebPageThread(target, "搏击 俱乐部", LoadTmdbSettings(),
                               PageQuery::Search("搏击 俱乐部"));
    ASSERT_TRUE(target.WaitFor(1));
    const auto first = target.Deliveries()[0];
    EXPECT_EQ(first.message, test::Delivered::kSearchHits);
    // The delivery carries the tag passed in above, which is how a caller matches results to the
    // request that produced them.
    EXPECT_EQ(first.tag, "搏击 俱乐部");
    ASSERT_EQ(target.Hits().size(), 1u);
    const auto hits = target.Hits()[0];
    ASSERT_EQ(hits.size(), 20u);
    EXPECT_EQ(hits, ReadSearchReply(search)) << "read on the worker as the reader reads it";

    // The detail request uses the first hit's id, 550, which is why the second route is
    // /3/movie/550.
    workers.StartWebPageThread(target, hits[0].filmId, LoadTmdbSettings(),
                               PageQuery::Details(hits[0].filmId));
    ASSERT_TRUE(target.WaitFor(2));
    // The workers are stopped once both deliveries are in, before the server's requests are
    // inspected.
    workers.Stop();
    const auto second = target.Deliveries()[1];
    EXPECT_EQ(second.message, test::Delivered::kFilmDetails);
    // The detail delivery is tagged with the film id and carries the film's title as its text.
    EXPECT_EQ(second.tag, "550");
    EXPECT_EQ(second.text, "Fight Club");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The query is the title as percent-encoded UTF-8 with the space as '+', just as SearchAddress
    // builds it.
    EXPECT_EQ(requests[0].target, "/3/search/movie?api_key=" + kKey +
                                      "&query=%E6%90%8F%E5%87%BB+%E4%BF%B1%E4%B9%90%E9%83%A8"
                                      "&language=zh-CN");
    EXPECT_EQ(requests[1].target,
              "/3/movie/550?api_key=" + kKey +
                  "&language=zh-CN&append_to_response=credits,translations,alternative_titles");
}

TEST_F(TmdbRoundTripTest, AnErrorStatusArrivesAsAFailureWithTheServicesReason) {
    LOAD_FIXTURE(invalidKey, "jdrouet-invalid-api-key.json");
    // The service's own error body is served with status 401; the failure must carry that body
    // unchanged so ReplyProblem can read the service's reason from it.
    server.Route("/3/search/movie", test::Reply(invalidKey, 401));
    WebWorkers workers;
    workers.StartWebPageThread(target, "Heat", LoadTmdbSettings(), PageQuery::Search("Heat"));
    ASSERT_TRUE(target.WaitFor(1));
    workers.Stop();
    EXPECT_EQ(target.Deliveries()[0].message, test::Delivered::kPageFailed);
    ASSERT_EQ(target.Failures().size(), 1u);
    EXPECT_EQ(target.Failures()[0].body, invalidKey);
    EXPECT_EQ(ReplyProblem(target.Failures()[0]), "TMDB密钥无效,请在设置中检查");
}

TEST(ReplyProblemTest, SaysWhyAReplyCannotBeUsed) {
    // Builds a WebResult with only the error, the status and the body set.
    const auto result = [](WebError error, long status, std::string body) {
        WebResult made;
        made.error = error;
        made.status = status;
        made.body = std::move(body);
        return made;
    };
    // An empty text means the reply is usable. The body's status_code counts as well as the HTTP
    // status: 404 or code 34 gives the not-found text, 401 or code 7 the invalid-key text, and 429
    // or code 25 the busy text. Other statuses give the number plus any status_message, with
    // api_key values and dotted tokens replaced by ***. A 200 whose body is not a JSON object is
    // unreadable, and a timeout has a text of its own.
    const std::pair<WebResult, std::string> cases[] = {
        {result(WebError::kNone, 200, R"({"id":550})"), ""},
        {result(WebError::kNone, 200, R"({"results":[]})"), ""},
        // The service's refusals in words, by its status_code or else by the HTTP status.
        {result(WebError::kNone, 404, R"({"status_message":"Not found","status_code":34})"),
         "影片数据库中没有这部影片"},
        {result(WebError::kNone, 404, "<html>gone</html>"), "影片数据库中没有这部影片"},
        {result(WebError::kNone, 401, R"({"status_message":"bad api_key=abc123"})"),
         "TMDB密钥无效,请在设置中检查"},
        {result(WebError::kNone, 403, R"({"status_code":7,"status_message":"Invalid API key"})"),
         "TMDB密钥无效,请在设置中检查"},
        {result(WebError::kNone, 429, R"({"status_code":25})"), "影片数据库繁忙,请稍后再试"},
        // Other refusals keep the service's own words, without the key.
        {result(WebError::kNone, 503, "<html>busy</html>"), "影片数据库返回了 HTTP 503"},
        {result(WebError::kNone, 500, R"({"status_message":"bad api_key=abc123"})"),
         "影片数据库返回了 HTTP 500: bad api_key=***"},
        {result(WebError::kNone, 500, R"({"status_message":"token eyJhbGciOi.eyJzdWIi.sig"})"),
         "影片数据库返回了 HTTP 500: token ***"},
        {result(WebError::kNone, 200, "<html>gateway</html>"), "影片数据库的回复无法读取"},
        {result(WebError::kNone, 200, ""), "影片数据库的回复无法读取"},
        {result(WebError::kNone, 200, "[1,2]"), "影片数据库的回复无法读取"},
        {result(WebError::kTimeout, 0, ""), "服务器没有及时响应"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(ReplyProblem(given), expected) << given.status << " " << given.body;
    }
}

}  // namespace
}  // namespace cineshelf
