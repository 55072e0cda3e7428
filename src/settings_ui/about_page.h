#pragma once

#include <QWidget>

namespace cineshelf {

// The settings window's 关于 page: the program's name and version.
class AboutPage : public QWidget {
    Q_OBJECT
  public:
    explicit AboutPage(QWidget* parent);
};

}  // namespace cineshelf
