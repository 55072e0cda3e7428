#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace cineshelf {

// Asks the administrator password. Windows reach it through AppPasswordPrompt(), so tests
// can answer in place of the dialog.
class PasswordPrompt {
  public:
    virtual ~PasswordPrompt() = default;
    // The entered password; nothing when the user cancels. `wait` is how long the lock still
    // takes no try after the last miss: the prompt lets the user answer only after it.
    virtual std::optional<QString> Ask(QWidget* owner, const QString& reason,
                                       std::chrono::seconds wait) = 0;
};

// The small dark password dialog: a masked field, 确定 and 取消. While the wait of the last
// miss runs, 确定 stays disabled and counts the seconds down (the window keeps running).
class PasswordDialog : public QDialog {
    Q_OBJECT
  public:
    PasswordDialog(QWidget* owner, const QString& reason, std::chrono::seconds wait);

    QString Entered() const;
    QLineEdit* Field() const { return field_; }
    QPushButton* OkButton() const { return ok_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void Tick();

    QLineEdit* field_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* waitText_ = nullptr;
    QTimer* countdown_ = nullptr;
    int secondsLeft_ = 0;
};

class DialogPasswordPrompt : public PasswordPrompt {
  public:
    std::optional<QString> Ask(QWidget* owner, const QString& reason,
                               std::chrono::seconds wait) override;
};

// The prompt the windows use: DialogPasswordPrompt unless replaced. SetAppPasswordPrompt
// (nullptr) restores the dialog; the replacement must outlive its use.
PasswordPrompt& AppPasswordPrompt();
void SetAppPasswordPrompt(PasswordPrompt* prompt);

}  // namespace cineshelf
