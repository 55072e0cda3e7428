/*
 * Exercises the commands the poster wall offers (the context menu, play, open folder, rename,
 * delete with its undo bar, the metadata editor, clean-up and the keyboard shortcuts) through a
 * real main window. Each test acts on the wall's current item and then checks three things: the
 * start requests the recording launcher collected as "verb|path" strings, the rows in the store,
 * and what the wall, panel, bar and status line show. The fixture lists three films by title, so
 * the tests rely on the order Alien, Brazil and Casablanca at indices 0, 1 and 2 of group 0.
 */
#include "app/wall_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/delete_follow.h"
#include "app/main_window_fixture.h"
#include "app/recording_launcher.h"
#include "app/undo_bar.h"
#include "metadata/cache_paths.h"
#include "metadata/sidecars.h"
#include "support/when_modal_shown.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {
namespace {

using test::RecordingLauncher;
using test::WaitUntil;
using testing::ElementsAre;

// Fixture with three stored films listed by title; the std::string members hold the films' paths,
// which the launcher calls and store lookups are compared against.
class WallCommandsTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        alien = Film("alien", "Alien");
        brazil = Film("brazil", "Brazil");
        casablanca = Film("casablanca", "Casablanca");
        // Maps each stored name to its path; the titles decide the listing order that the fixed
        // indices below depend on.
        Store({{"Alien", alien}, {"Brazil", brazil}, {"Casablanca", casablanca}});
        window.InitMainWindow();
        // An empty query in kSortTitle mode fills group 0 with the whole library, sorted by title.
        window.ListLibrary({}, ListingMode::kSortTitle);
        ASSERT_EQ(window.Wall().Count(0), 3);
    }

    ImageList& Wall() { return window.Wall(); }
    // Dereferences ItemData without a check, so the caller must pass an index that exists in that
    // group.
    std::string PathAt(int group, int index) { return Wall().ItemData(group, index)->path; }
    // Collects a group's paths in wall order, so one ElementsAre can check both order and
    // membership.
    std::vector<std::string> Paths(int group) {
        std::vector<std::string> paths;
        for (int i = 0; i < Wall().Count(group); ++i) paths.push_back(PathAt(group, i));
        return paths;
    }
    UndoBar& Bar() { return window.DeleteFollower().Bar(); }
    // Short-circuits: DeleteCurrent runs only when the item could be made current, so a bad index
    // deletes nothing and returns false.
    bool Delete(int group, int index) {
        return Wall().SetCurrentItem(group, index) && window.Commands().DeleteCurrent();
    }
    // Key presses and focus only reach widgets of an exposed, active window, so tests that type or
    // check focus call this first.
    void ShowActive() {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The title the detail panel shows.
    std::string Shown() {
        // Read fresh on each call, because the panel can update after the command returns; tests
        // poll it through WaitUntil.
        return FindElementAs<TextShape>(&window, panel_id::kTitle)->text().toStdString();
    }

    // Records every start request instead of running it; setting fail makes each start fail, which
    // drives the notice cases.
    RecordingLauncher launcher;
    std::string alien, brazil, casablanca;
};

TEST_F(WallCommandsTest, TheContextMenuOffersTheSixCommandsInOrder) {
    QMenu menu;
    window.Commands().BuildContextMenu(menu);
    std::vector<std::string> texts;
    for (QAction* action : menu.actions()) texts.push_back(action->text().toStdString());
    EXPECT_THAT(texts, ElementsAre("播放", "打开所在目录", "重命名", "删除", "下载影片信息",
                                   "自动匹配影片信息"));
    EXPECT_FALSE(menu.actions()[1]->icon().isNull()) << "the folder icon";
    EXPECT_FALSE(menu.actions()[3]->icon().isNull()) << "the delete icon";
    EXPECT_TRUE(menu.actions()[0]->icon().isNull());

    // Each entry runs its own command on the current item.
    ASSERT_TRUE(Wall().SetCurrentItem(0, 1));
    // Triggered in reverse menu order, so the expected calls prove that each entry maps to its own
    // command and not to its position in the menu.
    menu.actions()[1]->trigger();
    menu.actions()[0]->trigger();
    EXPECT_THAT(launcher.calls, ElementsAre("show|" + brazil, "open|" + brazil));
}

