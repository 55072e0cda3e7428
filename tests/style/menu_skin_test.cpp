/*
 * Checks the skin that ApplyMenuSkin gives a QMenu by popping the menu up and grabbing it into an
 * ARGB32 image. The fixture skins the menu before adding a plain entry, an entry with a solid red
 * 16 x 16 icon, a separator and a third entry. Each test reads positions from actionGeometry and
 * colours from the grab. OverBody and Near turn the theme's translucent colours into what should
 * appear over the opaque body, so lit entries and text can be compared pixel by pixel.
 */
#include "style/menu_skin.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPixmap>

#include "style/theme.h"
#include "style_environment.h"

namespace cineshelf {
namespace {

// A colour over the body, as the screen shows it.
QRgb OverBody(const QColor& color) {
    // A rounded alpha blend, (top * a + body * (255 - a) + 127) / 255. For example, top 255, body
    // 40 and alpha 128 give (32640 + 5080 + 127) / 255 = 148.
    const auto mix = [&](int top, int body) {
        return (top * color.alpha() + body * (255 - color.alpha()) + 127) / 255;
    };
    const QColor body = theme::kMenuBody;
    return qRgba(mix(color.red(), body.red()), mix(color.green(), body.green()),
                 mix(color.blue(), body.blue()), 255);
}

// Every channel, alpha included, must be within the tolerance; the default of 2 absorbs blend
// rounding.
bool Near(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

class MenuSkinTest : public testing::Test {
  protected:
    void SetUp() override {
        // The entries are added after skinning, so the skin has to cover entries added later.
        ApplyMenuSkin(&menu);
        QPixmap red(16, 16);
        red.fill(Qt::red);
        play = menu.addAction(QStringLiteral("目录"));
        // play and folder share the same text, so any shift in text position between them comes
        // from the icon alone.
        folder = menu.addAction(QIcon(red), QStringLiteral("目录"));
        menu.addSeparator();
        remove = menu.addAction(QStringLiteral("删除"));
    }
    // Hiding after each test means the next popup starts from a hidden menu.
    void TearDown() override { menu.hide(); }

    QImage Shown(QAction* active = nullptr) {
        // popup places the menu, then setActiveAction lights one entry (none for nullptr) before
        // the grab paints it.
        menu.popup(QPoint(200, 150));
        menu.setActiveAction(active);
        // ARGB32 makes pixel() return unpremultiplied values that compare directly with qRgba and
        // the theme colours.
        return menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QMenu menu;
    QAction* play = nullptr;
    QAction* folder = nullptr;
    QAction* remove = nullptr;
};

TEST_F(MenuSkinTest, FrameAndBodyAroundTheEntries) {
    const QImage image = Shown();
    const int w = image.width();
    const int h = image.height();
    EXPECT_TRUE(HasMenuSkin(&menu));
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));

    // Entries start inside the 22 / 28 pixel frame.
    EXPECT_EQ(menu.actionGeometry(play).topLeft(),
              QPoint(kMenuFrameLeftRight, kMenuFrameTopBottom));
    EXPECT_EQ(menu.actionGeometry(play).height(), kMenuEntryHeight);
    // The right frame must equal the left frame, measured from the last column w - 1.
    EXPECT_EQ(w - 1 - menu.actionGeometry(play).right(), kMenuFrameLeftRight);

    // The body fills the window 24 pixels in from every edge.
    for (const QPoint at : {QPoint(kMenuBodyInset, kMenuBodyInset), QPoint(w / 2, 25),
                            QPoint(w - 1 - kMenuBodyInset, h - 1 - kMenuBodyInset),
                            QPoint(w - 30, menu.actionGeometry(play).center().y())}) {
        EXPECT_EQ(image.pixel(at), theme::kMenuBody.rgba()) << at.x() << "," << at.y();
    }
    // Around it a soft dark shadow that fades to nothing at the window's corners.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // A point 8 pixels outside the body is partly shadowed (alpha between 10 and 160), and column
    // 4, further out, is fainter still.
    const QRgb shadow = image.pixel(kMenuBodyInset - 8, h / 2);
    EXPECT_GT(qAlpha(shadow), 10);
    EXPECT_LT(qAlpha(shadow), 160);
    EXPECT_LT(qAlpha(image.pixel(4, h / 2)), qAlpha(shadow));
}

TEST_F(MenuSkinTest, ShownWithItsBodyWhereItWasAsked) {
    Shown();
    // The point given to popup is where the body's top-left lands, so the window starts
    // kMenuBodyInset up and to the left. A second show must not shift it again.
    EXPECT_EQ(menu.pos() + QPoint(kMenuBodyInset, kMenuBodyInset), QPoint(200, 150));
    menu.hide();
    Shown();  // again: no drift
    EXPECT_EQ(menu.pos() + QPoint(kMenuBodyInset, kMenuBodyInset), QPoint(200, 150));
}

TEST_F(MenuSkinTest, TheEntryUnderTheMouseIsLit) {
    const QImage image = Shown(remove);
    const QRect lit = menu.actionGeometry(remove);
    const QRect other = menu.actionGeometry(play);
    // 8 pixels in from the entry's right end is clear of the text, so the pixel shows only the
    // hover fill over the body.
    const int x = lit.right() - 8;  // right of the text
    EXPECT_TRUE(Near(image.pixel(x, lit.center().y()), OverBody(theme::kMenuHover)))
        << std::hex << image.pixel(x, lit.center().y());
    EXPECT_EQ(image.pixel(x, other.center().y()), theme::kMenuBody.rgba());
    // The light stays on the body, never on the shadow.
    EXPECT_NE(image.pixel(kMenuBodyInset - 1, lit.center().y()), OverBody(theme::kMenuHover));
}

TEST_F(MenuSkinTest, IconAndTextPlaces) {
    const QImage image = Shown();
    const QRect plain = menu.actionGeometry(play);
    const QRect withIcon = menu.actionGeometry(folder);

    // The 16 x 16 red icon sits at (left + 10, top + 3).
    const QRect icon =
        test::BoundingBox(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; });
    EXPECT_EQ(icon, QRect(withIcon.left() + kMenuIconLeft, withIcon.top() + kMenuIconTop, 16, 16));

