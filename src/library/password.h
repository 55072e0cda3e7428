#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cineshelf {

// The key both the settings window and the unlock check scramble with.
inline constexpr std::string_view kPasswordKey = "kravm";
// Used in place of an empty key.
inline constexpr std::string_view kDefaultPasswordKey = "Quiet Field";

// A stored form that cannot be unscrambled (too short, or not hexadecimal).
class PasswordFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Hides a password from a casual reader of the settings file (this is not encryption):
// a random seed as two hex digits, then two upper-case hex digits per UTF-16 character.
std::string ScramblePassword(std::string_view password, std::string_view key);

// The password back from its stored form (digits in either case). Characters with codes
// 1 to 254 always survive the round trip. Throws PasswordFormatError on a malformed form.
std::string UnscramblePassword(std::string_view stored, std::string_view key);

// Records in the current settings' unlockState whether a password is stored (-1 when none)
// and whether `entered` matches it (1) or not, or was not given (0).
void CheckUnlock(std::string_view entered);

}  // namespace cineshelf
