#pragma once

#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "views/image_list_view.h"

namespace cineshelf::test {

// The wall's first row as laid out: its columns and the blank left of its first item and
// right of its last one, in the view's coordinates. The right blank ends where the room the
// view keeps for its scroll bar begins (kept whether the bar shows or not).
struct WallColumns {
    int count = 0;
    int expectedCount = 0;  // the cells that fit the view's width: what centring must keep
    int leftGap = 0;
    int rightGap = 0;
};

inline WallColumns MeasureWallColumns(ImageListView& view, int group) {
    WallColumns columns;
    const int barRoom =
        view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
    const int room = view.width() - 2 * view.frameWidth() - barRoom;
    const int cell = view.ItemSize().width() + view.ColumnSpace();
    columns.expectedCount = std::max(1, room / cell);
    columns.count = view.ColumnCount();
    if (columns.count == 0) return columns;
    const QRect first = view.ItemRect(group, 0);
    const QRect last = view.ItemRect(group, columns.count - 1);
    const int left = view.viewport()->mapTo(&view, first.topLeft()).x();
    const int right = view.viewport()->mapTo(&view, last.topLeft()).x() + last.width();
    columns.leftGap = left - view.frameWidth();
    columns.rightGap = room + view.frameWidth() - right;
    return columns;
}

}  // namespace cineshelf::test
