// The poster wall as a widget: groups and records, selection, hover, the play button, the
// context menu, scrolling, live settings and the rename box, with real widgets offscreen.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <vector>

#include "views/image_list_fixture.h"

namespace cineshelf {
namespace {

using test::WaitUntil;
using test::WallFixture;

std::vector<std::string> Paths(const ImageList& wall, int group) {
    std::vector<std::string> paths;
    for (int i = 0; i < wall.Count(group); ++i) {
        const WallItem* record = wall.ItemData(group, i);
        paths.push_back(record != nullptr ? record->path : "<none>");
    }
    return paths;
}

using ImageListGroupsTest = WallFixture;

// The wall has two groups, 0 and 1. AddItem returns the new item's index, or -1 for a group
// outside 0..1, and Count answers 0 for such a group, negative ones included.
TEST_F(ImageListGroupsTest, ItemsGetTheirRecordsInFieldOrder) {
    EXPECT_EQ(wall.GetGroupCount(), 2);
    EXPECT_EQ(wall.AddItem(0), 0);
    EXPECT_EQ(wall.ItemData(0, 0), nullptr);  // an item starts without a record
    // The record fields go in the order path, title, thumbnail, date, info. An index of -2
    // addresses the newest item, as the fixture's Add relies on.
    ASSERT_TRUE(wall.SetItemData({"/v/a.mkv", "甲", "/t/a.jpg", "2001-02-03", "info"}, 0, -2));
    const WallItem* record = wall.ItemData(0, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->path, "/v/a.mkv");
    EXPECT_EQ(record->title, "甲");
    EXPECT_EQ(record->thumbnail, "/t/a.jpg");
    EXPECT_EQ(record->date, "2001-02-03");
    EXPECT_EQ(record->info, "info");

    Add(1, "/v/b.mkv");
    Add(1, "/v/c.mkv");
    EXPECT_EQ(wall.Count(0), 1);
    EXPECT_EQ(wall.Count(1), 2);
    EXPECT_EQ(wall.AddItem(2), -1);
    EXPECT_EQ(wall.Count(2), 0);
    EXPECT_EQ(wall.Count(-1), 0);
}

// A record attaches only to an existing item. With no items, -2 finds nothing. With one item,
// index 1, index -1 and group 5 all fail and leave the item record-less, while index 0 succeeds.
TEST_F(ImageListGroupsTest, SetItemDataOnAMissingItemAttachesNothing) {
    EXPECT_FALSE(wall.SetItemData({"/v/a.mkv", "A", {}, {}, {}}, 0, -2));  // empty group
    EXPECT_EQ(wall.Count(0), 0);
    wall.AddItem(0);
    EXPECT_FALSE(wall.SetItemData({"/v/a.mkv", "A", {}, {}, {}}, 0, 1));
    EXPECT_FALSE(wall.SetItemData({"/v/a.mkv", "A", {}, {}, {}}, 0, -1));
    EXPECT_FALSE(wall.SetItemData({"/v/a.mkv", "A", {}, {}, {}}, 5, -2));
    EXPECT_EQ(wall.ItemData(0, 0), nullptr);
    EXPECT_TRUE(wall.SetItemData({"/v/a.mkv", "A", {}, {}, {}}, 0, 0));
}

// Group 0 holds "/v/a" twice, at indexes 0 and 2. Deleting the search item "/v/a" at (1, 1) also
// removes library index 0, leaving b, a, c.
TEST_F(ImageListGroupsTest, DeletingASearchResultTakesItsFirstLibraryTwin) {
    for (const char* path : {"/v/a", "/v/b", "/v/a", "/v/c"}) Add(0, path);
    for (const char* path : {"/v/x", "/v/a"}) Add(1, path);
    ASSERT_TRUE(wall.DeleteItem(1, 1));
    EXPECT_EQ(Paths(wall, 1), (std::vector<std::string>{"/v/x"}));
    // Only the first library item with that path goes; the later one stays.
    EXPECT_EQ(Paths(wall, 0), (std::vector<std::string>{"/v/b", "/v/a", "/v/c"}));
}

// Deleting from the library leaves group 1 untouched. An index or group out of range returns false
// and removes nothing.
TEST_F(ImageListGroupsTest, DeletingALibraryItemLeavesTheSearchResults) {
    Add(0, "/v/a");
    Add(0, "/v/b");
    Add(1, "/v/a");
    ASSERT_TRUE(wall.DeleteItem(0, 0));
    EXPECT_EQ(Paths(wall, 0), (std::vector<std::string>{"/v/b"}));
    EXPECT_EQ(Paths(wall, 1), (std::vector<std::string>{"/v/a"}));
    EXPECT_FALSE(wall.DeleteItem(0, 5));
    EXPECT_FALSE(wall.DeleteItem(3, 0));
    EXPECT_EQ(wall.Count(0), 1);
}

// The library film has an empty path, and the search item has no record at all. Pairing them by an
// empty path would wrongly delete the library film.
TEST_F(ImageListGroupsTest, DeletingASearchResultWithoutRecordTouchesNoTwin) {
    Add(0, "");  // a film stored without path: nothing may pair with a record-less item
    wall.AddItem(1);
    ASSERT_TRUE(wall.DeleteItem(1, 0));
    EXPECT_EQ(wall.Count(0), 1);
}

// Only the named group is emptied. Emptying it again, or naming a group that does not exist,
// changes nothing.
TEST_F(ImageListGroupsTest, DeleteAllEmptiesOneGroupOnly) {
    Add(0, "/v/a");
    Add(1, "/v/b");
    Add(1, "/v/c");
    wall.DeleteAllItems(1);
    EXPECT_EQ(wall.Count(1), 0);
    EXPECT_EQ(Paths(wall, 0), (std::vector<std::string>{"/v/a"}));
    wall.DeleteAllItems(1);  // already empty
    wall.DeleteAllItems(7);
    EXPECT_EQ(wall.Count(0), 1);
}

// The model's rows are the items of the expanded groups only. Adds may reach the model later than
// the wall, hence the wait for 3 rows.
TEST_F(ImageListGroupsTest, TheViewShowsTheExpandedGroups) {
    Show();
    Add(0, "/v/a");
    Add(0, "/v/b");
    Add(1, "/v/c");
    QAbstractItemModel* model = View().model();
    EXPECT_TRUE(WaitUntil([&] { return model->rowCount() == 3; }));
    wall.ExpandGroup(1, true);
    wall.ExpandGroup(0, false);
    EXPECT_EQ(model->rowCount(), 1);
    // "Film" is the fixture's default title, so this row is group 1's only item.
    EXPECT_EQ(model->index(0, 0).data().toString(), "Film");
    // Items added to a collapsed group wait there; counts and records are unaffected.
    Add(0, "/v/d");
    EXPECT_EQ(wall.Count(0), 3);
    QApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 1);
    wall.ExpandGroup(0, true);
    wall.ExpandGroup(1, false);
    EXPECT_EQ(model->rowCount(), 3);
    // An item of a collapsed group has no rect in the view, so ItemRect is empty.
    EXPECT_FALSE(View().ItemRect(0, 2).isEmpty());
    EXPECT_TRUE(View().ItemRect(1, 0).isEmpty());
}

// Columns are spaced by item width plus column space, 180 + 12 = 192, so the columns that fit are
// the viewport width divided by 192. The item at that index starts the second row, 310 + 12 = 322
// lower.
TEST_F(ImageListGroupsTest, ItemsSitInCellsOfItemSizePlusSpacing) {
    Show();
    for (int i = 0; i < 8; ++i) Add(0, "/v/" + std::to_string(i));
    const QRect first = View().ItemRect(0, 0);
    const QRect second = View().ItemRect(0, 1);
    EXPECT_EQ(first.size(), QSize(180, 310));
    EXPECT_EQ(second.left() - first.left(), 180 + 12);
    const int columns = Viewport()->width() / (180 + 12);
    ASSERT_GE(columns, 2);
    EXPECT_EQ(View().ItemRect(0, columns).top() - first.top(), 310 + 12);

    // With a column space of 30, no row space and 290-high items, the column step is 210 and the
    // row step 290. RefreshData applies the new sizes to the layout.
    wall.SetColumnSpace(30);
    wall.SetRowSpace(0);
    wall.SetItemSize(180, 290);
    wall.RefreshData();
    EXPECT_EQ(View().ItemRect(0, 1).left() - View().ItemRect(0, 0).left(), 210);
    const int wider = Viewport()->width() / 210;
    EXPECT_EQ(View().ItemRect(0, wider).top() - View().ItemRect(0, 0).top(), 290);
}

// The settings are changed before a second wall is built, because spacing and item size are read
// when the wall is created. "20" is taken as it stands, "wide" falls back to 12, and the subtitle
// mode that hides dates gives 290-high items.
TEST_F(ImageListGroupsTest, SpacingAndItemSizeComeFromTheSettingsAtCreation) {
    ChangeSettings([](Settings& s) {
        s.horizontalGap = "20";
        s.verticalGap = "wide";  // not a number: the default gap
        s.dateStyle = "不显示";
    });
    QWidget host;
    ImageList other(&host);
    EXPECT_EQ(other.View()->ColumnSpace(), 20);
    EXPECT_EQ(other.View()->RowSpace(), 12);
    EXPECT_EQ(other.ItemSize(), QSize(180, 290));
    // The new wall registers its view and bar text under these ids inside its host.
    EXPECT_EQ(FindElement(&host, kWallElementId), other.View());
    EXPECT_EQ(FindElement(&host, kWallBarTextId), other.BarText());
}

using ImageListSelectionTest = WallFixture;

// A press emits itemSelected at once, but filmSelected is posted, so it is still 0 until WaitUntil
// runs the event loop. Its arguments are the path and the info.
TEST_F(ImageListSelectionTest, APressPostsTheFilmAfterTheEventOnEveryPress) {
    Add(0, "/v/a.mkv", "A", {}, "2001", "info-a");
    Add(0, "/v/b.mkv", "B", {}, "2002", "info-b");
    Show();
    QSignalSpy shown(&wall, &ImageList::filmSelected);  // kShowFilm
    QSignalSpy selected(&wall, &ImageList::itemSelected);

    QTest::mousePress(Viewport(), Qt::LeftButton, {}, PointIn(0, 1));
    EXPECT_EQ(selected.count(), 1);  // the selection event runs at once
    EXPECT_EQ(shown.count(), 0);     // the film follows once the press has been handled
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, PointIn(0, 1));
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString(), "/v/b.mkv");
    EXPECT_EQ(shown.at(0).at(1).toString(), "info-b");
    EXPECT_EQ(wall.CurrentItem(), (std::pair{0, 1}));

    // Pressing the selected item again, with the right button, shows it again.
    QTest::mousePress(Viewport(), Qt::RightButton, {}, PointIn(0, 1));
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, PointIn(0, 1));
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 2; }));
    EXPECT_EQ(shown.at(1).at(0).toString(), "/v/b.mkv");
}

