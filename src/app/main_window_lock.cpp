// The main window's owner lock: the password asked before guarded commands, the unlock
// button, and the private films hidden while locked.
#include "app/main_window.h"

#include <QToolButton>

#include "app/password_prompt.h"
#include "library/password.h"
#include "library/settings.h"
#include "style/button_style.h"

namespace cineshelf {

bool MainWindow::ConfirmOwner() {
    OwnerLock& lock = library_.Lock();
    if (!lock.IsLocked()) return true;
    const auto entered =
        AppPasswordPrompt().Ask(this, QStringLiteral("这项操作需要管理员密码。"), lock.WaitLeft());
    if (!entered) return false;
    const auto attempt = lock.Unlock(entered->toStdString());
    switch (attempt.outcome) {
        case OwnerLock::Outcome::kUnlocked:
            ChangeSettings([](Settings& settings) { settings.unlockState = 1; });
            ShowLockState();
            // The command asking goes on with the item it was given: the private films join
            // the wall at the next listing, not under its feet.
            library_.Store().SetPrivateHidden(false);
            return true;
        case OwnerLock::Outcome::kWrong:
            ShowNotice(kWrongPasswordText, "提示");
            return false;
        case OwnerLock::Outcome::kTooSoon:
            ShowNotice(std::string(kWrongPasswordText) + ",请等待 " +
                           std::to_string(attempt.wait.count()) + " 秒后再试",
                       "提示");
            return false;
    }
    return false;
}

void MainWindow::ToggleLock() {
    // The wall was listed with private films hidden or shown as the store says now; an unlock
    // below changes the store's side at once.
    const bool wallHidesPrivate = library_.Store().PrivateHidden();
    OwnerLock& lock = library_.Lock();
    if (!lock.HasPassword()) {
        ShowNotice("尚未设置管理员密码,可在设置的“安全设置”页中设置。", "提示");
    } else if (lock.IsLocked()) {
        ConfirmOwner();
    } else {
        lock.Relock();
        ChangeSettings([](Settings& settings) { settings.unlockState = 0; });
    }
    ShowLockState();
    FollowLockInListing(wallHidesPrivate);
}

void MainWindow::ShowLockState() {
    const OwnerLock& lock = library_.Lock();
    if (!lock.HasPassword()) {
        StyleIconButton(unlockButton_, "SysBtn\\Unlock.svg", "未设置管理员密码", 20, 20);
    } else if (lock.IsLocked()) {
        StyleIconButton(unlockButton_, "SysBtn\\Lock.svg", "解锁", 20, 20);
    } else {
        StyleIconButton(unlockButton_, "SysBtn\\Unlock.svg", "锁定", 20, 20);
    }
}

void MainWindow::FollowLockInListing(bool wallHidesPrivate) {
    const bool hidePrivate = IsLocked();
    if (!library_.IsOpen() || wallHidesPrivate == hidePrivate) return;
    library_.Store().SetPrivateHidden(hidePrivate);
    if (Wired()) library_.RelistShown();
}

}  // namespace cineshelf
