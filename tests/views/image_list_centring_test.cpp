// The wall's columns are centred: the blank left of the first column and right of the last
// one are the same, and centring never costs a column.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "support/wall_columns.h"
#include "views/image_list_fixture.h"

namespace cineshelf::test {
namespace {

struct CentringCase {
    int width;
    int films;  // few: one row and no scroll bar; many: the scroll bar shows
};

class WallCentring : public WallFixture, public ::testing::WithParamInterface<CentringCase> {};

TEST_P(WallCentring, ColumnsKeepTheirCountAndTheEdgesTheSameGap) {
    const CentringCase& c = GetParam();
    for (int i = 0; i < c.films; ++i) Add(0, "/films/" + std::to_string(i) + ".mkv");
    window.resize(c.width, 700);
    Show();
    ASSERT_EQ(View().width(), c.width);

    const WallColumns columns = MeasureWallColumns(View(), 0);
    EXPECT_EQ(columns.count, std::min(columns.expectedCount, c.films));
    if (c.films > columns.count) {
        EXPECT_NEAR(columns.leftGap, columns.rightGap, 1)
            << columns.leftGap << " left, " << columns.rightGap << " right";
        EXPECT_GE(columns.leftGap, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, WallCentring,
                         ::testing::Values(CentringCase{600, 40}, CentringCase{783, 40},
                                           CentringCase{844, 40}, CentringCase{1000, 40},
                                           CentringCase{1600, 40}, CentringCase{1600, 12},
                                           CentringCase{600, 5}, CentringCase{783, 5},
                                           CentringCase{250, 5}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "Wide" +
                                    std::to_string(test.param.films) + "Films";
                         });

TEST_F(WallCentring, AWiderColumnGapIsSplitAtBothEdgesToo) {
    for (int i = 0; i < 30; ++i) Add(0, "/films/" + std::to_string(i) + ".mkv");
    View().SetColumnSpace(40);
    window.resize(1111, 700);
    Show();
    const WallColumns columns = MeasureWallColumns(View(), 0);
    EXPECT_EQ(columns.count, columns.expectedCount);
    EXPECT_NEAR(columns.leftGap, columns.rightGap, 1);
    // A press in the middle of the first poster finds it where it is drawn.
    const QRect first = View().ItemRect(0, 0);
    EXPECT_EQ(View().ItemAt(first.center()), std::make_optional(std::pair{0, 0}));
}

}  // namespace
}  // namespace cineshelf::test
