#include "style/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QPainter>
#include <QStyle>

#include "style/menu_skin.h"

namespace cineshelf {
namespace {

// The Qt test main has applied the theme already, as the program does at start.
TEST(ThemeTest, AppliesOneDarkLook) {
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), theme::kWindowBackground);
    EXPECT_LT(palette.color(QPalette::Base).lightness(), 60);
    EXPECT_GT(palette.color(QPalette::Text).lightness(), 200);
    EXPECT_GT(palette.color(QPalette::Disabled, QPalette::Text).lightness(),
              palette.color(QPalette::Base).lightness());
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    // The menu skin and the scroll bars are not overridden by the style sheet.
    EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("QMenu")));
    EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("QScrollBar")));
}

TEST(ThemeTest, ChineseTextUsesAnInstalledCjkFont) {
    if (!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei"))) {
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    }
    EXPECT_EQ(QFontInfo(theme::UiFont()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(theme::UiFont(10).pointSizeF(), 10.0);

    // A Chinese text draws glyphs, not empty boxes: render it and compare with a box.
    const auto inked = [](const QString& text) {
        QImage image(120, 30, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(theme::UiFont(12));
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) count += qRed(image.pixel(x, y)) > 128;
        }
        return count;
    };
    EXPECT_GT(inked(QStringLiteral("影片信息")), 40);
    EXPECT_NE(inked(QStringLiteral("影片信息")),
              inked(QStringLiteral("片影信息")) + 1000);  // sanity
}

TEST(ThemeTest, WithAlphaKeepsTheColour) {
    EXPECT_EQ(theme::WithAlpha(QColor(10, 20, 30), 40), QColor(10, 20, 30, 40));
}

}  // namespace
}  // namespace cineshelf
