#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cineshelf {

// How a password is kept in the settings file: an Argon2id hash from libsodium in its own
// text form ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>"), which names the scheme, the
// limits and the salt, so a check needs nothing else. Older files hold the scrambled form
// below; it still unlocks, and is replaced by a hash at the next save or unlock.

// A stored form that cannot be unscrambled (too short, or not hexadecimal).
class PasswordFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The one-way stored form of `password`: salted, slow (libsodium's interactive limits, about
// 0.2 s and 64 MB), different each time for the same password. Throws
// std::runtime_error when libsodium cannot start or the memory is refused.
std::string HashPassword(std::string_view password);

// Whether `stored` is a hash HashPassword (or libsodium with other limits) made.
bool IsPasswordHash(std::string_view stored);

// Whether `entered` is the password of `stored`, letter case included: libsodium's verify for
// a hash, a constant-time comparison for the old scrambled form. False for an empty stored
// form or entry and for a stored form that is neither.
bool VerifyPassword(std::string_view stored, std::string_view entered);

// Whether `stored` should be replaced by a fresh HashPassword once the password is known:
// the old scrambled form, or a hash made with other limits than HashPassword's.
bool NeedsNewHash(std::string_view stored);

// The key of the old scrambled form.
inline constexpr std::string_view kPasswordKey = "kravm";
// Used in place of an empty key.
inline constexpr std::string_view kDefaultPasswordKey = "Quiet Field";

// The old stored form, which older settings files hold (not encryption: the key is above):
// a random seed as two hex digits, then two upper-case hex digits per UTF-16 character.
// Only read now, and written by tests that make such a file.
std::string ScramblePassword(std::string_view password, std::string_view key);

// The password back from its old stored form (digits in either case). Characters with codes
// 1 to 254 always survive the round trip. Throws PasswordFormatError on a malformed form.
std::string UnscramblePassword(std::string_view stored, std::string_view key);

// Records in the current settings' unlockState whether a password is stored (-1 when none)
// and whether `entered` matches it (1) or not, or was not given (0).
void CheckUnlock(std::string_view entered);

}  // namespace cineshelf
