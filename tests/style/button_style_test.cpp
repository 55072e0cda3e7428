/*
 * Checks the icon, check-icon, image and text looks that the Style*Button functions give real Qt
 * buttons, by rendering the buttons off screen and measuring their pixels. RenderIn puts a button
 * into a Pose with Enter or Leave events, setDown and setEnabled, renders it with RenderAlone,
 * then returns it to enabled, released and not hovered, so the same button can be rendered again
 * in another pose. Most checks compare the most opaque pixel (MaxAlpha), or the bounding box of
 * drawn pixels, against theme constants, with a small tolerance for blending. ButtonLook names the
 * look a button carries, so restyling and failed styling can be checked without pixels.
 */
#include "style/button_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "platform/resource_archive.h"
#include "style/theme.h"
#include "style_environment.h"
#include "support/case_names.h"

namespace cineshelf {
namespace {

using test::MaxAlpha;
using test::RenderAlone;

// sendEvent delivers the event synchronously, so the widget has reacted to the enter or leave
// before the caller renders it.
void Hover(QWidget& widget, bool on) {
    QEvent event(on ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// The combined poses check which state wins when hover meets press or disabling; the instantiation
// below gives the expected alpha for each.
enum class Pose { Rest, Hover, Pressed, HoverPressed, Disabled, DisabledHover };

// Puts a button into one of its states and renders it.
QImage RenderIn(QAbstractButton& button, Pose pose) {
    Hover(button, pose == Pose::Hover || pose == Pose::HoverPressed || pose == Pose::DisabledHover);
    button.setDown(pose == Pose::Pressed || pose == Pose::HoverPressed);
    button.setEnabled(pose != Pose::Disabled && pose != Pose::DisabledHover);
    QImage image = RenderAlone(button);
    // The reset runs on every call, so a test that renders one button in several poses starts each
    // render from rest. Hover(false) sends a Leave even when no Enter was sent.
    button.setDown(false);
    button.setEnabled(true);
    Hover(button, false);
    return image;
}

// One row of the state table: the case name, the pose to render, and the alpha the most opaque
// icon pixel should reach.
struct IconCase {
    const char* name;
    Pose pose;
    int alpha;
};

// Lets gtest print only the case name when it reports a failing parameter.
void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

class IconButtonTest : public testing::TestWithParam<IconCase> {};

// The icon is drawn white with the state's alpha: the most opaque pixel of the drawing shows
// it (the SVG covers some pixels fully).
TEST_P(IconButtonTest, IconAlphaFollowsTheState) {
    // The same expectations must hold for both button classes, so each case builds and checks one
    // of each.
    for (const auto* kind : {"push", "tool"}) {
        std::unique_ptr<QAbstractButton> button;
        if (std::string(kind) == "push")
            button = std::make_unique<QPushButton>();
        else
            button = std::make_unique<QToolButton>();
        // A centred 16-pixel drawing in 30 pixels spans columns 7 to 22, whose QRect centre is 14,
        // within the tolerance of 1 from 15 checked below.
        button->resize(30, 30);
        StyleIconButton(button.get(), QStringLiteral("SysBtn\\Btn_max_16.svg"),
                        QStringLiteral("最大化"), 16, 16);
        const QImage image = RenderIn(*button, GetParam().pose);
        EXPECT_NEAR(MaxAlpha(image), GetParam().alpha, 2) << kind;
        const QRect drawn = test::BoundingBox(image, [](QRgb p) { return qAlpha(p) > 0; });
        EXPECT_LE(drawn.width(), 16);
        EXPECT_NEAR(drawn.center().x(), 15, 1) << kind;  // centred in the 30 x 30 button
        EXPECT_NEAR(drawn.center().y(), 15, 1) << kind;
    }
}

// Only hovering without a press while enabled raises the alpha to kIconAlphaHover. A pressed
// button keeps the normal alpha, and disabling wins over hover.
INSTANTIATE_TEST_SUITE_P(
    States, IconButtonTest,
    testing::Values(IconCase{"rest", Pose::Rest, theme::kIconAlphaNormal},
                    IconCase{"hover", Pose::Hover, theme::kIconAlphaHover},
                    IconCase{"pressed", Pose::Pressed, theme::kIconAlphaNormal},
                    IconCase{"pressed_under_mouse", Pose::HoverPressed, theme::kIconAlphaNormal},
                    IconCase{"disabled", Pose::Disabled, theme::kIconAlphaDisabled},
                    IconCase{"disabled_under_mouse", Pose::DisabledHover,
                             theme::kIconAlphaDisabled}),
    test::CaseName());

// After styling, the layout's text is gone, the given tooltip replaces the old one, and the button
// takes no focus and shows a pointing-hand cursor.
TEST(IconButtonTest, TakesTextFocusAndBorderAway) {
    QPushButton button(QStringLiteral("layout text"));
    button.setToolTip(QStringLiteral("old"));
    StyleIconButton(&button, QStringLiteral("SysBtn\\Btn_close_16.svg"), QStringLiteral("关闭"), 16,
                    16);
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ButtonLook(&button), QStringLiteral("icon"));

    // Only the icon is drawn: no frame, no bevel, nothing outside the 16 x 16 square.
    button.resize(40, 40);
    // The 16 x 16 icon centred in 40 pixels covers rows 12 to 27. The strips checked are rows 0 to
    // 10 and 29 to 39, which leaves one row of slack on each side.
    const QImage image = RenderAlone(button);
    EXPECT_EQ(MaxAlpha(image, QRect(0, 0, 40, 11)), 0);
    EXPECT_EQ(MaxAlpha(image, QRect(0, 29, 40, 11)), 0);

    // An empty tooltip leaves the one there is.
    StyleIconButton(&button, QStringLiteral("SysBtn\\Btn_close_16.svg"), QString(), 16, 16);
    EXPECT_EQ(button.toolTip(), QStringLiteral("关闭"));
}

TEST(IconButtonTest, AMissingSvgLeavesAUsableBlankButton) {
    QPushButton button;
    button.resize(30, 30);
    StyleIconButton(&button, QStringLiteral("SysBtn\\NoSuchIcon.svg"), QStringLiteral("菜单"), 16,
                    16);
    // With no drawing, rest and hover both render fully transparent: no frame or hover fill
    // appears in place of the icon.
    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::Rest)), 0);
    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::Hover)), 0);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(button.toolTip(), QStringLiteral("菜单"));
}