TEST_F(WallCommandsTest, PlayUsesThePlayerOrTheAssociatedProgram) {
    // Spaces, an apostrophe, double quotes and parentheses would each break the path if it passed
    // through a shell or were split on whitespace.
    const std::string odd = Film("dir with space/It's a \"Quoted\" Film (2001)");
    // With no player configured, the film goes to the desktop's associated program as an "open"
    // call.
    window.Commands().Play(QString::fromStdString(odd));
    WriteSetting(ini::kPlaySection, ini::kPlayer, "/opt/my player/play");
    // A written setting only takes effect once the settings are reloaded, so the second Play sees
    // the player.
    LoadSettings();
    window.Commands().Play(QString::fromStdString(odd));
    // The path reaches the player as one argument, exactly as it is.
    EXPECT_THAT(launcher.calls, ElementsAre("open|" + odd, "start|/opt/my player/play|" + odd));
}

// A disc is played from the folder holding it; a film in parts plays every part in order in
// the player, and its first part with the desktop's program.
TEST_F(WallCommandsTest, PlayHandsADiscsFolderAndEveryPartInOrder) {
    // A folder holding BDMV/index.bdmv is treated as a disc; the player is expected to get the
    // folder, not the index file.
    const auto disc = library / "Inception (2010)";
    test::WriteFile(disc / "BDMV" / "index.bdmv", "INDX0200");
    const auto entry = (disc / "BDMV" / "index.bdmv").string();
    // The second part is created before the first, so the expected order comes from the names and
    // not from the creation order.
    const std::string second = Film("Kill.Bill.CD2");
    const std::string first = Film("Kill.Bill.CD1");
    window.Commands().Play(QString::fromStdString(first));
    WriteSetting(ini::kPlaySection, ini::kPlayer, "/opt/player");
    LoadSettings();
    // With a player set, one start carries every part as a separate argument, first part first.
    window.Commands().Play(QString::fromStdString(first));
    window.Commands().Play(QString::fromStdString(entry));
    EXPECT_THAT(launcher.calls,
                ElementsAre("open|" + first, "start|/opt/player|" + first + "|" + second,
                            "start|/opt/player|" + disc.string()));
}

