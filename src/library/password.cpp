#include "library/password.h"

#include <unicode/unistr.h>

#include <chrono>
#include <random>

#include "library/settings.h"

namespace cineshelf {
namespace {

// Walks the key's characters first to last, over and over.
class KeyCursor {
  public:
    explicit KeyCursor(std::string_view key) : key_(key.empty() ? kDefaultPasswordKey : key) {}

    unsigned Next() {
        position_ = position_ < key_.size() ? position_ + 1 : 1;
        return static_cast<unsigned char>(key_[position_ - 1]);
    }

  private:
    std::string_view key_;
    std::size_t position_ = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

unsigned HexPair(std::string_view stored, std::size_t at) {
    const int high = HexDigit(stored[at]);
    const int low = HexDigit(stored[at + 1]);
    if (high < 0 || low < 0) {
        throw PasswordFormatError("密码格式无效: 含有非十六进制字符");
    }
    return static_cast<unsigned>(high * 16 + low);
}

void AppendHex(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

}  // namespace

std::string ScramblePassword(std::string_view password, std::string_view key) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    unsigned seed = std::uniform_int_distribution<unsigned>(0, 255)(random);

    const auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(password.data(), static_cast<int32_t>(password.size())));
    KeyCursor cursor(key);
    std::string result;
    AppendHex(result, seed);
    for (int32_t i = 0; i < text.length(); ++i) {
        unsigned t = (seed + text.charAt(i)) % 255;
        t ^= cursor.Next();
        AppendHex(result, t);
        seed = t;
    }
    return result;
}

std::string UnscramblePassword(std::string_view stored, std::string_view key) {
    if (stored.size() < 4) {
        throw PasswordFormatError("密码格式无效: 长度不足");
    }
    unsigned seed = HexPair(stored, 0);
    KeyCursor cursor(key);
    icu::UnicodeString text;
    for (std::size_t at = 2; at + 1 < stored.size(); at += 2) {
        const unsigned b = HexPair(stored, at);
        const unsigned c = b ^ cursor.Next();
        const unsigned code = c > seed ? c - seed : c + 255 - seed;
        text.append(static_cast<char16_t>(code));
        seed = b;
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

void CheckUnlock(std::string_view entered) {
    const std::string stored = ReadSetting(ini::kSecuritySection, ini::kPassword);
    int state = 0;
    if (stored.empty()) {
        state = -1;
    } else if (!entered.empty()) {
        try {
            state = UnscramblePassword(stored, kPasswordKey) == entered ? 1 : 0;
        } catch (const PasswordFormatError&) {
            state = 0;
        }
    }
    ChangeSettings([state](Settings& settings) { settings.unlockState = state; });
}

}  // namespace cineshelf