TEST(IconButtonTest, StylingTwiceReplacesTheLook) {
    QPushButton button;
    button.resize(30, 30);
    StyleIconButton(&button, QStringLiteral("SysBtn\\Btn_max_16.svg"), QString(), 16, 16);
    StyleIconButton(&button, QStringLiteral("SysBtn\\Btn_min_16.svg"), QString(), 16, 16);
    // Btn_min is a flat line: one look only, so nothing of the square remains.
    const QRect drawn =
        test::BoundingBox(RenderAlone(button), [](QRgb p) { return qAlpha(p) > 0; });
    // The box covers every pixel with any alpha, so any outline left from the first styling would
    // stretch it to about 16 rows.
    EXPECT_LE(drawn.height(), 3);
}

// The checked state decides the alpha, not hover. Rest and hover both give the unchecked alpha
// before the click and the checked alpha after it.
TEST(CheckIconButtonTest, CheckedAndUncheckedAlphas) {
    QToolButton button;
    button.resize(24, 24);
    // The same SVG is given for both states, so alpha is the only thing that differs between them.
    StyleCheckIconButton(&button, QStringLiteral("SysBtn\\Btn_more.svg"),
                         QStringLiteral("SysBtn\\Btn_more.svg"), QStringLiteral("预览区设置"));
    EXPECT_TRUE(button.isCheckable());
    EXPECT_EQ(button.toolTip(), QStringLiteral("预览区设置"));
    EXPECT_EQ(ButtonLook(&button), QStringLiteral("check-icon"));

    EXPECT_NEAR(MaxAlpha(RenderIn(button, Pose::Rest)), theme::kCheckIconAlphaUnchecked, 2);
    EXPECT_NEAR(MaxAlpha(RenderIn(button, Pose::Hover)), theme::kCheckIconAlphaUnchecked, 2);
    QTest::mouseClick(&button, Qt::LeftButton);  // a click checks it
    // ASSERT, so the checked renders are not judged when the click failed to check the button.
    ASSERT_TRUE(button.isChecked());
    EXPECT_NEAR(MaxAlpha(RenderIn(button, Pose::Rest)), theme::kCheckIconAlphaChecked, 2);
    EXPECT_NEAR(MaxAlpha(RenderIn(button, Pose::Hover)), theme::kCheckIconAlphaChecked, 2);
    // Drawn at the SVG's own size (18 x 18).
    const QRect drawn =
        test::BoundingBox(RenderAlone(button), [](QRgb p) { return qAlpha(p) > 0; });
    // The lower bound allows transparent margins inside the 18-pixel drawing. A box wider than 18
    // would mean the drawing was scaled up.
    EXPECT_GE(drawn.width(), 14);
    EXPECT_LE(drawn.width(), 18);
}

