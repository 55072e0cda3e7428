#include "library/owner_lock.h"

#include "library/password.h"
#include "library/settings.h"

namespace cineshelf {

std::string StoredPasswordForm() { return ReadSetting(ini::kSecuritySection, ini::kPassword); }

bool PasswordMatches(std::string_view storedForm, std::string_view entered) {
    if (storedForm.empty() || entered.empty()) return false;
    try {
        return UnscramblePassword(storedForm, kPasswordKey) == entered;
    } catch (const PasswordFormatError&) {
        return false;
    }
}

OwnerLock::OwnerLock() : OwnerLock(StoredPasswordForm()) {}

OwnerLock::OwnerLock(std::string storedForm) : storedForm_(std::move(storedForm)) {}

OwnerLock::Attempt OwnerLock::Unlock(std::string_view entered, Clock::time_point now) {
    if (!HasPassword()) return {Outcome::kUnlocked};
    if (const auto left = WaitLeft(now); left > std::chrono::seconds(0)) {
        return {Outcome::kTooSoon, left};
    }
    if (PasswordMatches(storedForm_, entered)) {
        locked_ = false;
        missesInARow_ = 0;
        return {Outcome::kUnlocked};
    }
    ++missesInARow_;
    const std::chrono::seconds wait(missesInARow_);
    nextTry_ = now + wait;
    return {Outcome::kWrong, wait};
}

std::chrono::seconds OwnerLock::WaitLeft(Clock::time_point now) const {
    if (missesInARow_ == 0 || now >= nextTry_) return std::chrono::seconds(0);
    // Rounded up: "wait 0 seconds" while a try is still refused would be a lie.
    return std::chrono::ceil<std::chrono::seconds>(nextTry_ - now);
}

void OwnerLock::PasswordChanged(std::string storedForm) {
    // A first password leaves its owner in: it locks at the next start or the next relock.
    if (!HasPassword()) locked_ = false;
    storedForm_ = std::move(storedForm);
    if (!HasPassword()) missesInARow_ = 0;
}

}  // namespace cineshelf
