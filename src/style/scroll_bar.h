#pragma once

class QAbstractScrollArea;
class QScrollBar;

// The slim scroll bar: 7 pixels wide, no arrow buttons, a transparent groove and a slider
// ("scrollbar_normal.png" stretched with 2-pixel borders) at alpha 150, 255 under the mouse
// or while dragged, never shorter than 100 pixels. Horizontal bars are switched off.
namespace cineshelf {

void StyleScrollBar(QAbstractScrollArea* area);
// Styles one vertical scroll bar on its own.
void StyleScrollBar(QScrollBar* bar);

}  // namespace cineshelf
