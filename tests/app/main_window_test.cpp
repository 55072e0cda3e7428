/*
 * Drives the main window through start-up, listing, search, import, focus, resizing, closing and
 * the settings window, checking the wall, status line, buttons and library. Work done in the
 * background, such as scans, imports and the rest of a large listing, is awaited with WaitUntil.
 * Work done inside the call is checked at once. LargeLibraryWindowTest stores 600 films before
 * each test, so the first page and the rest of the listing can be told apart.
 */
#include "app/main_window.h"
#include "app/main_window_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/main_window_ids.h"
#include "library/settings.h"
#include "platform/notifier.h"
#include "platform/resource_archive.h"
#include "support/find_element.h"
#include "support/temp_home.h"
#include "support/wall_columns.h"
#include "support/when_modal_shown.h"

namespace cineshelf {
namespace {

using test::MainWindowTest;
using test::WaitUntil;
using testing::ElementsAre;
using testing::MatchesRegex;

TEST_F(MainWindowTest, EveryElementOfTheLayoutExists) {
    window.InitMainWindow();
    for (int id : {1,  2,  3,   4,   5,   6,   7,   8,   12,  13,  20,  21,  22,  23,
                   24, 26, 101, 102, 700, 751, 752, 753, 800, 802, 803, 805, 9001}) {
        // The streamed id names the missing element when this fails.
        EXPECT_NE(FindElement(&window, id), nullptr) << id;
    }
    // These ids must also be found as QAbstractButton, not just as some element.
    for (int id : {1, 2, 3, 4, 5, 7, 8, 12, 13, 20, 22, 23, 24}) {
        EXPECT_NE(Button(id), nullptr) << id;
    }
    EXPECT_EQ(window.minimumSize(), QSize(844, 640));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Button(main_id::kReloadButton)->toolTip(), "重载媒体库 (F5)");
}

TEST_F(MainWindowTest, StartsWithTheWholeLibraryListed) {
    // Alien gets an .nfo and Heat none; both are listed all the same.
    Store({{"Alien", Film("alien", "Alien")}, {"Heat", Film("heat")}});
    window.InitMainWindow();
    EXPECT_EQ(window.Wall().Count(0), 2);
    // The status line holds the result count and a time in seconds; the time varies, so it is
    // matched loosely.
    EXPECT_THAT(StatusText().toStdString(), MatchesRegex("共2个结果,耗时[0-9.]+秒。"));
    // On the whole library there is nothing to go back to, so the back button is off.
    EXPECT_FALSE(Button(main_id::kBackButton)->isEnabled());
}

// A large library: the first posters are listed at once, the rest once the wall is painted
// (or a moment later when it is not), below them, in store order, each film once.
class LargeLibraryWindowTest : public MainWindowTest {
  protected:
    // Large enough that the first listing stops short of the whole library, which the test below
    // checks as at least 60 and fewer than 600.
    static constexpr int kFilms = 600;

    void SetUp() override {
        MainWindowTest::SetUp();
        std::vector<std::pair<std::string, std::string>> films;
        for (int i = 0; i < kFilms; ++i) {
            films.emplace_back("Film " + std::to_string(i), Film("film" + std::to_string(i)));
        }
        Store(films);
    }