TEST(CheckIconButtonTest, AnEmptyNameLeavesThatStateBlank) {
    QToolButton button;
    button.resize(24, 24);
    StyleCheckIconButton(&button, QString(), QStringLiteral("SysBtn\\Btn_more.svg"), QString());
    EXPECT_EQ(MaxAlpha(RenderAlone(button)), 0);
    // setChecked works here because StyleCheckIconButton made the button checkable, as the
    // previous test checks.
    button.setChecked(true);
    EXPECT_NEAR(MaxAlpha(RenderAlone(button)), theme::kCheckIconAlphaChecked, 2);
}

// The alphas of the two PNGs themselves are the reference, so the test depends only on their being
// different (asserted), not on their content.
TEST(ImageButtonTest, HoverPictureOnlyWhileTheMouseIsOver) {
    QPushButton button;
    button.resize(16, 16);
    StyleImageButton(&button, QStringLiteral("SysBtn\\Search_normal.png"),
                     QStringLiteral("SysBtn\\Search_hover.png"), QString());
    EXPECT_EQ(ButtonLook(&button), QStringLiteral("image"));
    EXPECT_TRUE(button.toolTip().isEmpty());
    const int normal = MaxAlpha(QImage(ResourcePath(u"SysBtn\\Search_normal.png")));
    const int hover = MaxAlpha(QImage(ResourcePath(u"SysBtn\\Search_hover.png")));
    ASSERT_NE(normal, hover);

    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::Rest)), normal);
    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::Hover)), hover);
    // A press cancels the hover picture even with the mouse over the button.
    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::HoverPressed)), normal);
    EXPECT_EQ(MaxAlpha(RenderIn(button, Pose::Rest)), normal);  // back after the mouse left
    // The disabled button renders fainter than the normal picture's most opaque pixel.
    EXPECT_LT(MaxAlpha(RenderIn(button, Pose::Disabled)), normal);
}

