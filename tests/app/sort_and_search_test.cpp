/*
 * Checks listing on the main window: the note shown when a search finds nothing, actor searches
 * from the detail panel, the sort menu and its saved setting, and an import that must not move the
 * wall's selection or scroll. WallTitles reads a group's titles in wall order and FileText reads a
 * file's bytes, so tests compare whole listings and settings file contents.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "library/settings.h"
#include "views/image_list_view.h"
#include "views/no_result_note.h"

namespace cineshelf {
namespace {

using test::MainWindowTest;
using test::WaitUntil;
using testing::ElementsAre;
using testing::MatchesRegex;

// The group defaults to the library group.
std::vector<std::string> WallTitles(MainWindow& window, int group = kLibraryGroup) {
    std::vector<std::string> titles;
    for (int i = 0; i < window.Wall().Count(group); ++i) {
        titles.push_back(window.Wall().ItemData(group, i)->title);
    }
    return titles;
}

std::string FileText(const std::filesystem::path& file) {
    // Opened in binary so the bytes compare exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(MainWindowTest, ASearchWithoutResultsSaysSoOnTheWall) {
    Store({{"Alien", Film("alien", "Alien")}, {"Heat", Film("heat")}});
    window.InitMainWindow();
    ASSERT_NE(window.NoResult(), nullptr);
    EXPECT_TRUE(window.NoResult()->isHidden()) << "the library is shown";

    // No title matches, so the note shows the search text in quotes.
    window.ListLibrary("Ronin", ListingMode::kSearch);
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 0);
    EXPECT_FALSE(window.NoResult()->isHidden());
    EXPECT_EQ(window.NoResult()->text(), "没有找到 \"Ronin\"");
    EXPECT_THAT(StatusText().toStdString(), MatchesRegex("共0个结果,.*"));

    // heat finds Heat, so the match ignores case.
    window.ListLibrary("heat", ListingMode::kSearch);
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 1);
    EXPECT_TRUE(window.NoResult()->isHidden()) << "a result hides it";

    window.ListLibrary("无此片", ListingMode::kSearch);
    EXPECT_EQ(window.NoResult()->text(), "没有找到 \"无此片\"");
    window.ListLibrary({}, ListingMode::kBack);
    EXPECT_TRUE(window.NoResult()->isHidden()) << "back on the library";
}

TEST_F(MainWindowTest, AnActorsFilmsNameTheActorInTheStatusLine) {
    Store({{"Alien", Film("alien", "Alien")}, {"Heat", Film("heat")}});
    window.InitMainWindow();
    // Emitting the panel's signal runs the actor search; Store gave both films the actor Ann, so
    // both are found.
    emit window.DetailPanel().actorClicked("Ann");
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 2);
    EXPECT_THAT(StatusText().toStdString(), MatchesRegex("演员“Ann”:共2个结果,耗时[0-9.]+秒。"));
    emit window.DetailPanel().actorClicked("Bob");
    // An actor with no films gets the same no-result note.
    EXPECT_EQ(window.NoResult()->text(), "没有找到 \"Bob\"");
}

TEST_F(MainWindowTest, TheChosenSortIsKeptForTheNextStart) {
    // The settings file as it was before any sort is chosen.
    const std::string before = FileText(SettingsFilePath());
    Store({{"Beta", Film("b")}, {"alpha", Film("a")}, {"The Gamma", Film("g")}});
    window.InitMainWindow();
    // The start-up title sort ignores case, putting alpha before Beta.
    EXPECT_THAT(WallTitles(window), ElementsAre("alpha", "Beta", "The Gamma")) << "by title";

    // Title is already the sort, so choosing it again reverses the order.
    window.SortLibrary(ListingMode::kSortTitle);
    EXPECT_THAT(WallTitles(window), ElementsAre("The Gamma", "Beta", "alpha"))
        << "the chosen sort again turns it round";
    QMenu menu;
    window.AddSortEntries(menu);
    std::vector<std::string> entries;
    for (const QAction* action : menu.actions()) entries.push_back(action->text().toStdString());
    // The entries come in menu order, and the current one is marked with an arrow.
    EXPECT_THAT(entries,
                ElementsAre("按影片标题 ↓", "按发布时间", "按添加时间", "按影片时长", "随机排序"));
    // Entry 2 sorts by when a film was added, and the films were stored as Beta, alpha, The Gamma.
    menu.actions()[2]->trigger();
    EXPECT_THAT(WallTitles(window), ElementsAre("Beta", "alpha", "The Gamma"));
    menu.actions()[2]->trigger();  // chosen again: turned round
    EXPECT_THAT(WallTitles(window), ElementsAre("The Gamma", "alpha", "Beta"));
    // The sort is saved as its name plus its direction.
    EXPECT_EQ(ReadSetting(ini::kPosterSection, ini::kWallOrder), "添加时间,倒序");
    const std::string after = FileText(SettingsFilePath());
    // The saved value leaves the earlier file contents unchanged at the file's start.
    EXPECT_EQ(after.substr(0, before.size()), before) << "the keys already there stay as they were";

    // The next start lists the library in the kept order.
    window.Shutdown();
    LoadSettings();
    FilmLibrary nextLibrary;
    MainWindow next{nextLibrary, &notifier};
    next.InitMainWindow();
    EXPECT_THAT(WallTitles(next), ElementsAre("The Gamma", "alpha", "Beta"));
    QMenu nextMenu;
    next.AddSortEntries(nextMenu);
    // The new window's menu marks the kept sort with the arrow.
    EXPECT_EQ(nextMenu.actions()[2]->text(), "按添加时间 ↓");
    next.Shutdown();
}

TEST_F(MainWindowTest, AnImportLeavesTheWallWhereTheUserLooks) {
    std::vector<std::pair<std::string, std::string>> films;
    for (int i = 0; i < 150; ++i) {
        films.emplace_back("Film " + std::to_string(i), Film("film" + std::to_string(i)));
    }
    Store(films);
    // The window is sized and shown before InitMainWindow, so 150 films overflow the wall and it
    // can scroll.
    window.resize(900, 640);
    window.show();
    window.InitMainWindow();
    ASSERT_TRUE(WaitUntil([&] { return window.Wall().Count(kLibraryGroup) == 150; }));
    // Item 3 is selected first, then the scroll position is taken.
    window.Wall().SelectItem(kLibraryGroup, 3);
    QScrollBar* scroll = window.Wall().View()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the wall must be able to scroll";
    const int position = scroll->value();

    // Dropped from outside the library folders, which the watcher follows.
    const std::string arriving = (home.path() / "drops" / "arriving.mkv").string();
    test::WriteFile(arriving, "");
    window.ImportPaths({QString::fromStdString(arriving)});
    ASSERT_TRUE(WaitUntil([&] {
        return !window.Library().IsImporting() && window.Wall().Count(kLibraryGroup) == 151;
    }));
    QApplication::processEvents();  // the wall's queued work, had it any
    // The new film is added last, at index 150, while the selection and the scroll position stay
    // put.
    EXPECT_EQ(window.Wall().ItemData(kLibraryGroup, 150)->path, arriving);
    EXPECT_EQ(window.Wall().SelectedItem(), std::make_pair(kLibraryGroup, 3));
    EXPECT_EQ(scroll->value(), position);
}

}  // namespace
}  // namespace cineshelf
