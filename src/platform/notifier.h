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

// Asks `text` with 是 and 否 buttons (否 the default); true for 是.
inline bool AskWithMessageBox(QWidget* owner, const QString& caption, const QString& text) {
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

class MessageBoxNotifier : public Notifier {
  public:
    void Show(QWidget* owner, const QString& text, const QString& caption) override {
        QMessageBox::information(owner, caption, text, QMessageBox::Ok);
    }
};

}  // namespace cineshelf
