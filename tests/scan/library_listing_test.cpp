#include "scan/library_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/settings.h"
#include "support/case_names.h"
#include "support/recording_view.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

struct StatusCase {
    int count;
    unsigned milliseconds;
    std::string text;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.count << " films in " << c.milliseconds << " ms";
}

class ListingStatusTextTest : public testing::TestWithParam<StatusCase> {};

TEST_P(ListingStatusTextTest, ShowsSecondsInTheShortestForm) {
    EXPECT_EQ(ListingStatusText(GetParam().count, GetParam().milliseconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListingStatusTextTest,
                         testing::Values(StatusCase{120, 16, "共120个结果,耗时0.016秒。"},
                                         StatusCase{0, 0, "共0个结果,耗时0秒。"},
                                         StatusCase{7, 1500, "共7个结果,耗时1.5秒。"},
                                         StatusCase{1, 2000, "共1个结果,耗时2秒。"}));

class LibraryListingTest : public testing::Test {
  protected:
    void SetUp() override {
        LoadSettings();
        scanner.SetRules(LibraryRules::From(GetSettings()));
        store.Create();
    }

    void Add(const std::string& name, const std::string& path, const std::string& actors,
             const std::string& date) {
        ASSERT_TRUE(store.AddItem(name, path, actors, date));
    }

    // Three films stored in another order than by title or by date, one dated by its year.
    void AddThreeFilms() {
        Add("bx", "/x/b", "", "2001-01-01");
        Add("ax", "/x/a", "", "2019-05-01");
        Add("cx", "/x/c", "", "2010");
    }

    test::TempHome home;
    VideoDatabase store;
    test::RecordingView view;
    LibraryScanner scanner{store, view.shown, nullptr, DefaultThumbnailMaker()};
    LibraryListing listing{store, scanner, view.shown};
};

TEST_F(LibraryListingTest, EmptyLibrarySaysSoAndShowsAnEmptyPanel) {
    for (int mode = 0; mode <= 5; ++mode) {
        view.ClearLog();
        listing.ListLibrary(mode == 1 ? "x" : "", mode);
        // An actor search finds nothing; every other listing shows the library.
        if (mode == 1) {
            EXPECT_THAT(view.LastBarText(), MatchesRegex("演员“x”:共0个结果,耗时[0-9.]+秒。"));
        } else {
            EXPECT_EQ(view.LastBarText(), "媒体库中还没有影片") << mode;
        }
        EXPECT_EQ(view.Log().back(), "clear detail") << mode;
        EXPECT_FALSE(view.OverlayShown());
    }
}

// With private films hidden the line says what the wall shows, whether the library holds
// private films or none at all, so that it never tells which.
TEST_F(LibraryListingTest, AnEmptyWallSaysWhyAndKeepsPrivateFilmsSecret) {
    listing.ListFirstPage(10);
    EXPECT_EQ(view.LastBarText(), "媒体库中还没有影片") << "the window's first listing";
    store.SetPrivateHidden(true);
    listing.ListLibrary("", 0);
    EXPECT_EQ(view.LastBarText(), "没有可显示的影片") << "an empty library, locked";
    Add("Alien", "/films/alien.mkv", "", "");
    store.SetPrivate("/films/alien.mkv", true);
    listing.ListLibrary("", 3);
    EXPECT_EQ(view.LastBarText(), "没有可显示的影片") << "only private films, locked";
    store.SetPrivateHidden(false);
    listing.ListLibrary("", 3);
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共1个结果,耗时[0-9.]+秒。"));
}

TEST_F(LibraryListingTest, SearchBackAndRepeatGuard) {
    Add("Alien", "/films/Alien/alien.mkv", "", "1979-05-25");
    Add("Heat", "/films/heat.mkv", "", "");
    Add("Aliens", "/films/Aliens.mkv", "", "1986-07-18");

    listing.ListLibrary("", 0);
    EXPECT_THAT(view.Titles(0), ElementsAre("Alien", "Heat", "Aliens"));
    EXPECT_FALSE(view.BackEnabled());
    EXPECT_TRUE(view.Expanded(0));
    EXPECT_EQ(view.Selected(), std::make_pair(0, 0));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共3个结果,耗时[0-9.]+秒。"));
    EXPECT_EQ(view.Items(0)[1].date, "暂无信息");

    listing.ListLibrary("Alien", 0);
    EXPECT_THAT(view.Titles(1), ElementsAre("Alien", "Aliens"));
    EXPECT_TRUE(view.BackEnabled());
    EXPECT_TRUE(view.Expanded(1));
    EXPECT_FALSE(view.Expanded(0));
    EXPECT_EQ(view.Selected(), std::make_pair(1, 0));
    EXPECT_THAT(view.Titles(0), ElementsAre("Alien", "Heat", "Aliens"))
        << "the library group stays";

    const auto logSize = view.LogSize();
    const auto bars = view.BarTexts().size();
    listing.ListLibrary("Alien", 0);
    EXPECT_EQ(view.LogSize(), logSize) << "the same text again changes nothing";
    EXPECT_EQ(view.BarTexts().size(), bars);

    listing.ListLibrary("", 2);
    EXPECT_THAT(view.Titles(1), IsEmpty());
    EXPECT_THAT(view.Titles(0), ElementsAre("Alien", "Heat", "Aliens"));
    EXPECT_EQ(view.SearchText(), "");
    EXPECT_FALSE(view.BackEnabled());
    EXPECT_TRUE(view.Expanded(0));
    EXPECT_EQ(view.Selected(), std::make_pair(0, 0));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共3个结果,.*"));

    listing.ListLibrary("Alien", 0);
    EXPECT_THAT(view.Titles(1), ElementsAre("Alien", "Aliens"))
        << "after back the text searches again";
}

TEST_F(LibraryListingTest, ActorSearchMatchesWholeNamesAndCountsWhatItLists) {
    Add("A", "/a", "张三丰|李四", "");
    Add("B", "/b", "张三|王五|张三", "");
    Add("C", "/c", "王五", "");

    listing.ListLibrary("张三", 1);
    EXPECT_THAT(view.Titles(1), ElementsAre("B")) << "added once, although named twice";
    EXPECT_THAT(view.LastBarText(), MatchesRegex("演员“张三”:共1个结果,.*"))
        << "A's 张三丰 is found by the store but not listed, so not counted";
    EXPECT_TRUE(view.BackEnabled());

    listing.ListLibrary("张", 1);
    EXPECT_THAT(view.Titles(1), IsEmpty());
    EXPECT_THAT(view.LastBarText(), MatchesRegex("演员“张”:共0个结果,.*"));
    EXPECT_EQ(view.Log().back(), "clear detail");
}

TEST_F(LibraryListingTest, TextSearchFindsTitleOrFolderAndCountsWhatItLists) {
    Add("Compass: Vienna", "/films/cv/compass.mkv", "", "");
    Add("Heat", "/films/Mann Collection/heat.mkv", "", "");
    Add("Ronin", "/films/ronin.mkv", "", "");

    listing.ListLibrary("Compass: Vienna", 0);
    EXPECT_THAT(view.Titles(1), ElementsAre("Compass: Vienna")) << "a title as the wall shows it";
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共1个结果,.*"));

    listing.ListLibrary("mann collection", 0);
    EXPECT_THAT(view.Titles(1), ElementsAre("Heat")) << "a folder name, in another case";
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共1个结果,.*"));
}

TEST_F(LibraryListingTest, SortAfterSearchRefillsTheLibraryAndKeepsTheLastSearchText) {
    AddThreeFilms();
    listing.ListLibrary("", 0);
    listing.ListLibrary("x", 0);
    ASSERT_EQ(view.Titles(1).size(), 3u);

    listing.ListLibrary("", 3);
    EXPECT_THAT(view.Titles(0), ElementsAre("ax", "bx", "cx"));
    EXPECT_THAT(view.Titles(1), IsEmpty());
    EXPECT_FALSE(view.BackEnabled());
    EXPECT_TRUE(view.Expanded(0));

    listing.ListLibrary("", 4);
    EXPECT_THAT(view.Titles(0), ElementsAre("ax", "cx", "bx"))
        << "newest first, a bare year among the dates";

    listing.ListLibrary("", 5);
    EXPECT_EQ(view.Titles(0).size(), 3u);

    const auto logSize = view.LogSize();
    listing.ListLibrary("x", 0);
    EXPECT_EQ(view.LogSize(), logSize) << "a sort leaves the last search text in place";
}

// Listing again what is shown (after the lock, or an undone delete) keeps the library's
// order, behind a search too.
TEST_F(LibraryListingTest, RelistingKeepsTheLibrarysOrder) {
    AddThreeFilms();
    listing.ListLibrary("", 0);
    listing.ListLibrary("", 3);
    store.DeleteItem("/x/a");
    listing.RelistShown();
    EXPECT_THAT(view.Titles(0), ElementsAre("bx", "cx"));
    ASSERT_TRUE(store.RestoreItem("/x/a"));
    listing.RelistShown();
    EXPECT_THAT(view.Titles(0), ElementsAre("ax", "bx", "cx")) << "still by title";

    listing.ListLibrary("c", 0);
    store.DeleteItem("/x/b");
    listing.RelistShown();
    EXPECT_THAT(view.Titles(0), ElementsAre("ax", "cx")) << "the library behind the search";
    EXPECT_THAT(view.Titles(1), ElementsAre("cx"));

    listing.ListLibrary("", 0);
    ASSERT_TRUE(store.RestoreItem("/x/b"));
    listing.RelistShown();
    EXPECT_THAT(view.Titles(0), ElementsAre("ax", "bx", "cx"))
        << "the search left, the library keeps its sort";
}

// The sorts, turned round, and kept for the listings of the library that follow.
TEST_F(LibraryListingTest, SortsTurnRoundAndStayForLaterListings) {
    AddThreeFilms();
    const std::pair<LibraryOrder, std::vector<std::string>> orders[] = {
        {{ListingMode::kSortTitle, false}, {"ax", "bx", "cx"}},
        {{ListingMode::kSortTitle, true}, {"cx", "bx", "ax"}},
        {{ListingMode::kSortAdded, false}, {"bx", "ax", "cx"}},
        {{ListingMode::kSortAdded, true}, {"cx", "ax", "bx"}},
        {{ListingMode::kSortDate, false}, {"ax", "cx", "bx"}},
        {{ListingMode::kSortDate, true}, {"bx", "cx", "ax"}},
    };
    for (const auto& [order, titles] : orders) {
        listing.SortLibrary(order);
        EXPECT_EQ(view.Titles(0), titles) << OrderSettingText(order);
        EXPECT_THAT(view.LastBarText(), MatchesRegex("共3个结果,耗时[0-9.]+秒。"));
        EXPECT_EQ(listing.Order(), order);
    }
    listing.ListLibrary("b", ListingMode::kSearch);
    listing.ListLibrary("", ListingMode::kSearch);
    EXPECT_THAT(view.Titles(0), ElementsAre("bx", "cx", "ax")) << "an empty search keeps it";
    store.DeleteItem("/x/c");
    listing.RelistShown();
    EXPECT_THAT(view.Titles(0), ElementsAre("bx", "ax"));
}

TEST_F(LibraryListingTest, RunningTimeComesFromTheNfoAndFilmsWithoutOneStayLast) {
    const auto film = [&](const std::string& name, const std::string& runtime) {
        const auto video = home.path() / "films" / (name + ".mkv");
        test::WriteFile(video, "");
        if (!runtime.empty()) {
            test::WriteFile(
                home.path() / "films" / (name + ".nfo"),
                "<movie><title>" + name + "</title><runtime>" + runtime + "</runtime></movie>");
        }
        Add(name, video.string(), "", "");
    };
    film("long", "150");
    film("unknown", "");
    film("short", "90");
    film("middle", "120 min");
    film("zero", "0");
    listing.SortLibrary({ListingMode::kSortRunningTime, false});
    EXPECT_THAT(view.Titles(0), ElementsAre("short", "middle", "long", "unknown", "zero"));
    listing.SortLibrary({ListingMode::kSortRunningTime, true});
    EXPECT_THAT(view.Titles(0), ElementsAre("long", "middle", "short", "unknown", "zero"));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共5个结果,.*"));
}

struct NextOrderCase {
    std::string name;
    LibraryOrder current;
    ListingMode chosen;
    LibraryOrder next;
};

void PrintTo(const NextOrderCase& c, std::ostream* out) { *out << c.name; }

class NextOrderTest : public testing::TestWithParam<NextOrderCase> {};

TEST_P(NextOrderTest, TheChosenSortAgainTurnsItRound) {
    EXPECT_EQ(NextOrder(GetParam().current, GetParam().chosen), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextOrderTest,
                         testing::Values(NextOrderCase{"AnotherSort",
                                                       {ListingMode::kSortAdded, false},
                                                       ListingMode::kSortTitle,
                                                       {ListingMode::kSortTitle, false}},
                                         NextOrderCase{"SameSort",
                                                       {ListingMode::kSortTitle, false},
                                                       ListingMode::kSortTitle,
                                                       {ListingMode::kSortTitle, true}},
                                         NextOrderCase{"SameSortBack",
                                                       {ListingMode::kSortTitle, true},
                                                       ListingMode::kSortTitle,
                                                       {ListingMode::kSortTitle, false}},
                                         NextOrderCase{"AnotherSortStartsInItsDirection",
                                                       {ListingMode::kSortTitle, true},
                                                       ListingMode::kSortRunningTime,
                                                       {ListingMode::kSortRunningTime, false}},
                                         NextOrderCase{"RandomAgainIsDrawnAnew",
                                                       {ListingMode::kSortRandom, false},
                                                       ListingMode::kSortRandom,
                                                       {ListingMode::kSortRandom, false}}),
                         test::CaseName());

TEST(OrderSetting, EveryOrderComesBackAndOtherTextsSortByTitle) {
    for (const auto sort : {ListingMode::kSortTitle, ListingMode::kSortDate,
                            ListingMode::kSortAdded, ListingMode::kSortRunningTime}) {
        for (const bool reversed : {false, true}) {
            const LibraryOrder order{sort, reversed};
            EXPECT_EQ(OrderFromSetting(OrderSettingText(order)), order) << OrderSettingText(order);
        }
    }
    EXPECT_EQ(OrderSettingText({ListingMode::kSortAdded, true}), "添加时间,倒序");
    EXPECT_EQ(OrderFromSetting("随机"), (LibraryOrder{ListingMode::kSortRandom, false}));
    EXPECT_EQ(OrderFromSetting("随机,倒序"), (LibraryOrder{ListingMode::kSortRandom, false}));
    for (const char* text : {"", "名称", "倒序", ",倒序", "标题 ", "title"}) {
        EXPECT_EQ(OrderFromSetting(text), (LibraryOrder{ListingMode::kSortTitle, false})) << text;
    }
}

TEST_F(LibraryListingTest, UnknownModeListsNothingButStillReports) {
    Add("a", "/a", "", "");
    listing.ListLibrary("", 9);
    EXPECT_THAT(view.Titles(0), IsEmpty());
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共0个结果,.*"));
    EXPECT_TRUE(view.BackEnabled());
}

// The window's first listing in two steps: a page at once, the rest after the wall has been
// painted. Whatever comes between, the library ends up listed whole, once, in store order.
class FirstPageTest : public LibraryListingTest {
  protected:
    void SetUp() override {
        LibraryListingTest::SetUp();
        for (const char* name : {"a", "b", "c", "d", "e"})
            Add(name, std::string("/f/") + name, "", "");
    }
};

TEST_F(FirstPageTest, ThePageComesFirstAndTheRestBelowIt) {
    EXPECT_TRUE(listing.ListFirstPage(2));
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b"));
    EXPECT_EQ(view.LastBarText(), kListingMoreText);
    EXPECT_EQ(view.Selected(), std::make_pair(0, 0));
    EXPECT_TRUE(listing.RestOfLibraryWaiting());

    view.ClearLog();
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(view.Log(), testing::Not(testing::Contains("clear 0"))) << "the page stays";
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共5个结果,耗时[0-9.]+秒。"));
    EXPECT_FALSE(listing.RestOfLibraryWaiting());

    listing.ListRestOfLibrary();
    EXPECT_EQ(view.Titles(0).size(), 5u) << "the rest is listed once";
}

TEST_F(FirstPageTest, ThePageAndTheRestFollowTheLibrarysOrder) {
    listing.SetLibraryOrder({ListingMode::kSortTitle, true});
    ASSERT_TRUE(listing.ListFirstPage(2));
    EXPECT_THAT(view.Titles(0), ElementsAre("e", "d"));
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(0), ElementsAre("e", "d", "c", "b", "a"));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共5个结果,耗时[0-9.]+秒。"));
}

TEST_F(FirstPageTest, ALibraryThatFitsThePageIsListedWhole) {
    EXPECT_FALSE(listing.ListFirstPage(5));
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共5个结果,耗时[0-9.]+秒。"));
    EXPECT_FALSE(listing.RestOfLibraryWaiting());
}

TEST_F(FirstPageTest, AFilmStoredOrRemovedMeanwhileListsTheLibraryAgain) {
    ASSERT_TRUE(listing.ListFirstPage(2));
    store.DeleteItem("/f/a");
    Add("f", "/f/f", "", "");
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(0), ElementsAre("b", "c", "d", "e", "f"));
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共5个结果,.*"));
}

TEST_F(FirstPageTest, AnImportAppendingMeanwhileIsNotListedTwice) {
    ASSERT_TRUE(listing.ListFirstPage(2));
    // An import appends its film to the wall while storing it.
    Add("f", "/f/f", "", "");
    view.shown.Add(kLibraryGroup, {"/f/f", "f", "", "", ""}, FilmArrival::kImported);
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e", "f"));
}

TEST_F(FirstPageTest, ASortMeanwhileLeavesNothingToAdd) {
    ASSERT_TRUE(listing.ListFirstPage(2));
    listing.ListLibrary("", ListingMode::kSortTitle);
    EXPECT_FALSE(listing.RestOfLibraryWaiting());
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e"));
}

TEST_F(FirstPageTest, AFilterMeanwhileChoosesFromTheWholeLibrary) {
    ASSERT_TRUE(listing.ListFirstPage(2));
    FilmFilter filter;
    ASSERT_FALSE(AddFilterTerm(filter, "missing=nfo"));
    listing.FilterLibrary(filter);
    EXPECT_EQ(view.Titles(1).size(), 5u);
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e"))
        << "the library behind the filter is finished first";
    EXPECT_THAT(view.LastBarText(), testing::StartsWith("分类查找"));
}

TEST_F(FirstPageTest, AChangeWhileASearchIsShownRelistsTheLibraryBehindIt) {
    ASSERT_TRUE(listing.ListFirstPage(2));
    listing.ListLibrary("d", ListingMode::kSearch);
    Add("f", "/f/f", "", "");
    listing.ListRestOfLibrary();
    EXPECT_THAT(view.Titles(1), ElementsAre("d")) << "the search stays shown";
    EXPECT_THAT(view.LastBarText(), MatchesRegex("共1个结果,.*"));
    EXPECT_THAT(view.Titles(0), ElementsAre("a", "b", "c", "d", "e", "f"));
}

}  // namespace
}  // namespace cineshelf
