// The poster wall from the keyboard: the navigation keys move the selection and the detail
// panel follows; Enter and a double click play; Esc cancels a rename and leaves the search
// results, also straight after a search while the search box still has the focus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "app/main_window_fixture.h"
#include "app/recording_launcher.h"
#include "views/image_list_model.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {
namespace {

using test::RecordingLauncher;
using test::WaitUntil;
using testing::ElementsAre;

class WallKeyboardTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        std::vector<std::pair<std::string, std::string>> films;
        for (int i = 0; i < kFilms; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "Film %02d", i);
            paths.push_back(Film(name, name));
            films.emplace_back(name, paths.back());
        }
        Store(films);
        window.InitMainWindow();
        window.ListLibrary({}, ListingMode::kSortTitle);
        window.resize(1280, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        sink = FindElement(&window, main_id::kFocusSink);
        sink->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return sink->hasFocus(); }));
        columns = Wall().View()->ColumnCount();
        ASSERT_GT(columns, 2) << "the wall is wide enough for a few columns";
        ASSERT_LT(columns, kFilms);
    }

    ImageList& Wall() { return window.Wall(); }
    int Current() {
        const auto current = Wall().CurrentItem();
        return current ? current->second : -1;
    }
    std::string Shown() {
        return FindElementAs<TextShape>(&window, panel_id::kTitle)->text().toStdString();
    }
    // Presses a key where the focus is, and waits for the panel to show the film at `index`.
    void Press(Qt::Key key, int index) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(Current(), index) << "after key " << key;
        char name[16];
        std::snprintf(name, sizeof name, "Film %02d", index);
        EXPECT_TRUE(WaitUntil([&] { return Shown() == name; }))
            << Shown() << " instead of " << name;
    }

    static constexpr int kFilms = 14;
    RecordingLauncher launcher;
    std::vector<std::string> paths;
    QWidget* sink = nullptr;
    int columns = 0;
};

TEST_F(WallKeyboardTest, NavigationKeysMoveTheSelectionAndThePanelFollows) {
    // The listing showed the first film in the panel: the keys go on from it.
    Press(Qt::Key_Right, 1);
    Press(Qt::Key_Left, 0);
    Press(Qt::Key_Left, 0);  // stays at the first
    Press(Qt::Key_Down, columns);
    Press(Qt::Key_Up, 0);
    Press(Qt::Key_Up, 0);  // the first row has nothing above
    Press(Qt::Key_End, kFilms - 1);
    Press(Qt::Key_Right, kFilms - 1);
    Press(Qt::Key_Home, 0);
    // A page is the rows in view; the last page ends at the last film.
    const int rowsInView =
        std::max(1, Wall().View()->viewport()->height() / Wall().View()->gridSize().height());
    const int page = rowsInView * columns;
    ASSERT_LT(page, kFilms - 1) << "the fixture needs more than a page of films";
    Press(Qt::Key_PageDown, page);
    Press(Qt::Key_PageDown, kFilms - 1);
    Press(Qt::Key_PageUp, kFilms - 1 - page);
    Press(Qt::Key_PageUp, 0);
    // The current item is enlarged as after a click, and the last film came into view.
    Press(Qt::Key_End, kFilms - 1);
    const QRect last = Wall().View()->ItemRect(0, kFilms - 1);
    EXPECT_TRUE(Wall().View()->viewport()->rect().intersects(last));
    EXPECT_TRUE(sink->hasFocus()) << "the keys leave the focus where it was";
}

TEST_F(WallKeyboardTest, DownFromAboveAShorterLastRowGoesToTheLastFilm) {
    const int lastRowStart = (kFilms - 1) / columns * columns;
    ASSERT_LT(kFilms - lastRowStart, columns) << "the fixture needs a short last row";
    // A click on the row above, its last column.
    const QRect above = Wall().View()->ItemRect(0, lastRowStart - 1);
    QTest::mouseClick(Wall().View()->viewport(), Qt::LeftButton, {},
                      above.topLeft() + QPoint(20, 20));
    ASSERT_EQ(Current(), lastRowStart - 1);
    Press(Qt::Key_Down, kFilms - 1);
}

