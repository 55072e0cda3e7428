/*
 * Builds the 安全 page with fields for the current, new and repeated password and a checkable clear
 * button, and works out what a save does to the stored administrator password. Load reads the
 * stored form from the settings file. The current-password row and the clear button show only when
 * a stored password exists. Check must pass before NewStoredForm is used. NewStoredForm then gives
 * no value when the new fields are empty, an empty text to clear, or the hash of the new password.
 */
#include "settings_ui/security_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/owner_lock.h"
#include "library/password.h"
#include "library/settings.h"
#include "platform/element_id.h"
#include "platform/text.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"

namespace cineshelf {
namespace {

// The password fields hold at most this many characters.
constexpr int kPasswordMaxLength = 259;

QLineEdit* PasswordEdit(QWidget* page, int id) {
    auto* edit = new QLineEdit(page);
    SetElementId(edit, id);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordMaxLength);
    edit->setMinimumHeight(28);
    return edit;
}

}  // namespace

SecurityPage::SecurityPage(QWidget* parent) : QWidget(parent) {
    SetElementId(this, settings_id::kSecurityPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    passwordHeading_ = MakePageTitle(QString(), this);
    SetElementId(passwordHeading_, settings_id::kPasswordHeading);
    layout->addWidget(passwordHeading_);

    QGridLayout* form = MakeForm();
    currentPassword_ = PasswordEdit(this, settings_id::kCurrentPasswordEdit);
    QLabel* currentLabel = MakeLabel(QStringLiteral("当前密码"), this);
    currentPasswordRow_ = {currentLabel, currentPassword_};
    password_ = PasswordEdit(this, settings_id::kPasswordEdit);
    passwordRepeat_ = PasswordEdit(this, settings_id::kPasswordRepeatEdit);
    form->addWidget(currentLabel, 0, 0, Qt::AlignVCenter);
    form->addWidget(currentPassword_, 0, 1);
    form->addWidget(MakeLabel(QStringLiteral("新密码"), this), 1, 0, Qt::AlignVCenter);
    form->addWidget(password_, 1, 1);
    form->addWidget(MakeLabel(QStringLiteral("确认密码"), this), 2, 0, Qt::AlignVCenter);
    form->addWidget(passwordRepeat_, 2, 1);
    form->addWidget(
        MakeHint(QStringLiteral("两次输入相同的密码,保存后生效;两栏都留空则不改动现有密码。"
                                "修改或清除已有的密码需要输入当前密码。"),
                 this),
        3, 1);
    clearPassword_ =
        MakeTextButton(this, settings_id::kClearPasswordButton, QStringLiteral("清除密码"), [this] {
            // The new password fields mean nothing while checked.
            const bool clearing = clearPassword_->isChecked();
            password_->setEnabled(!clearing);
            passwordRepeat_->setEnabled(!clearing);
            password_->setPlaceholderText(
                clearing ? QStringLiteral("保存后清除密码;再按一次“清除密码”取消") : QString());
        });
    clearPassword_->setCheckable(true);
    clearPassword_->setToolTip(QStringLiteral("保存时清除管理员密码 (需要当前密码)"));
    form->addWidget(clearPassword_, 4, 1, Qt::AlignLeft);

    layout->addLayout(form);
    layout->addStretch(1);
}

void SecurityPage::Load(const Settings& settings) {
    passwordHeading_->setText(settings.password.empty() ? QStringLiteral("创建管理员密码")
                                                        : QStringLiteral("修改管理员密码"));
    // The file decides, not memory: the lock reads the file too.
    storedPassword_ = StoredPasswordForm();
    // Hiding the row and the button leaves a first password creatable without any current one.
    for (QWidget* part : currentPasswordRow_) part->setVisible(!storedPassword_.empty());
    clearPassword_->setVisible(!storedPassword_.empty());
}

bool SecurityPage::Clearing() const {
    // With no stored password the clear button is hidden, and a checked state then counts for
    // nothing.
    return clearPassword_->isChecked() && !storedPassword_.empty();
}

std::optional<SaveRefusal> SecurityPage::Check() {
    const QString password = password_->text();
    // Two empty fields match and pass this step; a mismatch is refused before the current password
    // is looked at.
    if (password != passwordRepeat_->text()) {
        passwordRepeat_->setFocus();
        passwordRepeat_->selectAll();
        return SaveRefusal{QStringLiteral("两次输入的密码不一致,请重新输入确认密码"),
                           QStringLiteral("提示")};
    }
    // The current password is required only when a stored one would be changed or cleared, so
    // creating a first password needs none.
    if ((Clearing() || !password.isEmpty()) && !storedPassword_.empty() &&
        !PasswordMatches(storedPassword_, ToUtf8(currentPassword_->text()))) {
        currentPassword_->setFocus();
        currentPassword_->selectAll();
        return SaveRefusal{QStringLiteral("当前密码不正确,未保存任何设置"),
                           ToQString(kWrongPasswordText)};
    }
    return std::nullopt;
}

std::optional<std::string> SecurityPage::NewStoredForm() const {
    // Clearing wins over any text left in the new-password field.
    if (Clearing()) return std::string();
    if (password_->text().isEmpty()) return std::nullopt;
    // The stored form is the hash of the UTF-8 bytes of the new password, never the text itself.
    return HashPassword(ToUtf8(password_->text()));
}

}  // namespace cineshelf
