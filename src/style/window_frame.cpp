#include "style/window_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "style/theme.h"

namespace cineshelf {

void PaintWindowFrame(QWidget* window, const QColor& border) {
    QPainter painter(window);
    painter.fillRect(window->rect(), theme::kWindowBackground);
    painter.setPen(border);
    painter.drawRect(window->rect().adjusted(0, 0, -1, -1));
}

bool StartWindowMove(QWidget* widget, QMouseEvent* event) {
    QWindow* handle = widget->window()->windowHandle();
    if (event->button() != Qt::LeftButton || handle == nullptr) return false;
    handle->startSystemMove();
    event->accept();
    return true;
}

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
        window->unsetCursor();
    }
}

}  // namespace cineshelf