TEST_F(WallKeyboardTest, EnterAndADoubleClickPlayTheSelectedFilm) {
    // Right after the listing Enter plays the film the panel shows, without a click first.
    QTest::keyClick(sink, Qt::Key_Return);
    Press(Qt::Key_Right, 1);
    QTest::keyClick(sink, Qt::Key_Return);
    EXPECT_THAT(launcher.calls, ElementsAre("open|" + paths[0], "open|" + paths[1]));

    // A double click on a poster (away from its play button) plays that film, once.
    launcher.calls.clear();
    const QRect item = Wall().View()->ItemRect(0, 2);
    QTest::mouseDClick(Wall().View()->viewport(), Qt::LeftButton, {},
                       item.topLeft() + QPoint(20, 20));
    EXPECT_THAT(launcher.calls, ElementsAre("open|" + paths[2]));
}

TEST_F(WallKeyboardTest, EscCancelsARenameAndEnterCommitsItIntoThePanel) {
    ASSERT_TRUE(WaitUntil([&] { return Shown() == "Film 00"; }));
    QTest::keyClick(sink, Qt::Key_F2);
    ASSERT_TRUE(Wall().IsRenaming());
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    QTest::keyClicks(box, "Typed but cancelled");
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !Wall().IsRenaming(); }));
    QApplication::processEvents();
    EXPECT_EQ(window.Library().Store().GetItem(paths[0], FilmColumn::kName), "Film 00")
        << "Esc stores nothing";
    EXPECT_EQ(Wall().ItemData(0, 0)->title, "Film 00");
    EXPECT_EQ(Shown(), "Film 00");
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        << "the keyboard is back on the wall";
    Press(Qt::Key_Right, 1);  // the arrows work again at once

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    box->insert(QStringLiteral("新的名字"));  // typed through an input method
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !Wall().IsRenaming(); }));
    EXPECT_EQ(window.Library().Store().GetItem(paths[1], FilmColumn::kName), "新的名字");
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "新的名字"; }))
        << "the panel shows the new title, not the NFO's: " << Shown();
    // Shown again later, the film keeps the library's title.
    Press(Qt::Key_Left, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "新的名字"; })) << Shown();
}

TEST_F(WallKeyboardTest, EscLeavesSearchResultsStraightAfterASearch) {
    QLineEdit* field = window.SearchBox().Field();
    field->setFocus();
    QTest::keyClicks(field, "Film 0");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(Wall().IsGroupExpanded(1));
    ASSERT_EQ(Wall().Count(1), 10);
    ASSERT_TRUE(field->hasFocus()) << "the focus stays in the search box after a search";

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(Wall().IsGroupExpanded(0));
    EXPECT_FALSE(Wall().IsGroupExpanded(1));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(Button(main_id::kBackButton)->isEnabled());
    EXPECT_FALSE(field->hasFocus()) << "the keyboard goes back to the wall";
    Press(Qt::Key_Right, 1);

    // In the search box the arrows move the text cursor, not the selection.
    field->setFocus();
    QTest::keyClicks(field, "abc");
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_EQ(Current(), 1);
}

TEST_F(WallKeyboardTest, TheArrowsWalkTheSearchResults) {
    window.ListLibrary("Film 1", ListingMode::kSearch);
    ASSERT_EQ(Wall().Count(1), 4);
    sink->setFocus();
    QTest::keyClick(sink, Qt::Key_End);
    ASSERT_EQ(Wall().CurrentItem(), std::make_optional(std::make_pair(1, 3)));
    EXPECT_TRUE(WaitUntil([&] { return Shown() == "Film 13"; })) << Shown();
}

}  // namespace
}  // namespace cineshelf