// Record-less items, negative indexes and indexes past the end post nothing, even after the event
// loop has run.
TEST_F(ImageListSelectionTest, TheSelectionEventNeedsAnItemWithARecord) {
    Add(0, "/v/a.mkv");
    wall.AddItem(0);  // no record yet
    QSignalSpy shown(&wall, &ImageList::filmSelected);
    wall.SelectItem(0, 1);
    wall.SelectItem(0, -1);
    wall.SelectItem(-1, 0);
    wall.SelectItem(0, 9);
    QApplication::processEvents();
    EXPECT_EQ(shown.count(), 0);
    wall.SelectItem(0, 0);
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString(), "/v/a.mkv");
}

// The group is emptied before the posted message is handled, yet the signal still carries the
// texts, so the message must hold its own copies of the path and info.
TEST_F(ImageListSelectionTest, ThePostedTextsSurviveTheItem) {
    Add(0, "/v/a.mkv", "A", {}, "2001", "info-a");
    QSignalSpy shown(&wall, &ImageList::filmSelected);
    wall.SelectItem(0, 0);
    wall.DeleteAllItems(0);  // before the posted message is handled
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString(), "/v/a.mkv");
    EXPECT_EQ(shown.at(0).at(1).toString(), "info-a");
}

// The first click lands in the 12-pixel gap right of the item, and the second below the only row.
// Neither selects anything or sets a current item.
TEST_F(ImageListSelectionTest, APressBesideTheItemsSelectsNothing) {
    Add(0, "/v/a.mkv");
    Show();
    QSignalSpy selected(&wall, &ImageList::itemSelected);
    const QRect item = View().ItemRect(0, 0);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, item.topRight() + QPoint(5, 10));  // gap
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(item.left() + 10, 600));
    EXPECT_EQ(selected.count(), 0);
    EXPECT_FALSE(wall.CurrentItem().has_value());
}

