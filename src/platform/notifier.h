#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace cineshelf {

// The notices a window shows (a message box with an OK button), behind an interface so
// tests can see them without a modal dialog.
class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void Show(QWidget* owner, const QString& text, const QString& caption) = 0;
};

class MessageBoxNotifier : public Notifier {
  public:
    void Show(QWidget* owner, const QString& text, const QString& caption) override {
        QMessageBox::information(owner, caption, text, QMessageBox::Ok);
    }
};

}  // namespace cineshelf