    // The text starts 36 pixels in, with an icon or without, in RGBA 255,255,255,220.
    const auto textPixel = [](QRgb p) { return qGreen(p) > 80 && qRed(p) == qGreen(p); };
    const QRect plainText = test::BoundingBox(image, textPixel, plain);
    const QRect iconText =
        test::BoundingBox(image, textPixel, withIcon.adjusted(kMenuTextLeft - 2, 0, 0, 0));
    ASSERT_FALSE(plainText.isNull());
    EXPECT_GE(plainText.left(), plain.left() + kMenuTextLeft);
    EXPECT_LE(plainText.left(), plain.left() + kMenuTextLeft + 3);
    EXPECT_EQ(plainText.left() - plain.left(), iconText.left() - withIcon.left());
    int brightest = 0;
    for (int y = plain.top(); y <= plain.bottom(); ++y) {
        for (int x = plain.left(); x <= plain.right(); ++x)
            brightest = std::max(brightest, qRed(image.pixel(x, y)));
    }
    // The brightest red in the plain entry is a fully covered glyph pixel, so it should equal the
    // text colour blended over the body.
    EXPECT_NEAR(brightest, qRed(OverBody(theme::kMenuText)), 3);
}

TEST(MenuSkinFreeTest, SkinningTwiceChangesNothingAndUnskinnedMenusStayPlain) {
    QMenu menu;
    menu.addAction(QStringLiteral("播放"));
    ApplyMenuSkin(&menu);
    ApplyMenuSkin(&menu);
    menu.popup(QPoint(300, 300));
    // Skinning twice must not double the inset: the window is moved up and left by kMenuBodyInset
    // once.
    EXPECT_EQ(menu.pos(), QPoint(300 - kMenuBodyInset, 300 - kMenuBodyInset));
    menu.hide();

    QMenu plain;
    plain.addAction(QStringLiteral("播放"));
    EXPECT_FALSE(HasMenuSkin(&plain));
    plain.popup(QPoint(300, 300));
    EXPECT_EQ(plain.pos(), QPoint(300, 300));
    // A menu without the skin has no skin frame, so its first entry starts above the skin's top
    // frame.
    EXPECT_EQ(plain.actionGeometry(plain.actions().first()).top() < kMenuFrameTopBottom, true);
    plain.hide();
    ApplyMenuSkin(nullptr);  // no crash
}

}  // namespace
}  // namespace cineshelf
