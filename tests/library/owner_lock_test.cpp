#include "library/owner_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "library/password.h"
#include "library/settings.h"
#include "support/quick_hash.h"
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

// A settings file of an older version: the password scrambled, with other settings, a
// comment, CR LF line ends and a byte-order mark, none of which a successful unlock may touch.
std::string OlderSettingsFile(const std::string& storedPassword) {
    return "\xEF\xBB\xBF; 旧版本写的设置\r\n[过滤]\r\n媒体库=/films|/more films\r\n"
           "[安全设置]\r\n密码=" +
           storedPassword + "\r\n\r\n[联网设置]\r\n密钥=abc123\r\n[海报设置]\r\n圆角 = 5 \r\n";
}

TEST(OwnerLockTest, ARightPasswordInTheOldFormIsReplacedByItsHash) {
    test::TempHome home;
    const std::string old = ScramblePassword("Tr0ub4dor", kPasswordKey);
    test::WriteFile(SettingsFilePath(), OlderSettingsFile(old));
    LoadSettings();

    // A miss leaves the file as it was.
    OwnerLock lock;
    EXPECT_EQ(lock.Unlock("tr0ub4dor").outcome, Outcome::kWrong);
    EXPECT_EQ(test::ReadFile(SettingsFilePath()), OlderSettingsFile(old));

    OwnerLock next;
    ASSERT_EQ(next.Unlock("Tr0ub4dor", OwnerLock::Clock::now() + seconds(2)).outcome,
              Outcome::kUnlocked);
    const std::string renewed = StoredPasswordForm();
    EXPECT_TRUE(renewed.starts_with("$argon2id$")) << renewed;
    EXPECT_EQ(test::ReadFile(SettingsFilePath()), OlderSettingsFile(renewed))
        << "every other byte as it was";
    EXPECT_EQ(GetSettings().password, renewed);

    // The hash unlocks from then on, and is not made again.
    OwnerLock afterwards;
    EXPECT_EQ(afterwards.Unlock("Tr0ub4dor").outcome, Outcome::kUnlocked);
    EXPECT_EQ(StoredPasswordForm(), renewed);
}

// A lock made from a stored form alone (a test, or a form the file no longer holds) never
// writes the settings file.
TEST(OwnerLockTest, OnlyTheFormTheFileHoldsIsReplaced) {
    test::TempHome home;
    const std::string inFile = ScramblePassword("one", kPasswordKey);
    test::WriteFile(SettingsFilePath(), OlderSettingsFile(inFile));
    EXPECT_EQ(OwnerLock(ScramblePassword("one", kPasswordKey)).Unlock("one").outcome,
              Outcome::kUnlocked);
    EXPECT_EQ(test::ReadFile(SettingsFilePath()), OlderSettingsFile(inFile));

    OwnerLock lock;  // reads "one"; the password is changed before it is given
    test::WriteFile(SettingsFilePath(), OlderSettingsFile(ScramblePassword("two", kPasswordKey)));
    const std::string changed = test::ReadFile(SettingsFilePath());
    EXPECT_EQ(lock.Unlock("one").outcome, Outcome::kUnlocked);
    EXPECT_EQ(test::ReadFile(SettingsFilePath()), changed);
}

// Each run of the command line makes its own lock: the misses live in the data folder, so
// the second run waits longer than the first, and a miss long ago is forgotten.
TEST(OwnerLockTest, MissesCarryOverToTheNextLockOfTheSameFolder) {
    test::TempHome home;
    WriteSetting(ini::kSecuritySection, ini::kPassword, test::QuickHash("pw"));
    const auto start = OwnerLock::Clock::now();

    EXPECT_EQ(OwnerLock().Unlock("x", start).wait, seconds(1));
    OwnerLock second;
    EXPECT_EQ(second.WaitLeft(start), seconds(1));
    EXPECT_EQ(second.Unlock("pw", start).outcome, Outcome::kTooSoon) << "not even checked";
    EXPECT_EQ(second.Unlock("x", start + seconds(1)).wait, seconds(2));
    EXPECT_EQ(OwnerLock().Unlock("y", start + seconds(3)).wait, seconds(3));
    EXPECT_EQ(ReadMissRecord(MissRecordPath(), start + seconds(3)).missesInARow, 3);

    // Another lock (the window's, made earlier) sees them too.
    EXPECT_EQ(second.WaitLeft(start + seconds(4)), seconds(2));

    // Forgotten after a quiet quarter of an hour: the next miss starts again at one second.
    const auto later = start + seconds(3) + kMissesForgottenAfter + seconds(1);
    EXPECT_EQ(OwnerLock().WaitLeft(later), seconds(0));
    EXPECT_EQ(OwnerLock().Unlock("z", later).wait, seconds(1));

    // The right password ends the series for every lock.
    EXPECT_EQ(OwnerLock().Unlock("pw", later + seconds(1)).outcome, Outcome::kUnlocked);
    EXPECT_EQ(OwnerLock().Unlock("z", later + seconds(2)).wait, seconds(1));
}

TEST(OwnerLockTest, TheMissRecordIsPrivateAndAClockSetBackWaitsNoLonger) {
    test::TempHome home;
    const auto now = OwnerLock::Clock::now();
    const std::string stored = test::QuickHash("pw");
    OwnerLock lock(stored, MissRecordPath());
    for (int miss = 0; miss < 3; ++miss) lock.Unlock("x", now + seconds(10 * miss));
    struct stat info {};
    ASSERT_EQ(::stat(MissRecordPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Read an hour before the last miss: the wait is the count's, not an hour more.
    EXPECT_EQ(OwnerLock(stored, MissRecordPath()).WaitLeft(now - std::chrono::hours(1)),
              seconds(3));

    // A damaged record counts no misses rather than stopping the lock.
    test::WriteFile(MissRecordPath(), "[解锁]\n连续失败次数=lots\n");
    EXPECT_EQ(OwnerLock(stored, MissRecordPath()).Unlock("x", now).wait, seconds(1));
}

}  // namespace
}  // namespace cineshelf