using ImageListHoverTest = WallFixture;

// Hovering grows one poster and the next hover shrinks the previous one. Both states compare the
// frame and play button against the rest and hover sizes.
TEST_F(ImageListHoverTest, ThePosterUnderTheMouseGrowsAndShrinksBack) {
    for (int i = 0; i < 3; ++i) Add(0, "/v/" + std::to_string(i));
    Show();
    EXPECT_TRUE(AtRest(0, 0));
    Hover(0, 0);
    EXPECT_TRUE(WaitUntil([&] { return Enlarged(0, 0); }));
    Hover(0, 1);
    EXPECT_TRUE(WaitUntil([&] { return Enlarged(0, 1) && AtRest(0, 0); }));
    // Leaving the wall shrinks the last one too.
    QTest::mouseMove(edit);
    // A Leave is also delivered straight to the viewport, so the shrink does not hinge on the move
    // to the line edit producing one.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Viewport(), &leave);
    EXPECT_TRUE(WaitUntil([&] { return AtRest(0, 1); }));
    // Items back at rest are not kept.
    EXPECT_TRUE(WaitUntil([&] { return View().Hover().TrackedCount() == 0; }));
}

// Clicking item 0 makes it current, and it keeps its enlarged size while another is hovered.
TEST_F(ImageListHoverTest, TheCurrentItemStaysEnlargedUntilAnotherIsPressed) {
    for (int i = 0; i < 3; ++i) Add(0, "/v/" + std::to_string(i));
    Show();
    Hover(0, 0);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    Hover(0, 1);
    // The move that grew the other item would have started this one's shrink: by the time
    // the other has grown, a shrink would show.
    EXPECT_TRUE(WaitUntil([&] { return Enlarged(0, 1); }));
    EXPECT_TRUE(Enlarged(0, 0));
    // Clicking item 2 makes it current, and items 0 and 1 return to rest.
    Hover(0, 2);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 2));
    EXPECT_TRUE(WaitUntil([&] { return AtRest(0, 0) && AtRest(0, 1) && Enlarged(0, 2); }));
}

