// The main window on small screens: its first size fits the screen's free area, and at the
// minimum size (or a small logical screen, as at scale 2) the detail panel keeps its title,
// date line and actors whole and shows the fan-art whole or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "app/main_window_fixture.h"
#include "views/nfo_box_layout.h"

namespace cineshelf {
namespace {

TEST(PlaceMainWindow, TheFirstSizeFitsTheScreensFreeArea) {
    struct Case {
        const char* name;
        QRect available;
        QRect geometry;
        QSize minimum;
    };
    const Case cases[] = {
        {"a large screen: the preferred size, centred", QRect(0, 0, 1920, 1040),
         QRect(320, 120, 1280, 800), QSize(844, 640)},
        {"a screen beside another, under a top panel", QRect(1920, 32, 1600, 868),
         QRect(2080, 66, 1280, 800), QSize(844, 640)},
        {"1600 x 1000 at scale 2", QRect(0, 0, 800, 500), QRect(0, 0, 800, 500), QSize(800, 500)},
        {"a short laptop screen", QRect(0, 0, 1366, 728), QRect(43, 0, 1280, 728), QSize(844, 640)},
        {"no screen known", QRect(), QRect(0, 0, 1280, 800), QSize(844, 640)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlacement placement = PlaceMainWindow(c.available);
        EXPECT_EQ(placement.geometry, c.geometry);
        EXPECT_EQ(placement.minimum, c.minimum);
        if (c.available.isValid()) {
            EXPECT_TRUE(c.available.contains(placement.geometry));
        }
    }
}

class WindowSizeTest : public test::MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        film = library / "heat.mkv";
        test::WriteFile(film, "");
        test::WriteFile(library / "heat.nfo",
                        "<movie><title>A Rather Long Film Title For The Panel</title>"
                        "<premiered>1995-12-15</premiered><runtime>170</runtime>"
                        "<genre>剧情</genre><genre>犯罪</genre>"
                        "<actor><name>Al Pacino</name></actor><actor><name>Robert De Niro</name>"
                        "</actor><plot>Plot line. Plot line. Plot line. Plot line.</plot></movie>");
        QImage fanArt(1920, 1080, QImage::Format_RGB32);
        fanArt.fill(Qt::darkRed);
        ASSERT_TRUE(fanArt.save(QString::fromStdString((library / "heat-fanart.jpg").string())));
        Store({{"A Rather Long Film Title For The Panel", film.string()}});
        window.InitMainWindow();
    }

    QWidget* Element(int id) { return FindElement(&window, id); }

    // Whether the element is shown and lies whole inside the detail panel, at its full height.
    void ExpectWhole(int id) {
        QWidget* element = Element(id);
        SCOPED_TRACE(id);
        ASSERT_TRUE(element->isVisible());
        QWidget* panel = Element(panel_id::kContainer);
        const QRect inPanel(element->mapTo(panel, QPoint(0, 0)), element->size());
        EXPECT_TRUE(panel->rect().contains(inPanel)) << "inside the panel";
        if (element->hasHeightForWidth()) {
            EXPECT_GE(element->height(), element->heightForWidth(element->width())) << "not cut";
        } else {
            EXPECT_GE(element->height(), element->minimumSizeHint().height()) << "not cut";
        }
    }

    void ShowAt(const QRect& available) {
        window.FitToScreen(available);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.ShowFilm(film.string());
        QApplication::processEvents();
    }

    std::filesystem::path film;
};

TEST_F(WindowSizeTest, AtTheMinimumSizeThePanelKeepsItsTexts) {
    ShowAt(QRect(0, 0, 1920, 1040));
    window.resize(window.minimumSize());
    QApplication::processEvents();
    ASSERT_EQ(window.size(), QSize(844, 640));
    for (int id : {panel_id::kTitle, panel_id::kDateLine, panel_id::kTechLine, panel_id::kGenreLine,
                   panel_id::kActors}) {
        ExpectWhole(id);
    }
    QWidget* fanArt = Element(panel_id::kFanArt);
    if (fanArt->isVisible()) ExpectWhole(panel_id::kFanArt);  // whole or not at all

    // Given room again, the fan-art comes back.
    window.resize(1280, 900);
    QApplication::processEvents();
    ExpectWhole(panel_id::kFanArt);
}

TEST_F(WindowSizeTest, OnTheScreenOfScaleTwoTheWindowFitsAndThePanelKeepsItsTexts) {
    // 1600 x 1000 pixels at QT_SCALE_FACTOR=2 is a screen of 800 x 500 for the window.
    ShowAt(QRect(0, 0, 800, 500));
    EXPECT_EQ(window.geometry(), QRect(0, 0, 800, 500));
    const QRect close(FindElement(&window, main_id::kCloseButton)->mapTo(&window, QPoint(0, 0)),
                      FindElement(&window, main_id::kCloseButton)->size());
    EXPECT_TRUE(window.rect().contains(close)) << "the close button can be reached";
    for (int id : {panel_id::kTitle, panel_id::kDateLine, panel_id::kActors}) ExpectWhole(id);
    QWidget* fanArt = Element(panel_id::kFanArt);
    EXPECT_FALSE(fanArt->isVisible()) << "no room for the fan-art: it is not shown cut";
}

}  // namespace
}  // namespace cineshelf
