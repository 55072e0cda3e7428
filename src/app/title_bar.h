#pragma once

#include <QWidget>

namespace cineshelf {

// The window's own title bar: dragging it moves the window, a double click maximises or
// restores it.
class TitleBar : public QWidget {
    Q_OBJECT
  public:
    explicit TitleBar(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Toggles between maximised and normal.
void ToggleMaximised(QWidget* window);

}  // namespace cineshelf
