/*
 * Checks the pictures stored in the resource archive and the helpers that load them. A table of
 * names and stored sizes drives one parameterised test. It checks that each name exists, decodes
 * to that size and draws something, and, for white icons, that every visible pixel is near white.
 * Stored gives each picture as it is kept, PNGs converted to ARGB32 and SVGs painted at their
 * default size. It is the reference for the tests of LoadSvgImage, LoadIcon and DrawNinePart.
 * Further tests check the posters, the mask's fade and the menu frame's shadow.
 */
#include "style/pictures.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include "platform/resource_archive.h"
#include "style_environment.h"

namespace cineshelf {
namespace {

// Every picture the program loads by name, with its size in the archive.
struct Picture {
    const char* name;
    QSize size;
    bool whiteIcon;  // a white drawing on transparency
};

void PrintTo(const Picture& c, std::ostream* out) { *out << c.name; }

// Each size is the picture's stored size: its pixel size for a PNG and its default size for an
// SVG.
const Picture kPictures[] = {
    {"SysBtn\\Btn_min_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_max_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_restore_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_close_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_SetMenu_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_Back_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_Reload_16.svg", {16, 16}, true},
    {"SysBtn\\Unlock.svg", {20, 20}, true},
    {"SysBtn\\Lock.svg", {20, 20}, true},
    {"SysBtn\\Filter.svg", {18, 18}, true},
    {"SysBtn\\Btn_more.svg", {18, 18}, true},
    {"SysBtn\\Btn_Sort_16.svg", {16, 16}, true},
    {"SysBtn\\Btn_DeleteInvalid.svg", {16, 16}, true},
    {"SysBtn\\Play.svg", {48, 48}, true},
    {"SysBtn\\ADD.png", {16, 16}, true},
    {"SysBtn\\Search_normal.png", {16, 16}, true},
    {"SysBtn\\Search_hover.png", {16, 16}, true},
    {"SysBtn\\设置关闭.png", {16, 16}, true},
    {"Resource\\SysBtn\\menu_ico_folder.png", {16, 16}, true},
    {"Resource\\SysBtn\\menu_ico_delete.png", {16, 16}, true},
    {"Resource\\SysBtn\\menu_ico_folder.svg", {16, 16}, true},
    {"Resource\\SysBtn\\menu_ico_delete.svg", {16, 16}, true},
    {"SysBtn\\ADD.svg", {16, 16}, true},
    {"SysBtn\\Search_normal.svg", {16, 16}, true},
    {"SysBtn\\Button_normal.png", {24, 24}, true},
    {"SysBtn\\Button_hover.png", {24, 24}, true},
    {"SysBtn\\SearchEdit_BK.png", {64, 32}, true},
    {"SysBtn\\NO.png", {300, 450}, false},
    {"SysBtn\\DownLoading.png", {300, 450}, false},
    {"SysBtn\\mask.png", {300, 450}, true},
    {"menu_background.png", {64, 64}, false},
    {"scrollbar_normal.png", {7, 24}, false},
};

// The picture as it is stored: SVGs rendered at their own size without recolouring.
QImage Stored(const QString& name) {
    // ARGB32 makes pixel() return unpremultiplied colour, comparable across PNGs and rendered
    // SVGs.
    if (!name.endsWith(u".svg"))
        return QImage(ResourcePath(name)).convertToFormat(QImage::Format_ARGB32);
    QSvgRenderer renderer(ResourcePath(name));
    // An invalid SVG gives a null image, which the archive test treats as a failure to decode.
    if (!renderer.isValid()) return {};
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    // A new QImage's content is undefined, so filling it with transparent first keeps undrawn
    // pixels at alpha 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

class ArchivePictureTest : public testing::TestWithParam<Picture> {};

TEST_P(ArchivePictureTest, IsInTheArchiveAndDecodes) {
    const QString name = QString::fromUtf8(GetParam().name);
    ASSERT_TRUE(HasResource(name));
    const QImage image = Stored(name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), GetParam().size);
    EXPECT_GT(test::MaxAlpha(image), 0);  // something is drawn
    if (!GetParam().whiteIcon) return;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 8) continue;  // colour of nearly clear pixels is rounding
            // 250 leaves room for rounding in antialiased white edges.
            ASSERT_GE(std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}), 250)
                << "not white at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ArchivePictureTest, testing::ValuesIn(kPictures),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name + "_" + std::to_string(param.index);
                         });

TEST(ArchivePictureTest, PostersAreOpaque) {
    for (const char* name : {"SysBtn\\NO.png", "SysBtn\\DownLoading.png"}) {
        const QImage image = Stored(QString::fromUtf8(name));
        // Samples every seventh pixel in each direction.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << name;
        }
    }
}

TEST(ArchivePictureTest, MaskFadesThePosterOutTowardsTheBottom) {
    const QImage mask = Stored(QStringLiteral("SysBtn\\mask.png"));
    EXPECT_EQ(qAlpha(mask.pixel(150, 10)), 255);
    EXPECT_EQ(qAlpha(mask.pixel(150, 449)), 0);
    int previous = 255;
    // Going down column 150, alpha must never rise, falling from 255 near the top to 0 at the last
    // row, 449.
    for (int y = 0; y < 450; ++y) {
        const int alpha = qAlpha(mask.pixel(150, y));
        ASSERT_LE(alpha, previous) << y;
        previous = alpha;
    }
}

