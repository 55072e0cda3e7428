/*
 * Helpers for frameless windows: painting the background and border, handing moves and resizes to
 * the window system, choosing resize cursors and adding a dialog title row. ResizeEdgesAt is the
 * shared test. StartWindowResize and ShowResizeCursor both call it with the same grip, so the
 * cursor shown matches the edges a press would resize.
 */
#include "style/window_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "style/button_style.h"
#include "style/theme.h"

namespace cineshelf {

void PaintWindowFrame(QWidget* window, const QColor& border) {
    QPainter painter(window);
    painter.fillRect(window->rect(), theme::kWindowBackground);
    painter.setPen(border);
    // A one-pixel pen's drawRect covers one pixel past the right and bottom, so the rectangle is
    // shrunk to keep the border inside the widget.
    painter.drawRect(window->rect().adjusted(0, 0, -1, -1));
}

bool StartWindowMove(QWidget* widget, QMouseEvent* event) {
    // Uses the top-level window's native handle, so any child widget can start a move. A widget
    // whose window has no native handle yet leaves the press unhandled.
    QWindow* handle = widget->window()->windowHandle();
    if (event->button() != Qt::LeftButton || handle == nullptr) return false;
    handle->startSystemMove();
    event->accept();
    return true;
}

// grip is the band width in pixels from each edge, and a corner point gets two edges. In an
// 800x600 window with grip 5, the point (797, 2) gives RightEdge and TopEdge. A maximized window
// gets no edges.
Qt::Edges ResizeEdgesAt(const QWidget* window, const QPoint& position, int grip) {
    Qt::Edges edges;
    if (window->isMaximized()) return edges;
    if (position.x() < grip) edges |= Qt::LeftEdge;
    if (position.x() >= window->width() - grip) edges |= Qt::RightEdge;
    if (position.y() < grip) edges |= Qt::TopEdge;
    if (position.y() >= window->height() - grip) edges |= Qt::BottomEdge;
    return edges;
}

Qt::CursorShape ResizeCursor(Qt::Edges edges) {
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    // Diagonals are checked first, so a corner shows a diagonal cursor rather than a straight one.
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    if (top || bottom) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

bool StartWindowResize(QWidget* window, QMouseEvent* event, int grip) {
    const Qt::Edges edges = ResizeEdgesAt(window, event->position().toPoint(), grip);
    QWindow* handle = window->windowHandle();
    if (event->button() != Qt::LeftButton || !edges || handle == nullptr) return false;
    handle->startSystemResize(edges);
    event->accept();
    return true;
}

void ShowResizeCursor(QWidget* window, QMouseEvent* event, int grip) {
    const Qt::Edges edges = ResizeEdgesAt(window, event->position().toPoint(), grip);
    if (edges) {
        window->setCursor(ResizeCursor(edges));
    } else {
        // Outside the grip band, the window goes back to the cursor it would inherit.
        window->unsetCursor();
    }
}

QToolButton* AddDialogTitleRow(QDialog* dialog, QVBoxLayout* layout) {
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(dialog->windowTitle(), dialog);
    caption->setFont(theme::UiFont(11, QFont::DemiBold));
    // Presses on the caption pass through to the dialog beneath it.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(caption);
    titleRow->addStretch(1);
    auto* close = new QToolButton(dialog);
    StyleIconButton(close, "SysBtn\\Btn_close_16.svg", "关闭", 16, 16);
    close->setFixedSize(30, 30);
    // Clicking close rejects the dialog, just as Escape does.
    QObject::connect(close, &QAbstractButton::clicked, dialog, &QDialog::reject);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
    return close;
}

}  // namespace cineshelf
