#include "library/owner_lock.h"

#include <gtest/gtest.h>

#include "library/password.h"
#include "library/settings.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using std::chrono::seconds;
using Outcome = OwnerLock::Outcome;

TEST(OwnerLockTest, WithoutAPasswordNothingIsEverLocked) {
    test::TempHome home;
    OwnerLock lock;  // no settings file at all
    EXPECT_FALSE(lock.HasPassword());
    EXPECT_FALSE(lock.IsLocked());
    lock.Relock();
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.Unlock("anything").outcome, Outcome::kUnlocked);
    EXPECT_FALSE(PasswordMatches("", ""));
}

TEST(OwnerLockTest, ReadsTheStoredPasswordAndStartsLocked) {
    test::TempHome home;
    WriteSetting(ini::kSecuritySection, ini::kPassword, ScramblePassword("s3cret", kPasswordKey));
    OwnerLock lock;
    EXPECT_TRUE(lock.HasPassword());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_TRUE(PasswordMatches(StoredPasswordForm(), "s3cret"));
}

TEST(OwnerLockTest, OnlyTheExactPasswordUnlocks) {
    const std::string stored = ScramblePassword("Open Sesame", kPasswordKey);
    for (const std::string_view wrong : {"", "open sesame", "Open Sesam", "Open Sesame ", "x"}) {
        SCOPED_TRACE(std::string(wrong));
        OwnerLock lock(stored);
        EXPECT_EQ(lock.Unlock(wrong).outcome, Outcome::kWrong);
        EXPECT_TRUE(lock.IsLocked());
    }
    OwnerLock lock(stored);
    EXPECT_EQ(lock.Unlock("Open Sesame").outcome, Outcome::kUnlocked);
    EXPECT_FALSE(lock.IsLocked());
    // A stored form that cannot be unscrambled keeps the lock shut rather than opening it.
    EXPECT_EQ(OwnerLock("4").Unlock("4").outcome, Outcome::kWrong);
    EXPECT_EQ(OwnerLock("zz41").Unlock("").outcome, Outcome::kWrong);
}

// Each miss in a row makes the next try wait a second longer; a try within the wait is not
// even checked, so guessing faster gains nothing; the right password ends the series.
TEST(OwnerLockTest, MissesInARowWaitOneSecondLongerEach) {
    OwnerLock lock(ScramblePassword("pw", kPasswordKey));
    auto now = OwnerLock::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_EQ(lock.WaitLeft(now), seconds(0));

    for (int miss = 1; miss <= 4; ++miss) {
        SCOPED_TRACE(miss);
        const auto attempt = lock.Unlock("nope", now);
        ASSERT_EQ(attempt.outcome, Outcome::kWrong);
        EXPECT_EQ(attempt.wait, seconds(miss));
        EXPECT_EQ(lock.WaitLeft(now), seconds(miss));
        // Within the wait even the right password is refused, and the series does not grow.
        const auto early = lock.Unlock("pw", now + seconds(miss) - std::chrono::milliseconds(1));
        EXPECT_EQ(early.outcome, Outcome::kTooSoon);
        EXPECT_EQ(early.wait, seconds(1)) << "rounded up, never zero";
        EXPECT_TRUE(lock.IsLocked());
        now += seconds(miss);
        EXPECT_EQ(lock.WaitLeft(now), seconds(0));
    }
    EXPECT_EQ(lock.Unlock("pw", now).outcome, Outcome::kUnlocked);
    // After a success the next miss starts again at one second.
    lock.Relock();
    EXPECT_EQ(lock.Unlock("nope", now).wait, seconds(1));
}

TEST(OwnerLockTest, RelocksAndFollowsAChangedPassword) {
    OwnerLock lock(ScramblePassword("old", kPasswordKey));
    ASSERT_EQ(lock.Unlock("old").outcome, Outcome::kUnlocked);
    lock.Relock();
    EXPECT_TRUE(lock.IsLocked());
    ASSERT_EQ(lock.Unlock("old").outcome, Outcome::kUnlocked);

    // Changed by its owner while unlocked: stays open, and the new password is the one asked.
    lock.PasswordChanged(ScramblePassword("new", kPasswordKey));
    EXPECT_FALSE(lock.IsLocked());
    lock.Relock();
    EXPECT_EQ(lock.Unlock("old").outcome, Outcome::kWrong);

    // Removed: open for good. Set again: the one who set it stays in until the next relock.
    lock.PasswordChanged("");
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_EQ(lock.WaitLeft(), seconds(0));
    lock.PasswordChanged(ScramblePassword("third", kPasswordKey));
    EXPECT_FALSE(lock.IsLocked());
    lock.Relock();
    EXPECT_TRUE(lock.IsLocked());
}

}  // namespace
}  // namespace cineshelf
