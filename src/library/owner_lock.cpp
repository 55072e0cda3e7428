#include "library/owner_lock.h"

#include "library/password.h"
#include "library/settings.h"

namespace cineshelf {

std::string StoredPasswordForm() { return ReadSetting(ini::kSecuritySection, ini::kPassword); }

bool PasswordMatches(std::string_view storedForm, std::string_view entered) {
    return VerifyPassword(storedForm, entered);
}

OwnerLock::OwnerLock() : OwnerLock(StoredPasswordForm(), MissRecordPath()) {
    fromSettingsFile_ = true;
}

OwnerLock::OwnerLock(std::string storedForm, std::filesystem::path missFile)
    : storedForm_(std::move(storedForm)), missFile_(std::move(missFile)) {}

OwnerLock::Attempt OwnerLock::Unlock(std::string_view entered) {
    return Try(entered, Clock::now(), true);
}

OwnerLock::Attempt OwnerLock::Unlock(std::string_view entered, Clock::time_point now) {
    return Try(entered, now, false);
}

OwnerLock::Attempt OwnerLock::Try(std::string_view entered, Clock::time_point now, bool realTime) {
    if (!HasPassword()) return {Outcome::kUnlocked};
    if (const auto left = WaitLeft(now); left > std::chrono::seconds(0)) {
        return {Outcome::kTooSoon, left};
    }
    if (PasswordMatches(storedForm_, entered)) {
        locked_ = false;
        if (Misses(now).missesInARow > 0) KeepMisses({0, now});
        if (fromSettingsFile_) RenewStoredForm(entered);
        return {Outcome::kUnlocked};
    }
    // Counted from the end of the check (a slow check under load must not eat the wait), over
    // the misses as they are then (another run may have missed meanwhile).
    const Clock::time_point missed = realTime ? Clock::now() : now;
    MissRecord record = Misses(missed);
    record.missesInARow += 1;
    record.updated = missed;
    KeepMisses(record);
    return {Outcome::kWrong, std::chrono::seconds(record.missesInARow)};
}

std::chrono::seconds OwnerLock::WaitLeft(Clock::time_point now) const {
    const MissRecord record = Misses(now);
    const auto nextTry = record.updated + std::chrono::seconds(record.missesInARow);
    if (record.missesInARow == 0 || now >= nextTry) return std::chrono::seconds(0);
    // Rounded up: "wait 0 seconds" while a try is still refused would be a lie.
    return std::chrono::ceil<std::chrono::seconds>(nextTry - now);
}

void OwnerLock::PasswordChanged(std::string storedForm) {
    // A first password leaves its owner in: it locks at the next start or the next relock.
    if (!HasPassword()) locked_ = false;
    storedForm_ = std::move(storedForm);
    if (!HasPassword() && Misses(Clock::now()).missesInARow > 0) KeepMisses({0, Clock::now()});
}

MissRecord OwnerLock::Misses(Clock::time_point now) const {
    MissRecord own = misses_;
    if (own.updated > now) own.updated = now;
    if (now - own.updated > kMissesForgottenAfter) own.missesInARow = 0;
    if (missFile_.empty()) return own;
    const MissRecord kept = ReadMissRecord(missFile_, now);
    return kept.updated >= own.updated ? kept : own;
}

void OwnerLock::KeepMisses(const MissRecord& record) {
    misses_ = record;
    if (!missFile_.empty()) WriteMissRecord(missFile_, record);
}

void OwnerLock::RenewStoredForm(std::string_view entered) {
    if (!NeedsNewHash(storedForm_)) return;
    try {
        // Only over the form just checked: a password changed meanwhile stays as it is.
        if (StoredPasswordForm() != storedForm_) return;
        std::string renewed = HashPassword(entered);
        // The INI writer changes this one line and keeps every other byte of the file.
        WriteSetting(ini::kSecuritySection, ini::kPassword, renewed);
        ChangeSettings([&](Settings& settings) {
            if (settings.password == storedForm_) settings.password = renewed;
        });
        storedForm_ = std::move(renewed);
    } catch (const std::exception&) {
        // A file that cannot be written keeps the older form, which still unlocks.
    }
}

}  // namespace cineshelf