// The rest width is 160 and the hover width 180. The wait catches the growth between 165 and 180,
// and the size read right after moving away must still lie strictly between 160 and 180, not jump
// to either end.
TEST_F(ImageListHoverTest, AHoverChangeStartsFromTheCurrentSize) {
    Add(0, "/v/a");
    Add(0, "/v/b");
    Show();
    Hover(0, 0);
    // Leave half way: the shrink starts where the growth stood, never jumping to the end.
    ASSERT_TRUE(WaitUntil([&] {
        const QSize size = View().PosterFrameSizeOf(0, 0);
        return size.width() > 165 && size.width() < 180;
    }));
    Hover(0, 1);
    const QSize start = View().PosterFrameSizeOf(0, 0);
    EXPECT_GT(start.width(), 160);
    EXPECT_LT(start.width(), 180);
    EXPECT_TRUE(WaitUntil([&] { return AtRest(0, 0); }));
}

using ImageListPlayTest = WallFixture;

// The hover comes first because at rest the play button has no size and can never be hit. The
// point (5, 5) keeps the mouse off the button.
TEST_F(ImageListPlayTest, ALeftPressOnThePlayButtonEdgesIncludedPlays) {
    Add(0, "/v/a b.mkv");
    Show();
    Hover(0, 0, {5, 5});
    ASSERT_TRUE(WaitUntil([&] { return Enlarged(0, 0); }));
    const QRect button = View().PlayButtonRectOf(0, 0);
    const QPoint origin = View().ItemRect(0, 0).topLeft();
    struct Case {
        QPoint point;
        bool plays;
    };
    // Both edges count, as with PlayButtonHit: the top left and the point (width, height) past it
    // play, while one pixel beyond the left, right or bottom edge does not.
    const Case cases[] = {
        {button.topLeft(), true},
        {button.topLeft() + QPoint(button.width(), button.height()), true},
        {button.topLeft() + QPoint(button.width(), 0), true},
        {button.topLeft() + QPoint(-1, 0), false},
        {button.topLeft() + QPoint(button.width() + 1, button.height()), false},
        {button.topLeft() + QPoint(0, button.height() + 1), false},
        {QPoint(15, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        // The spies are made anew for each case, so their counts hold only that case's click.
        QSignalSpy played(&wall, &ImageList::playRequested);
        QSignalSpy selected(&wall, &ImageList::itemSelected);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, origin + c.point);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, origin + c.point);
        // Every press selects the item, whether or not it plays.
        EXPECT_EQ(selected.count(), 1);  // always selects
        ASSERT_EQ(played.count(), c.plays ? 1 : 0);
        if (c.plays) {
            // The path is handed over as it stands, space included.
            EXPECT_EQ(played.at(0).at(0).toString(), "/v/a b.mkv");
        }
    }
}

