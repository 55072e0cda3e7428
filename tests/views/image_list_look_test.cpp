// The rules behind what each poster shows: subtitle, title alignment, corner radius, spacings,
// item size and the play button's hit area.
#include <gtest/gtest.h>

#include "support/case_names.h"
#include "views/poster_look.h"

namespace cineshelf {
namespace {

struct SubtitleCase {
    const char* runtime;
    const char* mode;
    const char* expected;
};

void PrintTo(const SubtitleCase& c, std::ostream* out) {
    *out << test::Quoted(c.runtime) << " in mode " << test::Quoted(c.mode);
}

class PosterSubtitleTest : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(PosterSubtitleTest, FollowsTheFirstRuleThatApplies) {
    const SubtitleCase& c = GetParam();
    EXPECT_EQ(PosterSubtitle(c.runtime, c.mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PosterSubtitleTest,
    ::testing::Values(
        // No date at all says so, whatever the mode, even when subtitles are off.
        SubtitleCase{"", "年月日", "暂无数据"}, SubtitleCase{"", "年", "暂无数据"},
        SubtitleCase{"", "不显示", "暂无数据"}, SubtitleCase{"", "", "暂无数据"},
        SubtitleCase{"2019-05-17", "不显示", ""},
        SubtitleCase{"2019-05-17", "年月日", "2019-05-17"},
        SubtitleCase{"暂无信息", "年月日", "暂无信息"},
        // The year is the part before the first "-"; a text without one shows whole.
        SubtitleCase{"2019-05-17", "年", "2019"}, SubtitleCase{"2019", "年", "2019"},
        SubtitleCase{"暂无信息", "年", "暂无信息"}, SubtitleCase{"-05-17", "年", ""},
        // Any other mode shows nothing (the settings file may hold anything).
        SubtitleCase{"2019-05-17", "", ""}, SubtitleCase{"2019-05-17", "月", ""},
        SubtitleCase{"2019-05-17", "年 ", ""}));

TEST(PosterTitleAlignmentTest, KnowsTheThreeValuesAndLeavesOthersAlone) {
    EXPECT_EQ(PosterTitleAlignment("左"), Qt::AlignLeft);
    EXPECT_EQ(PosterTitleAlignment("中"), Qt::AlignHCenter);
    EXPECT_EQ(PosterTitleAlignment("右"), Qt::AlignRight);
    for (const char* other : {"", "left", "居中", " 中", "左右"}) {
        EXPECT_FALSE(PosterTitleAlignment(other).has_value()) << other;
    }
}

struct NumberCase {
    const char* text;
    int radius;
    int spacing;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << test::Quoted(c.text); }

class PosterNumberSettingTest : public ::testing::TestWithParam<NumberCase> {};

// The radius falls back to square corners, a spacing to the default gap of 12.
TEST_P(PosterNumberSettingTest, ReadsWholeNumbersOnly) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(PosterCornerRadius(c.text), c.radius) << c.text;
    EXPECT_EQ(PosterSpacing(c.text), c.spacing) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, PosterNumberSettingTest,
    ::testing::Values(NumberCase{"8", 8, 8}, NumberCase{"0", 0, 0}, NumberCase{" 20 ", 20, 20},
                      NumberCase{"+5", 5, 5}, NumberCase{"", 0, 12}, NumberCase{"abc", 0, 12},
                      NumberCase{"12px", 0, 12}, NumberCase{"7.5", 0, 12}, NumberCase{"-3", 0, 12},
                      NumberCase{"99999999999", 0, 12}, NumberCase{"0x10", 0, 12}));

TEST(PosterItemSizeTest, DropsTheSubtitleLineOnlyForNoSubtitle) {
    EXPECT_EQ(PosterItemSize("不显示"), QSize(180, 290));
    EXPECT_EQ(PosterItemSize("年月日"), QSize(180, 310));
    EXPECT_EQ(PosterItemSize("年"), QSize(180, 310));
    EXPECT_EQ(PosterItemSize(""), QSize(180, 310));
}

TEST(PosterGeometryTest, TextLinesHangFromThePosterFrame) {
    const QRect rest = PosterFrameRect(kPosterRestSize);
    const QRect hover = PosterFrameRect(kPosterHoverSize);
    EXPECT_EQ(hover, QRect(0, 0, 180, 270));  // the enlarged poster fills the item's top
    EXPECT_EQ(rest.center(), hover.center());
    EXPECT_EQ(rest.size(), QSize(160, 240));
    const QRect title = TitleRect(rest);
    EXPECT_EQ(title.top(), rest.top() + 240 + 4);
    EXPECT_EQ(title.top() + title.height(), rest.top() + 240 + 24);
    EXPECT_EQ(title.left(), rest.left());
    EXPECT_EQ(title.width(), rest.width());
    const QRect subtitle = SubtitleRect(rest);
    EXPECT_EQ(subtitle.top(), rest.top() + 240 + 23);
    EXPECT_EQ(subtitle.top() + subtitle.height(), rest.top() + 240 + 43);
    // The rename box covers the title line of the enlarged poster.
    EXPECT_EQ(RenameBoxRect(180), QRect(0, 272, 180, 18));
}

struct HitCase {
    QPoint point;
    bool hit;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.point.x() << "," << c.point.y(); }

class PlayButtonHitTest : public ::testing::TestWithParam<HitCase> {};

// A 30 x 30 button at (75, 120) spans 75..105 and 120..150, both edges included.
TEST_P(PlayButtonHitTest, IncludesTheEdges) {
    const QRect button = PlayButtonRect(kPlayHoverSize);
    ASSERT_EQ(button, QRect(75, 120, 30, 30));
    EXPECT_EQ(PlayButtonHit(button, GetParam().point), GetParam().hit)
        << GetParam().point.x() << "," << GetParam().point.y();
}

INSTANTIATE_TEST_SUITE_P(Edges, PlayButtonHitTest,
                         ::testing::Values(HitCase{{75, 120}, true}, HitCase{{105, 150}, true},
                                           HitCase{{105, 120}, true}, HitCase{{75, 150}, true},
                                           HitCase{{90, 135}, true}, HitCase{{74, 120}, false},
                                           HitCase{{75, 119}, false}, HitCase{{106, 150}, false},
                                           HitCase{{105, 151}, false}, HitCase{{10, 10}, false}));

TEST(PlayButtonHitTest, AButtonWithoutSizeIsNeverHit) {
    const QRect none = PlayButtonRect(kPlayRestSize);
    EXPECT_FALSE(PlayButtonHit(none, none.topLeft()));
    EXPECT_FALSE(PlayButtonHit(QRect(90, 135, 0, 30), {90, 140}));
}

}  // namespace
}  // namespace cineshelf
