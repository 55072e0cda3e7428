#pragma once

#include <QList>
#include <QWidget>
#include <optional>
#include <string>

#include "settings_ui/setting_to_save.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cineshelf {

struct Settings;

// The settings window's 安全 page: the administrator password, created, changed or cleared.
// A stored password is changed or cleared only with the current one.
class SecurityPage : public QWidget {
    Q_OBJECT
  public:
    explicit SecurityPage(QWidget* parent);

    void Load(const Settings& settings);
    // Refuses new passwords that differ or cannot be kept, and a wrong current password (the
    // current field then has the focus). Checked before anything else is saved.
    std::optional<SaveRefusal> Check();
    // What the save writes as the stored password: nothing to change, empty to clear it, or
    // the new password's stored form. Only after Check passed.
    std::optional<std::string> NewStoredForm() const;

  private:
    bool Clearing() const;

    QLabel* passwordHeading_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* passwordRepeat_ = nullptr;
    QLineEdit* currentPassword_ = nullptr;
    QPushButton* clearPassword_ = nullptr;
    QList<QWidget*> currentPasswordRow_;  // the label and the field, shown together
    std::string storedPassword_;          // the stored password when the window opened
};

}  // namespace cineshelf