// Only a plain left press plays. The right button, Ctrl and Shift at the button's centre all do
// nothing.
TEST_F(ImageListPlayTest, OtherButtonsOrModifiersDoNotPlay) {
    Add(0, "/v/a.mkv");
    Show();
    Hover(0, 0, {5, 5});
    ASSERT_TRUE(WaitUntil([&] { return Enlarged(0, 0); }));
    const QPoint centre = View().ItemRect(0, 0).topLeft() + View().PlayButtonRectOf(0, 0).center();
    QSignalSpy played(&wall, &ImageList::playRequested);
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, centre);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ShiftModifier, centre);
    EXPECT_EQ(played.count(), 0);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(played.count(), 1);
    // The second press of a double click arrives as a double click: it plays no second time.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(centre),
                      QPointF(Viewport()->mapToGlobal(centre)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &twice);
    EXPECT_EQ(played.count(), 1);
}

using ImageListMenuTest = WallFixture;

// The builder is called with the group and index of the pressed item. The actions it adds run
// their own slots.
TEST_F(ImageListMenuTest, ARightPressBuildsTheMenuForThePressedItem) {
    Add(0, "/v/a.mkv");
    Add(0, "/v/b.mkv");
    Show();
    std::vector<std::pair<int, int>> builtFor;
    std::vector<std::string> chosen;
    wall.SetContextMenuBuilder([&](QMenu& menu, int group, int index) {
        builtFor.emplace_back(group, index);
        for (const char* text : {"播放", "删除"}) {
            QObject::connect(menu.addAction(QString::fromUtf8(text)), &QAction::triggered,
                             [&chosen, text] { chosen.push_back(text); });
        }
    });

    QSignalSpy shown(&wall, &ImageList::filmSelected);
    QTest::mousePress(Viewport(), Qt::RightButton, {}, PointIn(0, 1));
    // The menu opens as a popup during the press, so it is found through the active popup widget.
    ASSERT_TRUE(WaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_EQ(builtFor, (std::vector<std::pair<int, int>>{{0, 1}}));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), "删除");
    menu->actions().at(1)->trigger();
    menu->close();
    // The release comes only after the menu has been closed.
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, PointIn(0, 1));
    EXPECT_EQ(chosen, std::vector<std::string>{"删除"});
    // The right press also selected item 1, so its film is posted.
    EXPECT_TRUE(WaitUntil([&] { return shown.count() == 1; }));  // the press selected it
    EXPECT_EQ(wall.CurrentItem(), (std::pair{0, 1}));

    // Built anew at every opening.
    QTest::mousePress(Viewport(), Qt::RightButton, {}, PointIn(0, 0));
    ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QApplication::activePopupWidget()->close();
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, PointIn(0, 0));
    EXPECT_EQ(builtFor.size(), 2u);
}

// A builder that adds no action leaves no popup open after the click.
TEST_F(ImageListMenuTest, AnEmptyMenuIsNotShown) {
    Add(0, "/v/a.mkv");
    Show();
    wall.SetContextMenuBuilder([](QMenu&, int, int) {});
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, PointIn(0, 0));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

using ImageListScrollTest = WallFixture;

// One wheel notch down (-120) over the wall moves the focus from the line edit to the sink, and
// the view scrolls all the same.
TEST_F(ImageListScrollTest, TheWheelHandsTheFocusToTheSinkAndStillScrolls) {
    for (int i = 0; i < 60; ++i) Add(0, "/v/" + std::to_string(i));
    Show();
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    QScrollBar* bar = View().verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    const QPoint at = PointIn(0, 0);
    QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_TRUE(WaitUntil([&] { return sink->hasFocus(); }));
    EXPECT_GT(bar->value(), 0);
}

// Keys pressed in the line edit scroll the wall one single step each. Down then Up returns to one
// step, and Left leaves the vertical bar alone.
TEST_F(ImageListScrollTest, ArrowKeysScrollWhereverTheFocusIsInTheWindow) {
    for (int i = 0; i < 60; ++i) Add(0, "/v/" + std::to_string(i));
    Show();
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    QScrollBar* bar = View().verticalScrollBar();
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() > 0; }));
    QTest::keyClick(edit, Qt::Key_Down);
    // Exactly one step per key, even though the event passes through several parent widgets.
    EXPECT_EQ(bar->value(), bar->singleStep());  // one step, not one per parent widget
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(bar->value(), bar->singleStep());

    // Keys of another window do not move this wall.
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyClick(otherEdit, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->singleStep());
}

