// The bar text while long work runs: its progress and its summary are not replaced by what
// else happens meanwhile, which shows beside them for a moment.
#include "views/status_line.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>

namespace cineshelf {
namespace {

class StatusLineTest : public testing::Test {
  protected:
    QWidget window;
    QLabel* label = new QLabel(&window);
    // Short, so that the test waits for the moment's end without waiting long.
    StatusLine line{label, 20};

    std::string Text() const { return label->text().toStdString(); }
};

TEST_F(StatusLineTest, AnOrdinaryTextTakesTheWholeLine) {
    line.Show(QStringLiteral("共3个结果"));
    line.Show(QStringLiteral("共1个结果"));
    EXPECT_EQ(Text(), "共1个结果");
    EXPECT_FALSE(line.IsHeld());
}

TEST_F(StatusLineTest, ProgressKeepsTheLineAndNewsShowBesideItForAMoment) {
    line.Hold(QStringLiteral("正在匹配 12/50 … a.mkv"));
    line.Show(QStringLiteral("已更新 1 部影片"));
    EXPECT_EQ(Text(), "正在匹配 12/50 … a.mkv    ·  已更新 1 部影片");
    line.Hold(QStringLiteral("正在匹配 13/50 … b.mkv"));
    EXPECT_EQ(Text(), "正在匹配 13/50 … b.mkv    ·  已更新 1 部影片")
        << "the news stays its moment";

    QSignalSpy changed(&line, &StatusLine::textChanged);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(Text(), "正在匹配 13/50 … b.mkv");
    EXPECT_TRUE(line.Aside().isEmpty());
}

TEST_F(StatusLineTest, TheSummaryStaysUntilTheUserPressesAKeyOrAButton) {
    struct Case {
        const char* name;
        std::function<void(QWidget&)> press;
    };
    const Case cases[] = {
        {"key", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Down); }},
        {"mouse", [](QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        line.Hold(QStringLiteral("正在匹配 50/50 … z.mkv"));
        line.Show(QStringLiteral("已更新 1 部影片"));
        line.Release(QStringLiteral("自动匹配完成: 3 部已匹配"));
        EXPECT_EQ(Text(), "自动匹配完成: 3 部已匹配") << c.name << ": earlier news is dropped";
        // The watcher reports the files the run wrote, after the run.
        line.Show(QStringLiteral("已更新 3 部影片"));
        EXPECT_EQ(Text(), "自动匹配完成: 3 部已匹配    ·  已更新 3 部影片") << c.name;
        EXPECT_TRUE(line.IsHeld());

        c.press(window);
        EXPECT_FALSE(line.IsHeld()) << c.name;
        EXPECT_EQ(Text(), "自动匹配完成: 3 部已匹配") << c.name;
        line.Show(QStringLiteral("共4个结果"));
        EXPECT_EQ(Text(), "共4个结果") << c.name;
    }
}

}  // namespace
}  // namespace cineshelf