    void ExpectWholeLibrary() {
        // The rest is listed in the background, so this waits for it. The titles at 0, 1, 300 and
        // 599 show that store order is kept.
        ASSERT_TRUE(WaitUntil([&] { return window.Wall().Count(0) == kFilms; }));
        for (int i : {0, 1, kFilms / 2, kFilms - 1}) {
            EXPECT_EQ(window.Wall().ItemData(0, i)->title, "Film " + std::to_string(i));
        }
        EXPECT_THAT(StatusText().toStdString(),
                    MatchesRegex("共" + std::to_string(kFilms) + "个结果,耗时[0-9.]+秒。"));
        // One more round of events must not list the rest a second time: the count stays 600.
        QApplication::processEvents();
        EXPECT_EQ(window.Wall().Count(0), kFilms) << "the rest is listed once";
    }
};

TEST_F(LargeLibraryWindowTest, ListsTheFirstPageThenTheRestAfterThePaint) {
    window.InitMainWindow();
    // Right after InitMainWindow only the first page is on the wall.
    const int page = window.Wall().Count(0);
    EXPECT_GE(page, 60);
    EXPECT_LT(page, kFilms);
    EXPECT_EQ(StatusText().toStdString(), kListingMoreText);
    EXPECT_EQ(window.Wall().SelectedItem(), std::make_pair(0, 0));
    EXPECT_EQ(window.Library().Watcher(), nullptr) << "the watcher waits for the whole listing";
    // Showing the window lets the paint start the listing of the rest.
    window.show();
    ExpectWholeLibrary();
    EXPECT_EQ(window.Wall().SelectedItem(), std::make_pair(0, 0)) << "the selection stays";
    EXPECT_NE(window.Library().Watcher(), nullptr);
}

TEST_F(LargeLibraryWindowTest, AWindowNotPaintedListsTheRestAllTheSame) {
    window.InitMainWindow();
    // With no show and no paint, the rest is still listed, only later.
    ExpectWholeLibrary();
}

TEST_F(LargeLibraryWindowTest, ASortBeforeTheRestListsTheWholeLibrarySorted) {
    window.InitMainWindow();
    // A sort before the rest is listed puts all 600 on the wall at once, sorted.
    window.ListLibrary({}, ListingMode::kSortTitle);
    EXPECT_EQ(window.Wall().Count(0), kFilms);
    EXPECT_EQ(window.Wall().ItemData(0, 1)->title, "Film 1");
    // Numbers sort by value: index 2 holds Film 2, where a plain text order would put Film 10
    // there, right after Film 1.
    EXPECT_EQ(window.Wall().ItemData(0, 2)->title, "Film 2") << "numbers by their value";
    EXPECT_EQ(window.Wall().ItemData(0, 10)->title, "Film 10");
    window.show();
    // The rest has nothing left to list, and the watcher starts all the same.
    ASSERT_TRUE(WaitUntil([&] { return window.Library().Watcher() != nullptr; }));
    EXPECT_EQ(window.Wall().Count(0), kFilms);
}

TEST_F(MainWindowTest, SearchAndBackSwitchGroupsAndTheBackButton) {
    Store({{"Alien", Film("Alien")}, {"Heat", Film("Heat")}, {"Aliens", Film("Aliens")}});
    window.InitMainWindow();

    window.SearchBox().SetText("Alien");
    window.ListLibrary(window.SearchBox().Text(), ListingMode::kSearch);
    // Alien matches Alien and Aliens but not Heat; the results go to group 1, which is expanded.
    EXPECT_EQ(window.Wall().Count(1), 2);
    EXPECT_TRUE(window.Wall().IsGroupExpanded(1));
    EXPECT_TRUE(Button(main_id::kBackButton)->isEnabled());

    // Back empties group 1, lists all three films again in group 0, clears the box and turns the
    // back button off.
    QTest::mouseClick(Button(main_id::kBackButton), Qt::LeftButton);
    EXPECT_EQ(window.Wall().Count(1), 0);
    EXPECT_EQ(window.Wall().Count(0), 3);
    EXPECT_TRUE(window.Wall().IsGroupExpanded(0));
    EXPECT_EQ(window.SearchBox().Text(), "");
    EXPECT_FALSE(Button(main_id::kBackButton)->isEnabled());
    EXPECT_THAT(StatusText().toStdString(), MatchesRegex("共3个结果,.*"));
}

TEST_F(MainWindowTest, DropWhileAnImportRunsIsRefusedAndImportsNothing) {
    // 200 files give the start-up scan enough work that it is still running when it is checked.
    for (int i = 0; i < 200; ++i) Film("many/" + std::to_string(i));
    // The dropped file lies outside the library folder, so only an import could add it.
    const auto outside = (home.path() / "outside.mkv").string();
    test::WriteFile(outside, "");
    window.InitMainWindow();  // a new library with its folder set: the start-up scans it

    ASSERT_TRUE(window.Library().Scanner().IsImportRunning());
    window.ImportPaths({QString::fromStdString(outside)});
    // A drop during the scan is refused with a single notice, and nothing is stored.
    EXPECT_THAT(notifier.notices, ElementsAre("提示:已经有线程正在扫描,请等待扫描完成后再操作"));

    // (The probe that follows an import may still run: it does not hold the import slot.)
    ASSERT_TRUE(WaitUntil([&] { return !window.Library().Scanner().IsImportRunning(); }));
    // An empty path back means the dropped file has no row; the 200 rows all come from the scan.
    EXPECT_EQ(window.Library().Store().GetItem(outside, FilmColumn::kPath), "");
    EXPECT_EQ(window.Library().Store().AllRows().size(), 200u);

    // The same drop once the scan is over is imported.
    window.ImportPaths({QString::fromStdString(outside)});
    ASSERT_TRUE(WaitUntil([&] { return !window.Library().Scanner().IsImportRunning(); }));
    EXPECT_EQ(window.Library().Store().GetItem(outside, FilmColumn::kPath), outside);
    // The accepted drop adds no notice, so the count stays at one.
    EXPECT_EQ(notifier.notices.size(), 1u);
}

TEST_F(MainWindowTest, AProbedFilmShowsItsTechnicalTextInBothGroups) {
    const auto alien = Film("Alien");
    Store({{"Alien", alien}, {"Heat", Film("Heat")}});
    window.InitMainWindow();
    // Waits until the scanner is idle before searching.
    ASSERT_TRUE(WaitUntil([&] { return !window.Library().Scanner().IsBusy(); }));
    window.ListLibrary("Alien", ListingMode::kSearch);
    ASSERT_EQ(window.Wall().Count(1), 1);

    // As the probe worker tells it, from its own thread.
    const std::string info = "1920,1080,100,Matroska,24.000,16:9,AAC,5000KBS";
    // The thread is joined before the wait; the wall item changes only once the window handles the
    // new info, so the check below waits for it.
    std::thread([&] { window.Library().Shown().SetInfo(alien, info); }).join();
    ASSERT_TRUE(WaitUntil([&] { return window.Wall().ItemData(1, 0)->info == info; }));
    // The same film in the library group, found by its path, gets the same text. Film rewrites
    // Heat's empty file and returns its path, and Heat keeps its own info.
    EXPECT_EQ(window.Wall().ItemData(0, window.Wall().FindItem(0, alien))->info, info);
    EXPECT_NE(window.Wall().ItemData(0, window.Wall().FindItem(0, Film("Heat")))->info, info);
}

TEST_F(MainWindowTest, TheWallColumnsAreCentredWithAndWithoutThePanel) {
    std::vector<std::pair<std::string, std::string>> films;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "Film " + std::to_string(i);
        films.emplace_back(name, Film(name));
    }
    Store(films);
    window.InitMainWindow();
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.Wall().Count(0) == 30; }));
    auto* panel = FindElement(&window, panel_id::kContainer);
    ImageListView& wall = *window.Wall().View();

    // 902 and 1085 leave the wall 600 and 783 pixels beside the panel.
    for (const int width : {844, 902, 1085, 1280, 1600}) {
        // Each width is tried with the panel shown and with it hidden.
        for (const bool shown : {true, false}) {
            window.ShowDetailPanel(shown);
            // Resized after the panel change and settled with processEvents before measuring.
            window.resize(width, 640);
            QApplication::processEvents();
            EXPECT_EQ(panel->isVisible(), shown);
            const test::WallColumns columns = test::MeasureWallColumns(wall, 0);
            // The measured column count must equal the count MeasureWallColumns expects, and the
            // two side gaps may differ by at most one pixel.
            EXPECT_EQ(columns.count, columns.expectedCount) << width << (shown ? " with" : "");
            EXPECT_NEAR(columns.leftGap, columns.rightGap, 1)
                << width << (shown ? " with the panel" : " without the panel");
        }
    }
}