TEST(ArchivePictureTest, MenuFrameHoldsAShadowAroundTheBody) {
    const QImage frame = Stored(QStringLiteral("menu_background.png"));
    EXPECT_EQ(frame.pixel(32, 32), qRgba(43, 43, 43, 255));  // body
    EXPECT_LT(qAlpha(frame.pixel(0, 0)), 4);                 // the shadow fades out
    const int nearBody = qAlpha(frame.pixel(20, 32));
    const int farOut = qAlpha(frame.pixel(8, 32));
    // Alpha falls going outward from the body: column 20 must be more opaque than column 8.
    EXPECT_GT(nearBody, farOut);
    EXPECT_GT(nearBody, 20);
}

TEST(PicturesTest, SvgIsRecolouredKeepingItsShape) {
    const QString name = QStringLiteral("SysBtn\\Btn_max_16.svg");
    const QImage plain = Stored(name);
    const QImage tinted =
        LoadSvgImage(name, QSize(), QColor(255, 0, 0, 100)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(tinted.size(), plain.size());
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // Recolouring keeps the shape and scales its coverage by the colour's alpha. A fully
            // covered pixel, 255, is expected at 255 * 100 / 255 = 100.
            const int expected = qAlpha(plain.pixel(x, y)) * 100 / 255;
            ASSERT_NEAR(qAlpha(tinted.pixel(x, y)), expected, 2);
            // Only pixels above alpha 20 are checked for colour, since the colour of faint pixels
            // is mostly rounding.
            if (qAlpha(tinted.pixel(x, y)) > 20) {
                ASSERT_EQ(qGreen(tinted.pixel(x, y)), 0);
            }
        }
    }
    // An empty QSize means the SVG's own size; a given size is used as is, and a ratio of 2
    // doubles the pixel size.
    EXPECT_EQ(LoadSvgImage(name, QSize(32, 24), Qt::white).size(), QSize(32, 24));
    EXPECT_EQ(LoadSvgImage(name, QSize(16, 16), Qt::white, 2.0).size(), QSize(32, 32));
    EXPECT_EQ(SvgSize(name), QSize(16, 16));
}

// The menu and button icons come from their SVGs: at a device pixel ratio of 2 they are drawn
// with twice the pixels, not stretched from a 16-pixel picture.
TEST(PicturesTest, IconsWithAnSvgAreSharpAtTheDevicePixelRatio) {
    for (const char* name :
         {"Resource\\SysBtn\\menu_ico_folder.png", "Resource\\SysBtn\\menu_ico_delete.png",
          "SysBtn\\ADD.png", "SysBtn\\Search_normal.png"}) {
        SCOPED_TRACE(name);
        const QIcon icon = LoadIcon(QString::fromUtf8(name));
        ASSERT_FALSE(icon.isNull());
        // Fractional ratios count too: 1.5 must give a 24 x 24 pixmap.
        for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
            EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio) << ratio;
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        }
    }
    // Without an SVG the picture itself is the icon.
    const QIcon flat = LoadIcon(QStringLiteral("SysBtn\\Search_hover.png"));
    ASSERT_FALSE(flat.isNull());
    // Without an SVG, the 16-pixel PNG comes back at 16 x 16 even at ratio 2.
    EXPECT_EQ(flat.pixmap(QSize(16, 16), 2.0).size(), QSize(16, 16));
    EXPECT_TRUE(LoadIcon(QStringLiteral("SysBtn\\Nothing.png")).isNull());
}

TEST(PicturesTest, MissingOrBrokenPicturesGiveNullImages) {
    EXPECT_TRUE(LoadPicture(QStringLiteral("SysBtn\\Missing.png")).isNull());
    EXPECT_TRUE(LoadPicture(QString()).isNull());
    EXPECT_TRUE(
        LoadSvgImage(QStringLiteral("SysBtn\\Missing.svg"), QSize(16, 16), Qt::white).isNull());
    // A PNG is no SVG.
    EXPECT_TRUE(LoadSvgImage(QStringLiteral("SysBtn\\NO.png"), QSize(16, 16), Qt::white).isNull());
    // An invalid QSize marks a size that could not be read.
    EXPECT_FALSE(SvgSize(QStringLiteral("SysBtn\\Missing.svg")).isValid());
}

TEST(PicturesTest, NinePartKeepsTheCornersAndStretchesTheMiddle) {
    const QPixmap field = LoadPicture(QStringLiteral("SysBtn\\SearchEdit_BK.png"));
    QImage canvas(180, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        // Margins of 25 left and right and 15 top and bottom keep the picture's rounded ends
        // whole.
        DrawNinePart(painter, canvas.rect(), field, QMargins(25, 15, 25, 15));
    }
    const QImage source = field.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = canvas.convertToFormat(QImage::Format_ARGB32);
    // The rounded ends are copied pixel for pixel.
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 25; ++x) {
            ASSERT_EQ(drawn.pixel(x, y), source.pixel(x, y));
            // The right corners map by mirror: canvas column 179 - x comes from source column 63 -
            // x.
            ASSERT_EQ(drawn.pixel(179 - x, y), source.pixel(63 - x, y));
        }
    }
    // The 30-pixel height leaves no middle rows (15 + 15), so row 20 is row 5 of the bottom part,
    // which is source row 17 + 5 = 22. Column 90 is halfway across the 130 stretched columns,
    // which map onto source columns 25 to 38, giving column 32.
    EXPECT_EQ(drawn.pixel(90, 20), source.pixel(32, 22));  // the middle, stretched
}

}  // namespace
}  // namespace cineshelf
