#pragma once

#include <QColor>
#include <Qt>

class QDialog;
class QMouseEvent;
class QPoint;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace cineshelf {

// The frameless windows' own frame: the main window, the settings window and the metadata
// editor draw their border and move and resize themselves through these.

// The faint border of a frameless window.
inline const QColor kWindowBorder{255, 255, 255, 25};

// Fills `window` with the window background and draws the one-pixel border.
void PaintWindowFrame(QWidget* window, const QColor& border = kWindowBorder);

// A left press on `widget` moves its window (the system's move, so window managers snap and
// keep it on screen). True when the press was taken.
bool StartWindowMove(QWidget* widget, QMouseEvent* event);

// The window edges under `position` (in the window's coordinates) within `grip` pixels of
// them; none while the window is maximised.
Qt::Edges ResizeEdgesAt(const QWidget* window, const QPoint& position, int grip);

// The cursor that shows a resize along `edges`; Qt::ArrowCursor for none.
Qt::CursorShape ResizeCursor(Qt::Edges edges);

// A left press within the grip resizes the window (the system's resize). True when the press
// was taken.
bool StartWindowResize(QWidget* window, QMouseEvent* event, int grip);

// Shows the resize cursor for the edge under the mouse, or the window's normal cursor.
void ShowResizeCursor(QWidget* window, QMouseEvent* event, int grip);

// Adds a frameless dialog's title row to `layout`: the dialog's title on the left, a close
// button (which rejects the dialog) on the right. Returns the close button.
QToolButton* AddDialogTitleRow(QDialog* dialog, QVBoxLayout* layout);

}  // namespace cineshelf
