/*
 * Paints a plain panel-coloured title strip for a frameless window, lets the user drag the window
 * by it and toggles maximised or normal on a left double click, through ToggleMaximised, which
 * other code can call too.
 */
#include "app/title_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "style/theme.h"
#include "style/window_frame.h"

namespace cineshelf {

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    // With the styled background off, the bar's colour comes only from paintEvent.
    setAttribute(Qt::WA_StyledBackground, false);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (StartWindowMove(this, event)) return;
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // window() is the top-level window, so the whole window toggles, not the bar.
        ToggleMaximised(window());
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::kPanelBackground);
}

void ToggleMaximised(QWidget* window) {
    if (window->isMaximized()) {
        window->showNormal();
    } else {
        window->showMaximized();
    }
}

}  // namespace cineshelf
