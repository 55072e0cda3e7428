#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "library/miss_record.h"

namespace cineshelf {

// The texts every front end shows for the lock.
inline constexpr char kWrongPasswordText[] = "密码错误";
inline constexpr char kPasswordNeededText[] = "需要管理员密码";

// The stored password of the settings file as it is now (its hash, or the old scrambled
// form); empty when none is set.
std::string StoredPasswordForm();

// Whether `entered` is the password of `storedForm`, letter case included (VerifyPassword).
// False when no password is stored, for an empty entry, and for a malformed stored form.
bool PasswordMatches(std::string_view storedForm, std::string_view entered);

// Keeps the commands that change the library or its files to the owner of the password.
// Locked from the start when a password is set; never locked without one. Misses in a row
// make the next try wait one second longer each (1 s, 2 s, 3 s, ...), also across runs: the
// lock read from the settings file keeps its misses in the data folder (MissRecord), shared
// by the window and the command line. The lock says how long to wait rather than sleeping,
// so that a window can keep running and tests need no real time.
class OwnerLock {
  public:
    using Clock = MissRecord::Clock;

    enum class Outcome {
        kUnlocked,  // the password was right (or none is set)
        kWrong,     // a miss: `wait` is the delay before the next try is taken
        kTooSoon,   // tried before the delay of the last miss was over: not even checked
    };
    struct Attempt {
        Outcome outcome;
        std::chrono::seconds wait{0};
    };

    // The password stored in the settings file now, with the misses of MissRecordPath(). A
    // right password in the old scrambled form is replaced by its hash in the file.
    OwnerLock();
    // `storedForm`, with the misses kept in `missFile` (empty: in memory only).
    explicit OwnerLock(std::string storedForm, std::filesystem::path missFile = {});

    bool HasPassword() const { return !storedForm_.empty(); }
    bool IsLocked() const { return HasPassword() && locked_; }

    // Tries `entered` now. A miss counts from the end of its check, which takes a moment.
    Attempt Unlock(std::string_view entered);
    // The same at `now`, the check taking no time (tests need no real time).
    Attempt Unlock(std::string_view entered, Clock::time_point now);
    // What is left of the delay after the last miss (zero when a try is taken now).
    std::chrono::seconds WaitLeft(Clock::time_point now = Clock::now()) const;
    // Locks at once (nothing to ask); does nothing without a password.
    void Relock() { locked_ = true; }

    // Takes a password changed by its owner: the lock stays as it is (whoever changed it
    // knew the old one, or set the first and stays unlocked); without a password it opens.
    void PasswordChanged(std::string storedForm);

  private:
    // `realTime`: the clock is read again after the check, for the time of a miss.
    Attempt Try(std::string_view entered, Clock::time_point now, bool realTime);
    // The misses now: the file's or this lock's own, whichever changed last (a refused
    // write leaves the file behind).
    MissRecord Misses(Clock::time_point now) const;
    void KeepMisses(const MissRecord& record);
    // After a right `entered`: the settings file gets a hash in place of an older form.
    void RenewStoredForm(std::string_view entered);

    std::string storedForm_;
    std::filesystem::path missFile_;
    bool fromSettingsFile_ = false;
    bool locked_ = true;
    MissRecord misses_;
};

}  // namespace cineshelf
