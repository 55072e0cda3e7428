// The detail panel rendered with a whole film: poster through the mask, texts, labels, plot and
// fan-art. With CINESHELF_SCREENSHOT_DIR set, the dark theme is applied and the picture is
// saved there as panel.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdlib>

#include "style/pictures.h"
#include "views/nfo_box_fixture.h"

namespace cineshelf::test {
namespace {

// A poster of a made-up film: night sky, a planet and a lone figure.
QImage MakePoster() {
    QImage image(300, 450, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 450);
    sky.setColorAt(0, QColor(8, 18, 48));
    sky.setColorAt(0.6, QColor(40, 70, 130));
    sky.setColorAt(1, QColor(210, 140, 80));
    painter.fillRect(image.rect(), sky);
    QRadialGradient planet(QPointF(190, 150), 95);
    planet.setColorAt(0, QColor(250, 220, 170));
    planet.setColorAt(0.7, QColor(200, 120, 60));
    planet.setColorAt(1, QColor(90, 40, 30));
    painter.setBrush(planet);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(190, 150), 95, 95);
    painter.setPen(QPen(QColor(255, 240, 220, 120), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(190, 150), 150, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 60; ++i) painter.drawEllipse(QPointF((i * 97) % 300, (i * 53) % 260), 1, 1);
    QPainterPath ground;
    ground.moveTo(0, 450);
    ground.lineTo(0, 380);
    ground.cubicTo(90, 350, 200, 400, 300, 360);
    ground.lineTo(300, 450);
    painter.setBrush(QColor(20, 14, 12));
    painter.drawPath(ground);
    painter.drawRect(QRectF(120, 340, 8, 30));
    painter.drawEllipse(QPointF(124, 334), 6, 6);
    return image;
}

// A wide still: a sunset over water.
QImage MakeFanArt() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 640);
    sky.setColorAt(0, QColor(30, 40, 90));
    sky.setColorAt(1, QColor(240, 150, 90));
    painter.fillRect(QRect(0, 0, 1920, 640), sky);
    QLinearGradient sea(0, 640, 0, 1080);
    sea.setColorAt(0, QColor(60, 70, 110));
    sea.setColorAt(1, QColor(10, 15, 35));
    painter.fillRect(QRect(0, 640, 1920, 440), sea);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 210, 140));
    painter.drawEllipse(QPointF(1250, 610), 120, 120);
    painter.fillRect(QRect(0, 640, 1920, 440), QColor(10, 15, 35, 120));
    return image;
}

class PanelRender : public PanelTest {};

TEST_F(PanelRender, AWholeFilmDrawsPosterTextsLabelsPlotAndFanArt) {
    const char* shots = std::getenv("CINESHELF_SCREENSHOT_DIR");

    const auto video = films / "星际穿越 Interstellar (2014).mkv";
    WriteFile(video, "x");
    WriteFile(films / "星际穿越 Interstellar (2014).nfo",
              NfoXml(NfoText{"星际穿越",
                             "2014-11-12",
                             "169",
                             {"剧情", "科幻", "冒险"},
                             {"马修·麦康纳", "安妮·海瑟薇", "杰西卡·查斯坦", "迈克尔·凯恩",
                              "卡西·阿弗莱克", "麦肯吉·弗依"},
                             "近未来的地球黄沙遍野，小麦、秋葵等基础农作物相继因枯萎病灭绝，人类不"
                             "再像从前那样仰望星空，"
                             "放纵想象力和灵感的迸发，而是每日在沙尘暴的肆虐下倒数着所剩不多的光景"
                             "。在家务农的前NASA宇航员"
                             "库珀接连在女儿墨菲的书房发现奇怪的重力场现象，随即得知在某个未知区域"
                             "内前NASA成员仍秘密进行一个"
                             "拯救人类的计划。多年以前土星附近出现神秘虫洞，NASA借机将数名宇航员派"
                             "遣到遥远的星系寻找适合居住的"
                             "星球。"}));
    const QString thumbnail = QString::fromStdString(ThumbnailCachePath(video).string());
    std::filesystem::create_directories(ThumbnailCachePath(video).parent_path());
    ASSERT_TRUE(MakePoster().save(thumbnail, "JPG", 92));
    ASSERT_TRUE(
        MakeFanArt().save(QString::fromStdString((films / "fanart.jpg").string()), "JPG", 90));

    window.resize(kDetailPanelWidth, 940);
    window.show();
    box.ShowFilm(video.string(), "1920,1080,2254857830,Matroska,23.976,16:9,DTS,12.3MB/S");
    // In the main window the focus rests on its focus sink, not in the plot.
    window.setFocusPolicy(Qt::StrongFocus);
    window.setFocus();
    QCoreApplication::processEvents();

    EXPECT_EQ(Text(panel_id::kDateLine), QString::fromUtf8("2014年11月12日  (169分钟 , 2.10GB)"));
    EXPECT_EQ(Text(panel_id::kTechLine), QString::fromUtf8("MKV,1920×1080,24FPS,12.3 Mb/s"));
    EXPECT_EQ(box.ActorList().Labels().size(), 6);

    const QImage shot = window.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(kDetailPanelWidth, 940));
    if (shots != nullptr) {
        const QString file = QString::fromLocal8Bit(shots) + QStringLiteral("/panel.png");
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }

    // Every element lies inside the panel and none overlaps the next one.
    int bottom = -1;
    for (int id : {panel_id::kTitle, panel_id::kDateLine, panel_id::kTechLine, panel_id::kGenreLine,
                   panel_id::kActors, panel_id::kPlot, panel_id::kFanArt}) {
        QWidget* element = Element(id);
        const QRect area(element->mapTo(&window, QPoint(0, 0)), element->size());
        EXPECT_TRUE(element->isVisible()) << id;
        EXPECT_GE(area.top(), bottom) << id;
        EXPECT_LE(area.bottom(), 940) << id;
        bottom = area.bottom();
    }
    EXPECT_EQ(Element(panel_id::kFanArt)->height(), 163);
    EXPECT_GE(Element(panel_id::kPlot)->height(), 60);  // the plot keeps room to be read

    // The poster's planet shows through the top of the mask.
    if (!LoadPicture(QStringLiteral("SysBtn\\mask.png")).isNull()) {
        const QColor planet = shot.pixelColor(190, 150);
        EXPECT_GT(planet.red(), 150) << planet.name().toStdString();
    }
    // The title sits below the poster's face (its top margin, which the view options change,
    // survives the styling) and draws bright glyphs there.
    QWidget* title = Element(panel_id::kTitle);
    EXPECT_EQ(title->contentsMargins().top(), kTitleTopWithPoster);
    const QRect titleArea = QRect(title->mapTo(&window, QPoint(0, 0)), title->size())
                                .marginsRemoved(title->contentsMargins());
    EXPECT_GE(titleArea.top(), kTitleTopWithPoster);
    int bright = 0;
    for (int y = titleArea.top(); y <= titleArea.bottom(); ++y) {
        for (int x = titleArea.left(); x <= titleArea.right(); ++x) {
            if (qGray(shot.pixel(x, y)) > 200) ++bright;
        }
    }
    EXPECT_GT(bright, 40);
}

}  // namespace
}  // namespace cineshelf::test