// What could not be started is told in a notice, each with its own words; nothing is
// started for a film whose file is gone.
TEST_F(WallCommandsTest, FailuresToStartAreToldInNotices) {
    // One failure scenario; starts is the number of launcher calls expected, which is 0 only when
    // the command gives up before trying.
    struct Case {
        const char* name;
        const char* player;
        bool fileGone;
        WallCommand command;
        const char* noticeStart;
        size_t starts;
    };
    const Case cases[] = {
        {"no program takes the file", "", false, WallCommand::kPlay,
         "提示:没有能打开这个文件的程序", 1},
        {"the player cannot start", "/no/such/player", false, WallCommand::kPlay,
         "提示:无法启动播放器", 1},
        {"the file is gone", "/no/such/player", true, WallCommand::kPlay, "提示:影片文件不存在", 0},
        {"no file manager answers", "", false, WallCommand::kOpenFolder, "提示:无法打开所在目录",
         1},
    };
    // From here on every start the launcher records reports failure.
    launcher.fail = true;
    ASSERT_TRUE(Wall().SetCurrentItem(0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty player value means no player, so kPlay falls back to the associated program.
        WriteSetting(ini::kPlaySection, ini::kPlayer, c.player);
        LoadSettings();
        // The removal persists, so the open-folder case after it also runs with Brazil's file gone
        // and still expects one attempt.
        if (c.fileGone) std::filesystem::remove(brazil);
        // Cleared on each pass so every case sees only its own notice and its own calls.
        notifier.notices.clear();
        launcher.calls.clear();
        window.Commands().Run(c.command);
        ASSERT_EQ(notifier.notices.size(), 1u);
        // rfind with position 0 can only match at the start, so this checks that the notice begins
        // with the expected words.
        EXPECT_EQ(notifier.notices[0].rfind(c.noticeStart, 0), 0u) << notifier.notices[0];
        EXPECT_EQ(launcher.calls.size(), c.starts);
    }
    // A start that works says nothing.
    launcher.fail = false;
    notifier.notices.clear();
    // Alien is chosen because Brazil's file was removed in the loop above.
    ASSERT_TRUE(Wall().SetCurrentItem(0, 0));
    window.Commands().Run(WallCommand::kPlay);
    window.Commands().Run(WallCommand::kOpenFolder);
    EXPECT_TRUE(notifier.notices.empty());
}

TEST_F(WallCommandsTest, MenuChoicesActOnTheCurrentItemOnly) {
    // Right after SetUp no item is current, so Run has nothing to act on.
    window.Commands().Run(WallCommand::kPlay);
    EXPECT_TRUE(launcher.calls.empty()) << "no current item: nothing happens";

    ASSERT_TRUE(Wall().SetCurrentItem(0, 1));
    window.Commands().Run(WallCommand::kPlay);
    window.Commands().Run(WallCommand::kOpenFolder);
    EXPECT_THAT(launcher.calls, ElementsAre("open|" + brazil, "show|" + brazil));
}

TEST_F(WallCommandsTest, RenameCommitsThroughTheStoreAndAnEmptyTextCancels) {
    ASSERT_TRUE(Wall().SetCurrentItem(0, 0));
    // The rename box must really get the keyboard focus, which needs a shown, active window.
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The ASSERTs inside this lambda only leave the lambda, not the test; the checks that follow
    // each call still run after a failed rename.
    const auto renameTo = [&](const QString& text) {
        window.Commands().Run(WallCommand::kRename);
        ASSERT_TRUE(Wall().IsRenaming());
        // The box is found through the focus, which also proves that starting a rename moved the
        // keyboard into it.
        auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << "the box has the focus";
        ASSERT_TRUE(Wall().View()->isAncestorOf(box));
        EXPECT_EQ(box->selectedText(), box->text()) << "all text selected";
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        // The edit ends after the key event is handled, so the wait polls until the wall leaves
        // renaming.
        ASSERT_TRUE(WaitUntil([&] { return !Wall().IsRenaming(); }));
    };

    renameTo("异形 (1979)");
    EXPECT_EQ(window.Library().Store().GetItem(alien, FilmColumn::kName), "异形 (1979)");
    EXPECT_EQ(Wall().ItemData(0, 0)->title, "异形 (1979)");

    // An empty text must leave both the store and the wall's title as they were after the first
    // rename.
    renameTo("");
    EXPECT_EQ(window.Library().Store().GetItem(alien, FilmColumn::kName), "异形 (1979)")
        << "empty text cancels";
    EXPECT_EQ(Wall().ItemData(0, 0)->title, "异形 (1979)");
}

TEST_F(WallCommandsTest, DeleteSelectsTheNextItemAndKeepsTheFiles) {
    ASSERT_TRUE(Wall().SetCurrentItem(0, 1));
    window.Commands().Run(WallCommand::kDelete);
    // An empty path column means the store has no row for that path any more.
    EXPECT_EQ(window.Library().Store().GetItem(brazil, FilmColumn::kPath), "");
    EXPECT_TRUE(std::filesystem::exists(brazil)) << "the video stays on disk";
    ASSERT_EQ(Wall().Count(0), 2);
    // Casablanca moves up into the deleted item's index 1.
    EXPECT_EQ(PathAt(0, 1), casablanca);
    // The panel updates after the delete returns, so this polls until the title matches.
    ASSERT_TRUE(WaitUntil([&] { return Shown() == "Casablanca"; }))
        << "the item in the deleted one's place is shown";
    EXPECT_EQ(Wall().CurrentItem(), std::make_optional(std::make_pair(0, 1)));

    // Deleting the last item leaves nothing selected and the panel empty.
    window.Commands().Run(WallCommand::kDelete);
    ASSERT_EQ(Wall().Count(0), 1);
    // Lets the queued panel update run before the panel is read.
    QApplication::processEvents();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Wall().CurrentItem(), std::nullopt);
    EXPECT_EQ(window.Library().Store().AllRows().size(), 1u);
}

TEST_F(WallCommandsTest, DeletingASearchResultRemovesItsLibraryTwin) {
    // A search fills group 1 while group 0 keeps the whole library, so the same film can appear in
    // both.
    window.ListLibrary("Brazil", ListingMode::kSearch);
    ASSERT_EQ(Wall().Count(1), 1);
    ASSERT_TRUE(Wall().SetCurrentItem(1, 0));
    window.Commands().Run(WallCommand::kDelete);
    EXPECT_EQ(Wall().Count(1), 0);
    EXPECT_EQ(Wall().Count(0), 2);
    // FindItem returns -1 when the path is not in the group: the library copy went too.
    EXPECT_EQ(Wall().FindItem(0, brazil), -1);
    EXPECT_EQ(window.Library().Store().GetItem(brazil, FilmColumn::kPath), "");
}

