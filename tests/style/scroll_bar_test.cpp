#include "style/scroll_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHoverEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include "style/theme.h"
#include "style_environment.h"

namespace cineshelf {
namespace {

QRect SliderRect(QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.upsideDown = bar.invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       &bar);
}

// The slider's alpha: the most opaque pixel down its middle.
int SliderAlpha(QScrollBar& bar) {
    const QImage image = test::RenderAlone(bar);
    const QRect slider = SliderRect(bar);
    return test::MaxAlpha(image, QRect(slider.center().x(), slider.top(), 1, slider.height()));
}

void SendHover(QWidget& widget, QEvent::Type type, QPoint at) {
    QHoverEvent event(type, at, widget.mapToGlobal(at), QPoint(-1, -1));
    QApplication::sendEvent(&widget, &event);
}

class ScrollBarTest : public testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 2000; ++i)
            list.addItem(
                QStringLiteral("影片 %1 with a rather long name to scroll sideways").arg(i));
        list.resize(200, 400);
        StyleScrollBar(&list);
        list.show();
        QApplication::processEvents();
    }
    QListWidget list;
};

TEST_F(ScrollBarTest, SlimVerticalBarOnlyNoArrows) {
    QScrollBar& bar = *list.verticalScrollBar();
    EXPECT_EQ(bar.width(), theme::kScrollBarWidth);
    EXPECT_EQ(bar.sizeHint().width(), theme::kScrollBarWidth);
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(bar.isVisible());
    // No arrow buttons: the groove is the whole bar.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.maximum = bar.maximum();
    option.pageStep = bar.pageStep();
    for (const auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
        EXPECT_TRUE(
            bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar).isEmpty());
    }
    EXPECT_EQ(bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove,
                                          &bar),
              bar.rect());
}

TEST_F(ScrollBarTest, SliderNeverShorterThan100) {
    QScrollBar& bar = *list.verticalScrollBar();
    ASSERT_GT(bar.maximum(), 1000);  // thousands of rows: the natural slider would be tiny
    EXPECT_EQ(SliderRect(bar).height(), theme::kScrollSliderMinLength);
    bar.setValue(bar.maximum());
    EXPECT_EQ(SliderRect(bar).bottom(), bar.rect().bottom());
    bar.setValue(0);
    EXPECT_EQ(SliderRect(bar).top(), 0);

    // Little to scroll: the slider is as long as the share shown.
    QPlainTextEdit edit;
    edit.setPlainText(QString(QStringLiteral("line\n")).repeated(30));
    edit.resize(200, 300);
    StyleScrollBar(&edit);
    edit.show();
    QApplication::processEvents();
    QScrollBar& short_bar = *edit.verticalScrollBar();
    ASSERT_GT(short_bar.maximum(), 0);
    const int expected =
        short_bar.pageStep() * short_bar.height() / (short_bar.maximum() + short_bar.pageStep());
    EXPECT_GT(expected, theme::kScrollSliderMinLength);
    EXPECT_NEAR(SliderRect(short_bar).height(), expected, 1);
}

TEST_F(ScrollBarTest, SliderBrightensUnderTheMouseAndWhileDragged) {
    QScrollBar& bar = *list.verticalScrollBar();
    const QPoint onSlider = SliderRect(bar).center();
    const QPoint belowSlider(3, bar.height() - 5);
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaRest, 2);

    SendHover(bar, QEvent::HoverEnter, onSlider);
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaHover, 2);
    SendHover(bar, QEvent::HoverMove, belowSlider);  // on the groove: dim again
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaRest, 2);
    SendHover(bar, QEvent::HoverMove, onSlider);
    SendHover(bar, QEvent::HoverLeave, QPoint(-1, -1));
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaRest, 2);

    QTest::mousePress(&bar, Qt::LeftButton, {}, onSlider);
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaHover, 2);
    QTest::mouseMove(&bar, onSlider + QPoint(0, 40));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, onSlider + QPoint(0, 40));
    EXPECT_GT(bar.value(), 0);  // the drag scrolled
    SendHover(bar, QEvent::HoverLeave, QPoint(-1, -1));
    EXPECT_NEAR(SliderAlpha(bar), theme::kSliderAlphaRest, 2);
}

TEST_F(ScrollBarTest, ClickingTheGroovePagesAndTheGrooveIsNotDrawn) {
    QScrollBar& bar = *list.verticalScrollBar();
    const QImage image = test::RenderAlone(bar);
    const QRect slider = SliderRect(bar);
    EXPECT_EQ(test::MaxAlpha(image, QRect(0, slider.bottom() + 1, bar.width(), bar.height())), 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(3, bar.height() - 5));
    EXPECT_EQ(bar.value(), bar.pageStep());
}

TEST(ScrollBarFreeTest, NothingToScrollShowsNoSlider) {
    QScrollBar bar(Qt::Vertical);
    StyleScrollBar(&bar);
    bar.resize(7, 200);
    bar.setRange(0, 0);
    EXPECT_EQ(test::MaxAlpha(test::RenderAlone(bar)), 0);
    StyleScrollBar(static_cast<QScrollBar*>(nullptr));  // no crash
}

}  // namespace
}  // namespace cineshelf
