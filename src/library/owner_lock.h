#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace cineshelf {

// The texts every front end shows for the lock.
inline constexpr char kWrongPasswordText[] = "密码错误";
inline constexpr char kPasswordNeededText[] = "需要管理员密码";

// The stored (scrambled) password of the settings file as it is now; empty when none is set.
std::string StoredPasswordForm();

// Whether `entered` is the password of `storedForm`, letter case included. False when no
// password is stored, for an empty entry, and for a stored form that cannot be unscrambled.
bool PasswordMatches(std::string_view storedForm, std::string_view entered);

// Keeps the commands that change the library or its files to the owner of the password.
// Locked from the start when a password is set; never locked without one. Misses in a row
// make the next try wait one second longer each (1 s, 2 s, 3 s, ...); the lock says how long
// rather than sleeping, so that a window can keep running and tests need no real time.
class OwnerLock {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        kUnlocked,  // the password was right (or none is set)
        kWrong,     // a miss: `wait` is the delay before the next try is taken
        kTooSoon,   // tried before the delay of the last miss was over: not even checked
    };
    struct Attempt {
        Outcome outcome;
        std::chrono::seconds wait{0};
    };

    // The password stored in the settings file now.
    OwnerLock();
    explicit OwnerLock(std::string storedForm);

    bool HasPassword() const { return !storedForm_.empty(); }
    bool IsLocked() const { return HasPassword() && locked_; }

    Attempt Unlock(std::string_view entered, Clock::time_point now = Clock::now());
    // What is left of the delay after the last miss (zero when a try is taken now).
    std::chrono::seconds WaitLeft(Clock::time_point now = Clock::now()) const;
    // Locks at once (nothing to ask); does nothing without a password.
    void Relock() { locked_ = true; }

    // Takes a password changed by its owner: the lock stays as it is (whoever changed it
    // knew the old one, or set the first and stays unlocked); without a password it opens.
    void PasswordChanged(std::string storedForm);

  private:
    std::string storedForm_;
    bool locked_ = true;
    int missesInARow_ = 0;
    Clock::time_point nextTry_{};
};

}  // namespace cineshelf
