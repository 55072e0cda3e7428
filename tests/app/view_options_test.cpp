/*
 * Checks the view options popup: where ViewOptionsGeometry places it for a window and button, how
 * its check boxes start and are remembered, what each switch turns off in the detail panel, and
 * its settings button. The options live in CurrentViewOptions for the whole process, so
 * ViewOptionsTest resets them before and after each test. Open shows the popup from the window's
 * view options button and counts how often it asks to open settings.
 */
#include "app/view_options_popup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "app/main_window_fixture.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {
namespace {

struct GeometryCase {
    QRect window;
    QRect button;
    QRect expected;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << "window at " << c.window.x() << "," << c.window.y() << " " << c.window.width() << "x"
         << c.window.height();
}

class ViewOptionsGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(ViewOptionsGeometryTest, OpensUnderTheButtonNeverLeftOfTheScreen) {
    // In the table, each expected x is the window x plus the button x less 48, floored at 0, and
    // each y is the window y plus 32. For example, 100+900-48 gives 952, and -300+200-48 floors to
    // 0. The size is 130 by 165 in every row.
    EXPECT_EQ(ViewOptionsGeometry(GetParam().window, GetParam().button), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewOptionsGeometryTest,
    testing::Values(GeometryCase{{100, 50, 1280, 800}, {900, 7, 30, 30}, {952, 82, 130, 165}},
                    GeometryCase{{0, 0, 1280, 800}, {48, 7, 30, 30}, {0, 32, 130, 165}},
                    // Only the left edge is kept on the screen.
                    GeometryCase{{-300, 10, 1280, 800}, {200, 7, 30, 30}, {0, 42, 130, 165}},
                    GeometryCase{
                        {2000, 1500, 1280, 800}, {1250, 7, 30, 30}, {3202, 1532, 130, 165}}));

class ViewOptionsTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Reset so a choice left by an earlier test does not carry over into this one.
        CurrentViewOptions() = {};  // they live for the process
        window.InitMainWindow();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { CurrentViewOptions() = {}; }

    ViewOptionsPopup* Open() {
        return OpenViewOptions(window, Button(main_id::kViewOptionsButton),
                               [this] { settingsOpened++; });
    }
    static QCheckBox* Box(QWidget* popup, int id) { return FindElementAs<QCheckBox>(popup, id); }

    int settingsOpened = 0;
};

TEST_F(ViewOptionsTest, StartsAllOnAndRemembersTheChoicesAcrossOpenings) {
    QPointer<ViewOptionsPopup> popup = Open();
    EXPECT_EQ(popup->size(), QSize(130, 165));
    // Ids 1 to 5 are the popup's check boxes, and all of them start checked.
    for (int id = 1; id <= 5; ++id) {
        ASSERT_NE(Box(popup, id), nullptr) << id;
        EXPECT_TRUE(Box(popup, id)->isChecked()) << id;
    }
    Box(popup, view_option_id::kPlot)->click();
    popup->close();
    QApplication::processEvents();
    // Closing deletes the popup; the QPointer turns null once processEvents runs the deferred
    // delete.
    EXPECT_TRUE(popup.isNull()) << "a closed popup is gone";

    ViewOptionsPopup* again = Open();
    // A new popup shows the choice made in the last one.
    EXPECT_FALSE(Box(again, view_option_id::kPlot)->isChecked());
    EXPECT_TRUE(Box(again, view_option_id::kActorLabels)->isChecked());
    again->close();
}

TEST_F(ViewOptionsTest, EachSwitchChangesItsPartOfTheDetailPanel) {
    ViewOptionsPopup* popup = Open();
    QWidget* panel = FindElement(&window, panel_id::kContainer);
    QWidget* title = FindElement(&window, panel_id::kTitle);

    // Each box is clicked off, and some are clicked on again, with the matching panel part checked
    // after each click.
    Box(popup, view_option_id::kDetailPanel)->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(window.DetailPanel().IsPanelShown());
    Box(popup, view_option_id::kDetailPanel)->click();
    EXPECT_TRUE(panel->isVisible());

    Box(popup, view_option_id::kActorLabels)->click();
    EXPECT_FALSE(FindElement(&window, panel_id::kActors)->isVisible());
    Box(popup, view_option_id::kPlot)->click();
    EXPECT_FALSE(FindElement(&window, panel_id::kPlot)->isVisible());

    Box(popup, view_option_id::kPosterPainting)->click();
    EXPECT_FALSE(window.DetailPanel().IsPosterShown());
    // Without the poster, the title's top margin drops from 200 to 60.
    EXPECT_EQ(title->contentsMargins(), QMargins(6, 60, 0, 0));
    Box(popup, view_option_id::kPosterPainting)->click();
    EXPECT_TRUE(window.DetailPanel().IsPosterShown());
    EXPECT_EQ(title->contentsMargins(), QMargins(6, 200, 0, 0));

    Box(popup, view_option_id::kFanArt)->click();
    // Fan art is switched off both in the stored options and in the panel.
    EXPECT_FALSE(CurrentViewOptions().fanArt);
    EXPECT_FALSE(window.DetailPanel().FanArt().IsFanArtShown());
    popup->close();
}

TEST_F(ViewOptionsTest, ASwitchedOffPartStaysOffForTheNextFilm) {
    const std::string film = Film("alien", "Alien");
    ViewOptionsPopup* popup = Open();
    Box(popup, view_option_id::kActorLabels)->click();
    popup->close();
    // A film shown after the change keeps the actors hidden.
    window.ShowFilm(QString::fromStdString(film), {});
    EXPECT_FALSE(FindElement(&window, panel_id::kActors)->isVisible());
}

TEST_F(ViewOptionsTest, TheSettingsButtonClosesThePopupAndOpensPageTwo) {
    QPointer<ViewOptionsPopup> popup = Open();
    // The settings button closes and deletes the popup and calls the callback exactly once.
    FindElementAs<QPushButton>(popup, view_option_id::kSettingsButton)->click();
    QApplication::processEvents();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(settingsOpened, 1);
}

}  // namespace
}  // namespace cineshelf