// What the painting shows, read from the pixels of the window (black behind the wall).
class ImageListPaintTest : public WallFixture {
  protected:
    // The synchronous repaint makes the grab show the current settings. The conversion gives every
    // grab the same pixel format before pixels are read.
    QImage Grab() {
        View().viewport()->repaint();
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QPoint ToWindow(QPoint viewportPoint) { return Viewport()->mapTo(&window, viewportPoint); }
    // The loose bounds allow for JPEG error in a solid red thumbnail.
    static bool IsRed(QRgb pixel) {
        return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
    }
    // The columns with bright (text) pixels in the band [top, bottom) of the window image.
    static std::pair<int, int> BrightExtent(const QImage& image, int left, int right, int top,
                                            int bottom) {
        // Each column stops at its first bright pixel, so first and last are the outermost columns
        // with text. Both stay -1 when nothing in the band is brighter than 60 grey.
        int first = -1, last = -1;
        for (int x = left; x < right; ++x) {
            for (int y = top; y < bottom; ++y) {
                if (qGray(image.pixel(x, y)) > 60) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }
    test::TempDir thumbs;
};

// The corner radius is read at each repaint, so changing the settings and grabbing is enough with
// no refresh. The pixel at (1, 1) inside the frame is red only for square corners, while the
// middle is red in every case.
TEST_F(ImageListPaintTest, TheCornerRadiusIsReadAtEveryRepaint) {
    const std::string red = test::WriteThumbnail(thumbs.path() / "red.jpg", Qt::red);
    Add(0, "/v/a.mkv", "A", red);
    Show();
    ASSERT_TRUE(WaitUntil([&] { return View().Cache().DecodedCount() == 1; }));
    const QRect frame =
        PosterFrameRect(kPosterRestSize).translated(View().ItemRect(0, 0).topLeft());
    const QPoint corner = ToWindow(frame.topLeft() + QPoint(1, 1));
    const QPoint middle = ToWindow(frame.center());
    struct Case {
        const char* radius;
        bool square;
    };
    // "0", and the unreadable "abc" and "-4", give square corners. "20" and "8" round the corner
    // so the black background shows there.
    for (const Case& c : {Case{"0", true}, Case{"20", false}, Case{"abc", true}, Case{"-4", true},
                          Case{"8", false}}) {
        SCOPED_TRACE(c.radius);
        ChangeSettings([&](Settings& s) { s.cornerRadius = c.radius; });
        const QImage image = Grab();
        EXPECT_TRUE(IsRed(image.pixel(middle)));
        EXPECT_EQ(IsRed(image.pixel(corner)), c.square);
    }
}

// The result is the blank margin left and right of "Ab" inside the 160-wide title line.
TEST_F(ImageListPaintTest, TheTitleFollowsTheAlignmentSetting) {
    Add(0, "/v/a.mkv", "Ab");
    Show();
    const QRect frame =
        PosterFrameRect(kPosterRestSize).translated(View().ItemRect(0, 0).topLeft());
    const QRect title = TitleRect(frame);
    const QPoint topLeft = ToWindow(title.topLeft());
    auto extent = [&](const char* align) {
        ChangeSettings([&](Settings& s) { s.titleAlign = align; });
        const QImage image = Grab();
        auto [first, last] = BrightExtent(image, topLeft.x(), topLeft.x() + title.width(),
                                          topLeft.y(), topLeft.y() + title.height());
        EXPECT_GE(first, 0) << align;
        // The first value is the gap from the line's left edge to the first bright column, the
        // second from the last bright column to the right edge.
        return std::pair{first - topLeft.x(), topLeft.x() + title.width() - 1 - last};
    };
    auto [leftL, leftR] = extent("左");
    auto [rightL, rightR] = extent("右");
    auto [midL, midR] = extent("中");
    auto [otherL, otherR] = extent("靠左");
    // Left alignment leaves almost no left margin, and the short title leaves more than 100 pixels
    // on the right. Right alignment mirrors that, and centring keeps both margins within 3 pixels
    // of each other.
    EXPECT_LE(leftL, 2);
    EXPECT_GT(leftR, 100);
    EXPECT_LE(rightR, 2);
    EXPECT_GT(rightL, 100);
    EXPECT_LE(std::abs(midL - midR), 3);
    // An unknown value leaves the painter's own (left) alignment.
    EXPECT_EQ(otherL, leftL);
}

// Film A has a date and B has none. Turning dates off hides A's subtitle, while B still shows the
// no-date text.
TEST_F(ImageListPaintTest, TheSubtitleFollowsTheModeButAMissingDateAlwaysShows) {
    Add(0, "/v/a.mkv", "A", {}, "2020-01-02");
    Add(0, "/v/b.mkv", "B", {}, "");
    Show();
    auto subtitleShown = [&](int index) {
        const QRect frame =
            PosterFrameRect(kPosterRestSize).translated(View().ItemRect(0, index).topLeft());
        const QRect line = SubtitleRect(frame);
        const QPoint at = ToWindow(line.topLeft());
        const QImage image = Grab();
        // The subtitle is dim (alpha 80 over black): look for any non-black pixel.
        for (int x = at.x(); x < at.x() + line.width(); ++x) {
            for (int y = at.y(); y < at.y() + line.height(); ++y) {
                // The threshold of 15 grey catches the dim subtitle, which a text threshold of 60
                // would miss.
                if (qGray(image.pixel(x, y)) > 15) return true;
            }
        }
        return false;
    };
    ChangeSettings([](Settings& s) { s.dateStyle = "年月日"; });
    EXPECT_TRUE(subtitleShown(0));
    EXPECT_TRUE(subtitleShown(1));
    ChangeSettings([](Settings& s) { s.dateStyle = "不显示"; });
    EXPECT_FALSE(subtitleShown(0));
    EXPECT_TRUE(subtitleShown(1));  // "暂无数据"
}

using ImageListRenameTest = WallFixture;

// Typed text that no key of the test keyboard has (Chinese, as an input method sends it).
void Type(QWidget* widget, const QString& text) {
    // The key code is 0 and only the text is set, so the line edit inserts the text as if it came
    // from an input method.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Groups 0 and 1 both hold "/v/a.mkv", so a rename that touched the path rather than the item
// would change both.
TEST_F(ImageListRenameTest, EnterCommitsTheNewTitle) {
    Add(0, "/v/a.mkv", "旧名");
    Add(1, "/v/a.mkv", "旧名");
    Show();
    EXPECT_FALSE(wall.Rename());  // no current item yet
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    ASSERT_TRUE(wall.Rename());
    EXPECT_TRUE(wall.IsRenaming());
    // The box is found by its object name among the viewport's children.
    auto* box = View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
    EXPECT_EQ(box->text(), "旧名");
    // The old title is preselected, so typed text replaces it.
    EXPECT_EQ(box->selectedText(), "旧名");
    // The box covers the enlarged poster's title line: RenameBoxRect(180) is (0, 272, 180, 18),
    // moved to the item's origin.
    EXPECT_EQ(box->geometry(), RenameBoxRect(180).translated(View().ItemRect(0, 0).topLeft()));

    QSignalSpy renamed(&wall, &ImageList::titleRenamed);
    Type(box, QStringLiteral("新名"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), "/v/a.mkv");
    EXPECT_EQ(renamed.at(0).at(1).toString(), "新名");
    // Committing hands the focus back to the sink.
    EXPECT_TRUE(sink->hasFocus());
    EXPECT_FALSE(wall.IsRenaming());
    EXPECT_EQ(wall.ItemData(0, 0)->title, "新名");
    EXPECT_EQ(wall.ItemData(1, 0)->title, "旧名");  // the twin keeps its title
    // The box is removed after the commit rather than at once, hence the wait.
    EXPECT_TRUE(WaitUntil([&] {
        return View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box")) == nullptr;
    }));
}

TEST_F(ImageListRenameTest, AnEmptyTextCancels) {
    Add(0, "/v/a.mkv", "旧名");
    Show();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    ASSERT_TRUE(wall.Rename());
    auto* box = View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
    QSignalSpy renamed(&wall, &ImageList::titleRenamed);
    // Backspace clears the whole preselected title, and an empty text ends the rename without
    // emitting titleRenamed.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_FALSE(wall.IsRenaming());
    EXPECT_EQ(wall.ItemData(0, 0)->title, "旧名");
}

TEST_F(ImageListRenameTest, EscCancelsWhateverWasTyped) {
    Add(0, "/v/a.mkv", "旧名");
    Show();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    ASSERT_TRUE(wall.Rename());
    auto* box = View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
    QSignalSpy renamed(&wall, &ImageList::titleRenamed);
    Type(box, QStringLiteral("新名"));
    // Esc ends the rename with nothing stored and returns the keyboard to the sink.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(wall.IsRenaming());
    EXPECT_TRUE(sink->hasFocus()) << "the keyboard goes back to the window";
    // The event loop runs so that the box's removal cannot store the typed text after all.
    QApplication::processEvents();
    EXPECT_EQ(renamed.count(), 0) << "nothing is stored, also not when the box goes";
    EXPECT_EQ(wall.ItemData(0, 0)->title, "旧名");
}

TEST_F(ImageListRenameTest, ARefillEndsAnOpenRename) {
    Add(0, "/v/a.mkv", "旧名");
    Show();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    ASSERT_TRUE(wall.Rename());
    // Emptying the group ends an open rename, and a rename on the refilled group starts normally.
    wall.DeleteAllItems(0);
    EXPECT_FALSE(wall.IsRenaming());
    Add(0, "/v/b.mkv", "别名");
    QApplication::processEvents();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    EXPECT_TRUE(wall.Rename());
}

TEST_F(ImageListRenameTest, TheWheelCommitsAnOpenRename) {
    for (int i = 0; i < 40; ++i) Add(0, "/v/" + std::to_string(i), "旧名");
    Show();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    ASSERT_TRUE(wall.Rename());
    auto* box = View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box"));
    ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
    Type(box, QStringLiteral("滚动"));
    QSignalSpy renamed(&wall, &ImageList::titleRenamed);
    const QPoint at = PointIn(0, 1);
    // The wheel commits the typed title before scrolling, so titleRenamed fires within the send
    // itself.
    QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(wall.ItemData(0, 0)->title, "滚动");
}

// Without a window manager the window is never made active, so no focus change reaches the
// rename box: Enter and Esc must end the rename by themselves.
struct RenameEnd {
    const char* name;
    Qt::Key key;
    bool stored;
};

// One test per ending key, named by the name field: Return and Enter store the new title, Escape
// does not.
class ImageListRenameInactiveTest : public WallFixture,
                                    public testing::WithParamInterface<RenameEnd> {};

TEST_P(ImageListRenameInactiveTest, TheKeyEndsTheRenameInAWindowThatIsNotActive) {
    Add(0, "/v/a.mkv", "旧名");
    Show();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, PointIn(0, 0));
    // Making another window active keeps the wall's window inactive, so only the key itself can
    // end the rename.
    QWidget elsewhere;  // another window takes the activation
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    ASSERT_FALSE(window.isActiveWindow());
    ASSERT_TRUE(wall.Rename());
    auto* box = View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box"));
    ASSERT_NE(box, nullptr);
    QSignalSpy renamed(&wall, &ImageList::titleRenamed);
    Type(box, QStringLiteral("新名"));
    QTest::keyClick(box, GetParam().key);
    EXPECT_FALSE(wall.IsRenaming());
    EXPECT_EQ(renamed.count(), GetParam().stored ? 1 : 0);
    EXPECT_EQ(wall.ItemData(0, 0)->title, GetParam().stored ? "新名" : "旧名");
    EXPECT_TRUE(WaitUntil([&] {
        return View().viewport()->findChild<QLineEdit*>(QStringLiteral("rename-box")) == nullptr;
    })) << "the box is gone, so the next Enter plays instead of typing into it";
    // The window's focus widget is the sink again even though the window is not active.
    EXPECT_EQ(window.focusWidget(), sink) << "the window's keyboard belongs to the wall again";
}

INSTANTIATE_TEST_SUITE_P(Keys, ImageListRenameInactiveTest,
                         testing::Values(RenameEnd{"Return", Qt::Key_Return, true},
                                         RenameEnd{"Enter", Qt::Key_Enter, true},
                                         RenameEnd{"Escape", Qt::Key_Escape, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// SetBarText takes both std::string and QString. The label is plain text, so markup shows as
// typed, and each call emits barTextChanged once.
TEST_F(ImageListGroupsTest, TheBarTextIsPlainText) {
    QSignalSpy changed(&wall, &ImageList::barTextChanged);
    wall.SetBarText(std::string("共3个结果,耗时0.016秒。"));
    EXPECT_EQ(wall.BarText()->text(), "共3个结果,耗时0.016秒。");
    wall.SetBarText(QStringLiteral("<b>a</b>"));
    EXPECT_EQ(wall.BarText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace cineshelf
