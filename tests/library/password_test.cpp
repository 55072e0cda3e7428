#include "library/password.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "library/settings.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

TEST(PasswordTest, RoundTripsRandomAsciiPasswordsWithAnyKey) {
    std::mt19937 random(42);
    for (const std::string_view key : {kPasswordKey, std::string_view(""), std::string_view("k")}) {
        for (int n = 0; n < 500; ++n) {
            std::string password(1 + random() % 40, ' ');
            for (auto& c : password) c = static_cast<char>(1 + random() % 127);
            const auto stored = ScramblePassword(password, key);
            ASSERT_EQ(stored.size(), 2 + 2 * password.size());
            ASSERT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
            ASSERT_EQ(UnscramblePassword(stored, key), password) << stored;
        }
    }
}

// A stored form made by the original scrambler must keep unlocking: seed 0x41, key "kravm",
// worked through by hand from the algorithm for the password "ab".
TEST(PasswordTest, KnownStoredFormUnscrambles) {
    // t1 = (0x41 + 'a') % 255 = 0xA2; ^ 'k' (0x6B) = 0xC9
    // t2 = (0xC9 + 'b') % 255 = 0x2C; ^ 'r' (0x72) = 0x5E
    EXPECT_EQ(UnscramblePassword("41C95E", kPasswordKey), "ab");
    EXPECT_EQ(UnscramblePassword("41c95e", kPasswordKey), "ab");
}

TEST(PasswordTest, TwoScramblingsUsuallyDiffer) {
    std::set<std::string> forms;
    for (int i = 0; i < 20; ++i) forms.insert(ScramblePassword("secret", kPasswordKey));
    EXPECT_GT(forms.size(), 1u);
}

TEST(PasswordTest, MalformedStoredFormsFailClearly) {
    for (const std::string_view bad : {"", "4", "41", "41ZZ", "41C9G1"}) {
        EXPECT_THROW(UnscramblePassword(bad, kPasswordKey), PasswordFormatError) << bad;
    }
}

TEST(PasswordTest, CheckUnlockRecordsTheState) {
    test::TempHome home;
    LoadSettings();
    CheckUnlock("");
    EXPECT_EQ(GetSettings().unlockState, -1);

    WriteSetting(ini::kSecuritySection, ini::kPassword, ScramblePassword("Pass", kPasswordKey));
    CheckUnlock("");
    EXPECT_EQ(GetSettings().unlockState, 0);
    CheckUnlock("pass");
    EXPECT_EQ(GetSettings().unlockState, 0);
    CheckUnlock("Pass");
    EXPECT_EQ(GetSettings().unlockState, 1);

    WriteSetting(ini::kSecuritySection, ini::kPassword, "not hex");
    CheckUnlock("Pass");
    EXPECT_EQ(GetSettings().unlockState, 0);
}

}  // namespace
}  // namespace cineshelf
