/*
 * Tests that a film deleted from the wall can be undone exactly once. The status line and undo bar
 * report the delete, and the bar's button or Ctrl+Z restores the film to its old position,
 * selected. A search survives the round trip, a film stored again meanwhile is not doubled, and an
 * undo with nothing deleted is refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/delete_follow.h"
#include "app/main_window_fixture.h"
#include "app/undo_bar.h"
#include "app/wall_commands.h"

namespace cineshelf {
namespace {

using test::WaitUntil;
using testing::ElementsAre;

// After a delete the status line counts what is left and a bar offers 撤销; the undo (the
// bar's button or Ctrl+Z) puts the film back where it was, selected.
class DeleteUndoTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        alien = Film("alien", "Alien");
        brazil = Film("brazil", "Brazil");
        casablanca = Film("casablanca", "Casablanca");
        Store({{"Alien", alien}, {"Brazil", brazil}, {"Casablanca", casablanca}});
        window.InitMainWindow();
        window.show();
        // Making the window active lets setFocus in the Ctrl+Z test take effect, so key clicks
        // reach the focused widget.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The title sort fixes the order the tests index into: 0 Alien, 1 Brazil, 2 Casablanca.
        window.ListLibrary({}, ListingMode::kSortTitle);
    }

    ImageList& Wall() { return window.Wall(); }
    UndoBar& Bar() { return window.DeleteFollower().Bar(); }
    std::vector<std::string> Paths(int group) {
        std::vector<std::string> paths;
        for (int i = 0; i < Wall().Count(group); ++i)
            paths.push_back(Wall().ItemData(group, i)->path);
        return paths;
    }
    // The film must be made current first since DeleteCurrent acts on the current item; a false
    // from either step fails the caller's ASSERT.
    bool Delete(int group, int index) {
        return Wall().SetCurrentItem(group, index) && window.Commands().DeleteCurrent();
    }

    std::string alien, brazil, casablanca;
};

TEST_F(DeleteUndoTest, TheBarOffersUndoAndTheCountFollowsAtOnce) {
    // Index 1 is Brazil, so two of the three films are counted as left.
    ASSERT_TRUE(Delete(0, 1));
    EXPECT_EQ(StatusText(), "已删除《Brazil》,共2个结果。");
    EXPECT_TRUE(Bar().isVisible());
    EXPECT_EQ(Bar().Text(), "已删除《Brazil》");
    EXPECT_TRUE(Bar().TimerRunning()) << "it goes by itself after a while";
    // Only a lower bound: the bar must stay long enough to reach, without fixing its length.
    EXPECT_GE(UndoBar::kShownMilliseconds, 10000);

    QTest::mouseClick(Bar().UndoButton(), Qt::LeftButton);
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca)) << "back in its place";
    // Brazil is current again at group 0, index 1, where it was deleted.
    EXPECT_EQ(Wall().CurrentItem(), std::make_optional(std::make_pair(0, 1)));
    EXPECT_EQ(window.Store().GetItem(brazil, "Name"), "Brazil");
    EXPECT_FALSE(window.Store().IsRemoved(brazil));
    EXPECT_EQ(StatusText(), "已恢复《Brazil》,共3个结果。");
    // A second undo of the same delete is not offered.
    EXPECT_FALSE(window.Commands().CanUndoDelete()) << "undone once only";
}

// Ctrl+Z undoes the last delete, only the last; in the search box it stays the box's own.
TEST_F(DeleteUndoTest, CtrlZUndoesTheLastDelete) {
    // The focus sink takes Ctrl+Z away from any text field, so the window's undo handles it.
    QWidget* sink = FindElement(&window, main_id::kFocusSink);
    ASSERT_TRUE(Delete(0, 0));
    ASSERT_TRUE(Delete(0, 0));
    // Two deletes at index 0 remove Alien, then Brazil, which shifted into its place.
    EXPECT_THAT(Paths(0), ElementsAre(casablanca));
    EXPECT_EQ(Bar().Text(), "已删除《Brazil》") << "the bar names the last delete";

    QLineEdit* field = window.SearchBox().Field();
    field->setFocus();
    QTest::keyClicks(field, "ab");
    // Ctrl+Z in the box clears the typed "ab" and leaves the wall as it was.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "") << "the box undoes its typing";
    EXPECT_THAT(Paths(0), ElementsAre(casablanca));

    sink->setFocus();
    QTest::keyClick(sink, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_THAT(Paths(0), ElementsAre(brazil, casablanca));
    QTest::keyClick(sink, Qt::Key_Z, Qt::ControlModifier);
    // Only the last delete is kept, so the second Ctrl+Z does nothing and Alien stays removed in
    // the store.
    EXPECT_THAT(Paths(0), ElementsAre(brazil, casablanca)) << "the earlier delete stays";
    EXPECT_TRUE(window.Store().IsRemoved(alien));
}

// A search result deleted and brought back: the search stays shown, with the film in it.
TEST_F(DeleteUndoTest, UndoInASearchKeepsTheSearch) {
    window.ListLibrary("Brazil", ListingMode::kSearch);
    ASSERT_TRUE(Delete(kSearchGroup, 0));
    // A count of 0: the search for Brazil held only Brazil.
    EXPECT_EQ(StatusText(), "已删除《Brazil》,共0个结果。");
    ASSERT_TRUE(window.DeleteFollower().Undo());
    EXPECT_TRUE(Wall().IsGroupExpanded(kSearchGroup));
    EXPECT_THAT(Paths(kSearchGroup), ElementsAre(brazil));
    // Both groups show Brazil again, the library group back in title order.
    EXPECT_THAT(Paths(kLibraryGroup), ElementsAre(alien, brazil, casablanca));
}

// The film came back meanwhile (a rescan stored it again): the undo adds no second one.
TEST_F(DeleteUndoTest, AFilmStoredAgainMeanwhileIsNotDoubled) {
    ASSERT_TRUE(Delete(0, 2));
    // Casablanca is stored again before the undo, as a rescan would do.
    ASSERT_TRUE(window.Store().AddItem("Casablanca", casablanca, "", ""));
    ASSERT_TRUE(window.DeleteFollower().Undo());
    // Three rows, not four: the undo finds the film already stored and adds nothing.
    EXPECT_EQ(window.Store().AllRows().size(), 3u);
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca));
}

TEST_F(DeleteUndoTest, NothingToUndoDoesNothing) {
    // With nothing deleted Undo returns false and leaves the bar hidden and the wall unchanged.
    EXPECT_FALSE(window.DeleteFollower().Undo());
    EXPECT_FALSE(Bar().isVisible());
    EXPECT_THAT(Paths(0), ElementsAre(alien, brazil, casablanca));
}

}  // namespace
}  // namespace cineshelf