// Unlike the icon look, the image look keeps the text the layout gave and also sets it as the
// tooltip.
TEST(ImageButtonTest, KeepsTheLayoutsText) {
    QPushButton button(QStringLiteral("关闭"));
    StyleImageButton(&button, QStringLiteral("SysBtn\\设置关闭.png"),
                     QStringLiteral("SysBtn\\设置关闭.png"), QStringLiteral("关闭"));
    EXPECT_EQ(button.text(), QStringLiteral("关闭"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("关闭"));
}

TEST(TextButtonTest, BackgroundPerStateIconAndWhiteText) {
    QPushButton button;
    // StyleTextButton reports whether it could load its backgrounds; the next test covers the
    // false case.
    ASSERT_TRUE(
        StyleTextButton(&button, QStringLiteral("SysBtn\\ADD.png"), QStringLiteral("添加文件夹")));
    button.resize(110, 28);
    EXPECT_EQ(button.text(), QStringLiteral("添加文件夹"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("添加文件夹"));
    EXPECT_EQ(ButtonLook(&button), QStringLiteral("text"));
    EXPECT_FALSE(button.icon().isNull());

    // A spot of plain background, left of the icon: the pictures' fill shows the state.
    const QImage normalPicture =
        QImage(ResourcePath(u"SysBtn\\Button_normal.png")).convertToFormat(QImage::Format_ARGB32);
    const QImage hoverPicture =
        QImage(ResourcePath(u"SysBtn\\Button_hover.png")).convertToFormat(QImage::Format_ARGB32);
    // (4, 14) lies in the left padding at mid-height of the 28-pixel button, before the icon. It
    // is compared with the centre pixel (12, 12) of each 24 x 24 picture.
    const QPoint spot(4, 14);
    EXPECT_NEAR(qAlpha(RenderIn(button, Pose::Rest).pixel(spot)),
                qAlpha(normalPicture.pixel(12, 12)), 1);
    EXPECT_NEAR(qAlpha(RenderIn(button, Pose::Hover).pixel(spot)),
                qAlpha(hoverPicture.pixel(12, 12)), 1);
    // Pressed under the mouse shows the normal background again, as the image look does.
    EXPECT_NEAR(qAlpha(RenderIn(button, Pose::HoverPressed).pixel(spot)),
                qAlpha(normalPicture.pixel(12, 12)), 1);

    // Icon first, then the text in white (full-coverage glyph pixels are pure white).
    const QImage image = RenderIn(button, Pose::Rest);
    const auto bright = [](QRgb p) { return qAlpha(p) > 200; };
    // The 3-pixel inset keeps the background's outer edge out of the search, leaving only the icon
    // and glyphs above alpha 200.
    const QRect content = test::BoundingBox(image, bright, image.rect().adjusted(3, 3, -3, -3));
    ASSERT_FALSE(content.isNull());
    // The button is 110 wide, so centred content centres at 55; the tolerance of 3 allows for
    // glyph widths.
    EXPECT_NEAR(content.center().x(), 55, 3);  // centred together
    // The icon is searched for in a 16-pixel column from where the content begins, so it must be
    // the leftmost part.
    const QRect icon = test::BoundingBox(image, bright, QRect(content.left(), 0, 16, 28));
    EXPECT_LE(icon.right(), content.left() + 16);
    // Opaque white: glyph pixels reach full alpha, unlike the 220 of menu texts.
    const QRect text(icon.right() + 3, 0, image.width() - icon.right() - 6, image.height());
    EXPECT_GE(test::MaxAlpha(image, text), 250);
}

TEST(TextButtonTest, MissingBackgroundsLeaveTheButtonAsItWas) {
    QPushButton button(QStringLiteral("layout"));
    // Unregistering the archive makes every picture fail to load. It is registered again before
    // the expectations run, so later tests keep their pictures.
    UnregisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE);
    const bool styled =
        StyleTextButton(&button, QStringLiteral("SysBtn\\ADD.png"), QStringLiteral("添加视频"));
    ASSERT_TRUE(RegisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE));
    EXPECT_FALSE(styled);
    EXPECT_EQ(button.text(), QStringLiteral("layout"));
    EXPECT_TRUE(button.toolTip().isEmpty());
    EXPECT_TRUE(ButtonLook(&button).isEmpty());
    // Even a failed styling leaves the pointing-hand cursor, while text, tooltip and look stay
    // untouched.
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace cineshelf
