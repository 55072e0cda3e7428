// The detail panel keeps its blocks whole: the title's rows break between words, every block
// lies whole inside the panel or is left out, and the plot shows whole rows only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <algorithm>
#include <string>
#include <vector>

#include "style/theme.h"
#include "support/case_names.h"
#include "views/nfo_box_fixture.h"
#include "views/plot_view.h"

namespace cineshelf::test {
namespace {

// ---- Rows of a text line ----

struct RowsCase {
    const char* name;
    const char* text;
    // Full widget width handed to RowTexts; the 6-pixel side margins leave width - 12 for text, so
    // 300 gives 288.
    int width;
    // Whether every break falls on a blank (false: a word wider than the row is cut, or the
    // text is CJK, which breaks between characters).
    bool breaksAtBlanks;
    // A lower bound only, since the exact count depends on the font's metrics.
    int minimumRows;
};

class TitleRows : public ::testing::TestWithParam<RowsCase> {};

// Checks three rules on RowTexts. The rows joined back give the text exactly, and each row's
// trimmed text fits inside the margins. For word-breaking cases, every row but the last also ends
// on a blank, so each break falls after a word.
TEST_P(TitleRows, BreakBetweenWordsAndFitTheRow) {
    const RowsCase& c = GetParam();
    TextShape title;
    title.setFont(theme::UiFont(16, QFont::Bold));
    title.setContentsMargins(6, 0, 6, 0);
    title.setText(QString::fromUtf8(c.text));
    const QStringList rows = title.RowTexts(c.width);

    // Joining with no separator means the blanks must stay at row ends rather than vanish at a
    // break; a dropped blank or a doubled character fails here.
    EXPECT_EQ(rows.join(QString()), title.text()) << "no character lost or added";
    EXPECT_GE(rows.size(), c.minimumRows);
    const QFontMetricsF metrics(title.font());
    for (int i = 0; i < rows.size(); ++i) {
        // Trailing blanks are trimmed because they are not drawn. 12 is the 6 + 6 side margins set
        // above, and 0.5 absorbs fractional advances, so width 200 allows 188.5.
        EXPECT_LE(metrics.horizontalAdvance(rows[i].trimmed()), c.width - 12 + 0.5)
            << rows[i].toStdString();
        // The last row has no break after it, so it is exempt.
        if (c.breaksAtBlanks && i + 1 < rows.size()) {
            EXPECT_TRUE(rows[i].endsWith(u' '))
                << "'" << rows[i].toStdString() << "' | '" << rows[i + 1].toStdString() << "'";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panel, TitleRows,
    ::testing::Values(
        RowsCase{"EnglishWords", "The Lord of the Rings: The Fellowship of the Ring", 300, true, 2},
        RowsCase{"NarrowWords", "Fellowship Returning Kingdom Extended Edition", 160, true, 3},
        RowsCase{"OneWordWiderThanTheRow", "Pneumonoultramicroscopicsilicovolcanoconiosis", 200,
                 false, 2},
        RowsCase{"WideWordAmongWords", "A Pneumonoultramicroscopicsilicovolcanoconiosis Story", 200,
                 false, 3},
        RowsCase{"Chinese", "指环王：护戒使者加长版导演剪辑版特别收藏纪念版", 200, false, 2},
        RowsCase{"OneShortWord", "Heat", 300, true, 1}),
    test::CaseName());

// No margins are set here, so the full 200 pixels are usable. The checks pin where the long word
// is cut: 'A ' stays alone on the first row, the rows in between hold only pieces of the long
// word, and its last piece shares the final row with ' Story'.
TEST(TitleRowsWide, AWordWiderThanTheRowIsCutOnlyWhereItMust) {
    TextShape title;
    title.setFont(theme::UiFont(16, QFont::Bold));
    title.setText(QStringLiteral("A Pneumonoultramicroscopicsilicovolcanoconiosis Story"));
    const QStringList rows = title.RowTexts(200);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.front(), QStringLiteral("A ")) << "the short word is not joined to the cut";
    EXPECT_TRUE(rows.back().endsWith(QStringLiteral(" Story"))) << "the next word follows the cut";
    // mid(1, size - 2) yields the rows strictly between the first and the last; with at least 3
    // rows asserted, that is at least one row.
    for (const QString& row : rows.mid(1, rows.size() - 2)) EXPECT_FALSE(row.contains(u' '));
}

// ---- Blocks of the panel ----

std::string ManyWords(int count) {
    std::string text;
    // Repeats one CJK sentence count times; 40 copies make a plot far longer than any tested
    // height can hold, so it must be cut and elided.
    for (int i = 0; i < count; ++i) text += "近未来的地球黄沙遍野，小麦秋葵等基础农作物相继灭绝。";
    return text;
}

// Crowds every line: a long title, three genres, fourteen actors and a 40-sentence plot, so each
// tested height forces blocks to shrink or drop.
NfoText BusyFilm() {
    return NfoText{"The Lord of the Rings: The Fellowship of the Ring (Extended Edition)",
                   "2001-12-19",
                   "228",
                   {"剧情", "奇幻", "冒险"},
                   {"伊利亚·伍德", "伊恩·麦克莱恩", "丽芙·泰勒", "维果·莫腾森", "西恩·奥斯汀",
                    "凯特·布兰切特", "约翰·瑞斯-戴维斯", "比利·博伊德", "多米尼克·莫纳汉",
                    "奥兰多·布鲁姆", "克里斯托弗·李", "雨果·维文", "肖恩·宾", "伊安·霍姆"},
                   ManyWords(40)};
}

// Where `widget` lies in the panel.
QRect AreaIn(QWidget* widget, QWidget* panel) {
    // mapTo gives the widget's top-left corner in panel coordinates; keeping the size makes the
    // rectangle the widget's footprint there.
    return {widget->mapTo(panel, QPoint(0, 0)), widget->size()};
}

// The parameter is the window height in pixels; the width stays kDetailPanelWidth.
class PanelBlocks : public PanelTest, public ::testing::WithParamInterface<int> {
  protected:
    // Adds a thumbnail and a 1920 × 1080 fan-art so the poster and fan-art blocks take room too.
    // The window is resized before it is shown, so the first layout already uses the tested
    // height. The event loop runs twice so work posted during the first pass is also done before
    // anything is measured.
    void ShowBusyFilm() {
        const auto video = MakeVideo("Fellowship.mkv", BusyFilm(), true);
        WritePicture(films / "Fellowship-fanart.jpg", {1920, 1080}, QColor(30, 90, 200));
        window.resize(kDetailPanelWidth, GetParam());
        window.show();
        Show(video, "1920,1080,2254857830,Matroska,23.976,16:9,DTS,12.3MB/S");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Every block shown lies whole inside the panel, below the one above it, and as high as
    // its content; once a block is left out, so is every block below it.
    void ExpectWholeBlocks(const std::vector<int>& switchedOff = {}) {
        // The poster box's area is taken as the panel bounds that every block must stay inside.
        const QRect panel = AreaIn(box.PosterBox(), &window);
        int bottom = panel.top();
        bool leftOut = false;
        for (int id :
             {panel_id::kTitle, panel_id::kDateLine, panel_id::kTechLine, panel_id::kGenreLine,
              panel_id::kActors, panel_id::kPlot, panel_id::kFanArt}) {
            QWidget* block = Element(id);
            // Blocks switched off by a view option are skipped outright: they neither count as
            // left out nor stop the checks on blocks below them.
            if (std::find(switchedOff.begin(), switchedOff.end(), id) != switchedOff.end()) {
                continue;
            }
            if (!block->isVisible()) {
                leftOut = true;
                continue;
            }
            EXPECT_FALSE(leftOut) << id << " shown below a block left out";
            const QRect area = AreaIn(block, &window);
            // Equality lets a block start on the previous block's last pixel row, because
            // QRect::bottom() is top + height - 1.
            EXPECT_GE(area.top(), bottom) << id;
            EXPECT_LE(area.bottom(), panel.bottom()) << id;
            // Only height-for-width widgets have a width-dependent minimum height to compare
            // against.
            if (block->hasHeightForWidth()) {
                EXPECT_GE(block->height(), block->heightForWidth(block->width())) << id;
            }
            bottom = area.bottom();
        }
        auto* plot = box.Plot();
        if (plot->isVisible()) {
            // With the 40-copy plot, any visible plot must draw at least one row, end inside its
            // own height and be elided.
            const PlotView::ShownRows rows = plot->Shown();
            EXPECT_GE(rows.count, 1);
            EXPECT_LE(rows.bottom, plot->height()) << "the last row drawn is whole";
            EXPECT_TRUE(rows.elided) << "the long plot ends in an ellipsis";
        }
    }
};

// Even at the smallest tested height the title must survive, so blocks are always dropped from the
// bottom.
TEST_P(PanelBlocks, EveryBlockIsWholeOrLeftOut) {
    ShowBusyFilm();
    ExpectWholeBlocks();
    // Whatever the height, the title is there, whole.
    EXPECT_TRUE(Element(panel_id::kTitle)->isVisible());
}

// Hides the actors and the plot, then grows the window by 200 and shrinks it back, so layout runs
// in both directions without reviving them. Turning the plot on again must not bring the actors
// back.
TEST_P(PanelBlocks, BlocksTheViewOptionsHideStayHidden) {
    ShowBusyFilm();
    box.SetActorsShown(false);
    box.SetPlotShown(false);
    window.resize(kDetailPanelWidth, GetParam() + 200);
    QCoreApplication::processEvents();
    window.resize(kDetailPanelWidth, GetParam());
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.ActorList().isVisible());
    EXPECT_FALSE(box.Plot()->isVisible());
    ExpectWholeBlocks({panel_id::kActors, panel_id::kPlot});

    box.SetPlotShown(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box.ActorList().isVisible());
    ExpectWholeBlocks({panel_id::kActors});
}

// 554: the panel in a window of 844 × 640; 300 leaves room for the title alone.
INSTANTIATE_TEST_SUITE_P(Heights, PanelBlocks, ::testing::Values(300, 420, 554, 700, 940, 1200));

// A one-sentence plot at height 940 fits in a single row with no ellipsis, the opposite of the
// busy film's elided plot.
TEST_F(PanelTest, AShortPlotIsShownWholeWithoutAnEllipsis) {
    window.resize(kDetailPanelWidth, 940);
    window.show();
    Show(MakeVideo("Short.mkv", NfoText{"片名", "2020", "90", {}, {}, "一行简介。"}));
    QCoreApplication::processEvents();
    const PlotView::ShownRows rows = box.Plot()->Shown();
    EXPECT_EQ(rows.count, 1);
    EXPECT_FALSE(rows.elided);
}

}  // namespace
}  // namespace cineshelf::test
