#include <gtest/gtest.h>

#include <string>

#include "library/owner_lock.h"
#include "library/password.h"
#include "support/quick_hash.h"

namespace cineshelf {
namespace {

TEST(PasswordHashTest, AHashOnlyTakesItsOwnPassword) {
    struct Case {
        const char* password;
        std::vector<std::string> wrong;
    };
    // Few cases: each check is a real, slow hash.
    const Case cases[] = {
        {"Pa55 word!", {"pa55 word!", "Pa55 word"}},
        {"密码很长的一句话", {"密码很长的一句"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const std::string stored = HashPassword(c.password);
        EXPECT_TRUE(VerifyPassword(stored, c.password));
        for (const std::string& wrong : c.wrong) {
            EXPECT_FALSE(VerifyPassword(stored, wrong)) << wrong;
        }
        EXPECT_FALSE(NeedsNewHash(stored));
    }
}

// The stored form says what it is, so a later version can tell it from the old scrambled
// form and from a hash of other limits; a new salt each time keeps equal passwords apart.
TEST(PasswordHashTest, TheStoredFormNamesItsSchemeAndIsSaltedEachTime) {
    const std::string first = HashPassword("same");
    const std::string second = HashPassword("same");
    EXPECT_TRUE(first.starts_with("$argon2id$v=19$m=")) << first;
    EXPECT_TRUE(IsPasswordHash(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.find("same"), std::string::npos);
    EXPECT_TRUE(VerifyPassword(second, "same"));
    // One line of the settings file, well under its 2047 characters.
    EXPECT_EQ(first.find_first_of("\r\n"), std::string::npos);
    EXPECT_LT(first.size(), 128u);
}

// The check is libsodium's verify, which reads the limits and the salt from the stored text:
// a hash libsodium made with other limits unlocks too, and is due for a new hash.
TEST(PasswordHashTest, HashesOfOtherLimitsAreCheckedByTheLibrary) {
    const std::string password = "other limits";
    const std::string stored = test::QuickHash(password);
    EXPECT_TRUE(VerifyPassword(stored, password));
    EXPECT_FALSE(VerifyPassword(stored, "other limit"));
    EXPECT_TRUE(NeedsNewHash(stored));
}

TEST(PasswordHashTest, TheOldScrambledFormStillUnlocksAndIsDueForAHash) {
    const std::string old = ScramblePassword("Tr0ub4dor", kPasswordKey);
    EXPECT_FALSE(IsPasswordHash(old));
    EXPECT_TRUE(VerifyPassword(old, "Tr0ub4dor"));
    EXPECT_TRUE(VerifyPassword("41C95E", "ab"));  // made by the original scrambler
    for (const char* wrong : {"", "tr0ub4dor", "Tr0ub4do", "Tr0ub4dorr"}) {
        EXPECT_FALSE(VerifyPassword(old, wrong)) << wrong;
    }
    EXPECT_TRUE(NeedsNewHash(old));
    EXPECT_FALSE(NeedsNewHash(""));
}

// Nothing that is not a hash of the password or its scrambled form opens: a truncated or
// altered hash, a form of a scheme we never wrote, the stored text typed as the password.
TEST(PasswordHashTest, MalformedStoredFormsNeverUnlock) {
    const std::string stored = test::QuickHash("pw");
    std::string altered = stored;
    altered[altered.size() - 2] = altered[altered.size() - 2] == 'A' ? 'B' : 'A';
    const std::string forms[] = {stored.substr(0, stored.size() - 5),
                                 altered,
                                 "$argon2id$",
                                 "$argon2id$v=19$m=65536,t=2,p=1$$",
                                 "$7$C6..../....salt$hash",
                                 "$2y$10$abcdefghijklmnopqrstuu",
                                 std::string(300, 'A'),
                                 "not hex",
                                 "4"};
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        EXPECT_FALSE(VerifyPassword(form, "pw"));
        EXPECT_FALSE(VerifyPassword(form, form));
    }
    EXPECT_FALSE(VerifyPassword("", ""));
    EXPECT_FALSE(VerifyPassword(stored, ""));
}

}  // namespace
}  // namespace cineshelf