TEST_F(WallCommandsTest, DownloadInfoOpensTheEditorForTheCurrentFilm) {
    // Without a current item the editor does not open; with one it gets the film's path.
    std::vector<std::string> opened;
    // A separate WallCommands gets a recording callback in place of the real editor, so the test
    // sees which path would be opened.
    WallCommands commands(window, Wall(), window.DetailPanel(), window.Library().Store(),
                          window.Library().Shown(), notifier,
                          [&](const std::string& path) { opened.push_back(path); });
    // No item is current yet, so this must not call the callback.
    commands.Run(WallCommand::kDownloadInfo);
    ASSERT_TRUE(Wall().SetCurrentItem(0, 2));
    commands.Run(WallCommand::kDownloadInfo);
    EXPECT_THAT(opened, ElementsAre(casablanca));
}

TEST_F(WallCommandsTest, TheMainWindowOpensTheMetadataEditorForTheFilm) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Wall().SetCurrentItem(0, 1));
    std::string shownPath;
    // The editor is modal, so Run blocks until it closes; the hook reads the path label found by
    // id 100 and closes the editor, letting Run return.
    test::WhenModalShown([&](QWidget* editor) {
        shownPath = FindElementAs<QLabel>(editor, 100)->text().toStdString();
        editor->close();
    });
    window.Commands().Run(WallCommand::kDownloadInfo);
    EXPECT_EQ(shownPath, brazil);
}

TEST_F(WallCommandsTest, CleanUpRemovesMissingFilmsAndTheirThumbnailsButKeepsCachedNfos) {
    // Brazil's thumbnail and its cached NFO are created first, so the clean-up can be seen to
    // delete one and keep the other.
    const Sidecars gone = LookupSidecars(brazil);
    const auto cachedNfo = NfoCachePath(brazil);
    test::WriteFile(gone.thumbnail, "jpeg");
    test::WriteFile(cachedNfo, "<movie/>");
    // Only the video goes, which is what marks Brazil as missing for the clean-up.
    std::filesystem::remove(brazil);
    QTest::mouseClick(Button(main_id::kCleanUpButton), Qt::LeftButton);
    // The clean-up finishes after the click, so the wait polls the wall's count.
    ASSERT_TRUE(WaitUntil([&] { return Wall().Count(0) == 2; }));
    EXPECT_EQ(window.Library().Store().AllRows().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(gone.thumbnail));
    EXPECT_TRUE(std::filesystem::exists(cachedNfo));
}

// The keys that reach the window: Enter plays, F2 renames, Delete deletes, Esc goes back,
// Ctrl+F goes to the search box.
TEST_F(WallCommandsTest, KeyboardShortcutsRunTheCommands) {
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The keys are sent to the window's focus sink, the widget that holds the keyboard when no
    // text field does.
    QWidget* sink = FindElement(&window, main_id::kFocusSink);
    sink->setFocus();
    ASSERT_TRUE(Wall().SetCurrentItem(0, 0));

    QTest::keyClick(sink, Qt::Key_Return);
    EXPECT_THAT(launcher.calls, ElementsAre("open|" + alien));

    QTest::keyClick(sink, Qt::Key_F2);
    EXPECT_TRUE(Wall().IsRenaming());
    // Escape goes to the rename box, which holds the focus during a rename, and must cancel it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    sink->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return !Wall().IsRenaming(); }));

    QTest::keyClick(sink, Qt::Key_Delete);
    EXPECT_EQ(Wall().Count(0), 2);
    EXPECT_EQ(window.Library().Store().GetItem(alien, FilmColumn::kPath), "");

    // Searching expands group 1; Esc must then bring back the library group.
    window.ListLibrary("Casablanca", ListingMode::kSearch);
    ASSERT_TRUE(Wall().IsGroupExpanded(1));
    sink->setFocus();
    QTest::keyClick(sink, Qt::Key_Escape);
    EXPECT_TRUE(Wall().IsGroupExpanded(0)) << "Esc leaves the search results";

    QTest::keyClick(sink, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window.SearchBox().Field()->hasFocus());
    // Typed into the search box, Enter searches and plays nothing.
    launcher.calls.clear();
    QTest::keyClicks(window.SearchBox().Field(), "Brazil");
    QTest::keyClick(window.SearchBox().Field(), Qt::Key_Return);
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(Wall().Count(1), 1);
}