TEST_F(MainWindowTest, APressOutsideAnEditBoxEndsTyping) {
    window.InitMainWindow();
    window.show();
    // The window is made active and exposed, so the clicks and focus changes below take effect.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* field = window.SearchBox().Field();
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus();
    EXPECT_TRUE(field->hasFocus());
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus()) << "a press on the search box keeps its focus";

    // A press on the wall viewport at 600,500 moves focus to the focus sink, which ends typing in
    // the box.
    QTest::mouseClick(window.Wall().View()->viewport(), Qt::LeftButton, {}, QPoint(600, 500));
    EXPECT_TRUE(FindElement(&window, main_id::kFocusSink)->hasFocus());
}

TEST_F(MainWindowTest, TheKeyboardStartsOnTheWallAndEscInTheSearchBoxGivesItBack) {
    window.InitMainWindow();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* sink = FindElement(&window, main_id::kFocusSink);
    EXPECT_TRUE(WaitUntil([&] { return sink->hasFocus(); }))
        << "not in the search box, which comes first in the tab order";

    auto* field = window.SearchBox().Field();
    field->setFocus();
    // Text is typed but never searched, and Esc must still hand focus back to the sink.
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(sink->hasFocus()) << "Esc with nothing searched yet";
}

TEST_F(MainWindowTest, ClosingWhileAScanRunsStopsItFirst) {
    // 300 files give the reload a scan to stop.
    for (int i = 0; i < 300; ++i) Film("many/" + std::to_string(i));
    window.InitMainWindow();
    QTest::mouseClick(Button(main_id::kReloadButton), Qt::LeftButton);
    window.close();
    // These are checked straight after close, without waiting: closing stops the scan and closes
    // the store before it returns.
    EXPECT_FALSE(window.Library().Scanner().IsBusy());
    EXPECT_FALSE(window.Library().Store().IsOpen());
}

// The settings window opens modally on the page asked for: page 1 from the settings button
// (and Ctrl+,), page 2 from the view options popup.
TEST_F(MainWindowTest, TheSettingsWindowOpensOnItsPage) {
    window.InitMainWindow();
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<int> pagesShown;
    // A modal window blocks the call that opens it, so the hook is armed before each opening. The
    // hook records which of pages 1001 and 1002 is visible, then closes the form so the call
    // returns.
    const auto closeWhenOpen = [&] {
        test::WhenModalShown([&](QWidget* form) {
            for (int page : {1001, 1002}) {
                if (FindElement(form, page)->isVisible()) pagesShown.push_back(page);
            }
            form->close();
        });
    };
    closeWhenOpen();
    QTest::mouseClick(Button(main_id::kSettingsButton), Qt::LeftButton);
    closeWhenOpen();
    window.OpenSettings(SettingsPage::kPosterWall);
    // The window is made active again after the modal closes, before the Ctrl+, key click on its
    // focus sink.
    QApplication::setActiveWindow(&window);
    closeWhenOpen();
    QTest::keyClick(FindElement(&window, main_id::kFocusSink), Qt::Key_Comma, Qt::ControlModifier);
    // The order is the settings button, then OpenSettings with the poster wall page, then Ctrl+,.
    EXPECT_THAT(pagesShown, ElementsAre(1001, 1002, 1001));
}

}  // namespace
}  // namespace cineshelf
