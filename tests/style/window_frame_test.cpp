#include "style/window_frame.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>

namespace cineshelf {
namespace {

// A 200 × 100 window with a grip of 4 pixels: which edges a press resizes, and the cursor.
TEST(WindowFrameTest, EdgesAndCursorsAlongTheBorder) {
    QWidget window;
    window.resize(200, 100);
    const struct {
        QPoint at;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    } cases[] = {
        {{100, 50}, {}, Qt::ArrowCursor},
        {{0, 50}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{3, 50}, Qt::LeftEdge, Qt::SizeHorCursor},
        {{4, 50}, {}, Qt::ArrowCursor},
        {{196, 50}, Qt::RightEdge, Qt::SizeHorCursor},
        {{100, 0}, Qt::TopEdge, Qt::SizeVerCursor},
        {{100, 99}, Qt::BottomEdge, Qt::SizeVerCursor},
        {{1, 1}, Qt::LeftEdge | Qt::TopEdge, Qt::SizeFDiagCursor},
        {{199, 99}, Qt::RightEdge | Qt::BottomEdge, Qt::SizeFDiagCursor},
        {{199, 0}, Qt::RightEdge | Qt::TopEdge, Qt::SizeBDiagCursor},
        {{0, 99}, Qt::LeftEdge | Qt::BottomEdge, Qt::SizeBDiagCursor},
    };
    for (const auto& [at, edges, cursor] : cases) {
        EXPECT_EQ(ResizeEdgesAt(&window, at, 4), edges) << at.x() << "," << at.y();
        EXPECT_EQ(ResizeCursor(ResizeEdgesAt(&window, at, 4)), cursor) << at.x() << "," << at.y();
    }
}

}  // namespace
}  // namespace cineshelf