// After a delete the status line counts what is left and a bar offers 撤销; the undo (the
// bar's button or Ctrl+Z) puts the film back where it was, selected.
TEST_F(WallCommandsTest, TheBarOffersUndoAndTheCountFollowsAtOnce) {
    ShowActive();
    // Brazil, at index 1, is deleted.
    ASSERT_TRUE(Delete(0, 1));
    // The count in the status line is of the items left: 2 of 3.
    EXPECT_EQ(StatusText(), "已删除《Brazil》,共2个结果。");
    EXPECT_TRUE(Bar().isVisible());
    EXPECT_EQ(Bar().Text(), "已删除《Brazil》");
    EXPECT_TRUE(Bar().TimerRunning()) << "it goes by itself after a while";
    // The bar must stay at least ten seconds before it hides itself.
    EXPECT_GE(UndoBar::kShownMilliseconds, 10000);

    QTest::mouseClick(Bar().UndoButton(), Qt::LeftButton);
    EXPECT_FALSE(Bar().isVisible());
    // The undo puts Brazil back at index 1, between the others, and makes it current again.
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca)) << "back in its place";
    EXPECT_EQ(Wall().CurrentItem(), std::make_optional(std::make_pair(0, 1)));
    EXPECT_EQ(window.Library().Store().GetItem(brazil, FilmColumn::kName), "Brazil");
    EXPECT_FALSE(window.Library().Store().IsRemoved(brazil));
    EXPECT_EQ(StatusText(), "已恢复《Brazil》,共3个结果。");
    // After one undo there is no delete left to undo.
    EXPECT_FALSE(window.Commands().CanUndoDelete()) << "undone once only";
}

// Ctrl+Z undoes the last delete, only the last; in the search box it stays the box's own.
TEST_F(WallCommandsTest, CtrlZUndoesTheLastDelete) {
    ShowActive();
    QWidget* sink = FindElement(&window, main_id::kFocusSink);
    // Alien goes first; Brazil then moves to index 0 and is deleted by the second call.
    ASSERT_TRUE(Delete(0, 0));
    ASSERT_TRUE(Delete(0, 0));
    EXPECT_THAT(Paths(0), ElementsAre(casablanca));
    EXPECT_EQ(Bar().Text(), "已删除《Brazil》") << "the bar names the last delete";

    QLineEdit* field = window.SearchBox().Field();
    field->setFocus();
    // With the search box focused, Ctrl+Z must undo the box's own typing and leave the deleted
    // films alone.
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "") << "the box undoes its typing";
    EXPECT_THAT(Paths(0), ElementsAre(casablanca));

    sink->setFocus();
    // Sent to the focus sink, Ctrl+Z restores only the last delete, Brazil.
    QTest::keyClick(sink, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_THAT(Paths(0), ElementsAre(brazil, casablanca));
    // A second Ctrl+Z finds nothing: only the last delete can be undone, so Alien stays removed.
    QTest::keyClick(sink, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_THAT(Paths(0), ElementsAre(brazil, casablanca)) << "the earlier delete stays";
    EXPECT_TRUE(window.Library().Store().IsRemoved(alien));
}

// A search result deleted and brought back: the search stays shown, with the film in it.
TEST_F(WallCommandsTest, UndoInASearchKeepsTheSearch) {
    window.ListLibrary("Brazil", ListingMode::kSearch);
    // Deleting the search group's only item leaves the search with nothing to show.
    ASSERT_TRUE(Delete(kSearchGroup, 0));
    EXPECT_EQ(StatusText(), "已删除《Brazil》,没有可显示的影片。");
    // Undo returns true when it restored a delete.
    ASSERT_TRUE(window.DeleteFollower().Undo());
    EXPECT_TRUE(Wall().IsGroupExpanded(kSearchGroup));
    EXPECT_THAT(Paths(kSearchGroup), ElementsAre(brazil));
    EXPECT_THAT(Paths(kLibraryGroup), ElementsAre(alien, brazil, casablanca));
}

// The film came back meanwhile (a rescan stored it again): the undo adds no second one.
TEST_F(WallCommandsTest, AFilmStoredAgainMeanwhileIsNotDoubled) {
    ASSERT_TRUE(Delete(0, 2));
    // Storing Casablanca again while its delete is pending simulates a rescan.
    ASSERT_TRUE(window.Library().Store().AddItem("Casablanca", casablanca, "", ""));
    ASSERT_TRUE(window.DeleteFollower().Undo());
    // Three rows, not four: the undo must not add a second row for a path already stored.
    EXPECT_EQ(window.Library().Store().AllRows().size(), 3u);
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca));
}

TEST_F(WallCommandsTest, NothingToUndoDoesNothing) {
    // Undo returns false when no delete is pending, and shows nothing.
    EXPECT_FALSE(window.DeleteFollower().Undo());
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca));
}

}  // namespace
}  // namespace cineshelf
