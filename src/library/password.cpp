/*
 * Keeps and checks the owner's password in two stored forms: a libsodium crypto_pwhash string, and
 * an older reversible hex scramble driven by a key text. VerifyPassword chooses the check by the
 * stored form's prefix. For the old form it unscrambles the password, and both texts are reduced
 * to generic-hash digests so that sodium_memcmp compares buffers of equal size. NeedsNewHash tells
 * a caller, who now knows the password, when to store it again through HashPassword. StartSodium
 * runs before the libsodium calls that need it, and CheckUnlock writes its verdict into the shared
 * settings.
 */
#include "library/password.h"

#include <sodium.h>
#include <unicode/unistr.h>

#include <array>
#include <chrono>
#include <random>

#include "library/settings.h"

namespace cineshelf {
namespace {

// Walks the key's characters first to last, over and over.
class KeyCursor {
  public:
    // An empty key falls back to the default key, so Next always has a character to return.
    explicit KeyCursor(std::string_view key) : key_(key.empty() ? kDefaultPasswordKey : key) {}

    unsigned Next() {
        // position_ is one past the character last returned. It starts at 0, so the first call
        // gives key_[0], and after the last character it wraps to 1. For a three-character key the
        // calls return characters 0, 1, 2, 0, 1, and so on.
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

// Reads the digits at `at` and `at + 1` as one byte, high digit first: "3F" gives 3 * 16 + 15 =
// 63. The caller keeps at + 1 inside the text.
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

void StartSodium() {
    // Safe to call from several threads and more than once.
    if (sodium_init() < 0) throw std::runtime_error("libsodium 无法初始化");
}

// The hash's limits (64 MB, two passes): a check takes about 0.2 s of one core here.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

using Digest = std::array<unsigned char, crypto_generichash_BYTES>;

Digest DigestOf(std::string_view text) {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    return digest;
}

// The old form compared without a timing that depends on where the texts first differ:
// digests of equal size, compared by sodium_memcmp.
bool ScrambledFormMatches(std::string_view stored, std::string_view entered) {
    std::string password;
    try {
        // A malformed old form counts as a miss rather than an error, so VerifyPassword does not
        // throw for it.
        password = UnscramblePassword(stored, kPasswordKey);
    } catch (const PasswordFormatError&) {
        return false;
    }
    const Digest expected = DigestOf(password);
    const Digest given = DigestOf(entered);
    // The clear password is wiped as soon as its digest is taken, before the comparison.
    sodium_memzero(password.data(), password.size());
    return sodium_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace

std::string HashPassword(std::string_view password) {
    StartSodium();
    std::array<char, crypto_pwhash_STRBYTES> stored{};
    if (crypto_pwhash_str(stored.data(), password.data(), password.size(), kOpsLimit, kMemLimit) !=
        0) {
        throw std::runtime_error("内存不足, 无法计算密码散列");
    }
    // crypto_pwhash_str writes a terminated string into the zeroed buffer, so the text ends at the
    // first zero byte.
    return std::string(stored.data());
}

bool IsPasswordHash(std::string_view stored) {
    return stored.starts_with(crypto_pwhash_argon2id_STRPREFIX) ||
           stored.starts_with(crypto_pwhash_argon2i_STRPREFIX);
}

bool VerifyPassword(std::string_view stored, std::string_view entered) {
    if (stored.empty() || entered.empty()) return false;
    if (!IsPasswordHash(stored)) return ScrambledFormMatches(stored, entered);
    StartSodium();
    // The verify reads a terminated string of at most crypto_pwhash_STRBYTES.
    if (stored.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string terminated(stored);
    return crypto_pwhash_str_verify(terminated.c_str(), entered.data(), entered.size()) == 0;
}

bool NeedsNewHash(std::string_view stored) {
    if (stored.empty()) return false;
    // Anything that is not a hash, or is too long for libsodium to read as a terminated string,
    // counts as outdated without calling libsodium.
    if (!IsPasswordHash(stored) || stored.size() >= crypto_pwhash_STRBYTES) return true;
    StartSodium();
    const std::string terminated(stored);
    // 1 for other limits, -1 for a form of another algorithm: both get a new hash.
    return crypto_pwhash_str_needs_rehash(terminated.c_str(), kOpsLimit, kMemLimit) != 0;
}

std::string ScramblePassword(std::string_view password, std::string_view key) {
    // The seed only varies the output. It is written in clear as the first two digits, and
    // unscrambling reads it back from there.
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    unsigned seed = std::uniform_int_distribution<unsigned>(0, 255)(random);

    const auto text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(password.data(), static_cast<int32_t>(password.size())));
    KeyCursor cursor(key);
    std::string result;
    AppendHex(result, seed);
    for (int32_t i = 0; i < text.length(); ++i) {
        // Each character is offset by the previous output byte (the seed for the first), reduced
        // mod 255, then XORed with the next key character. The result chains in as the next
        // offset.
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
    // Reads one pair per UTF-16 character after the two seed digits. The loop stops before a pair
    // would run past the end.
    for (std::size_t at = 2; at + 1 < stored.size(); at += 2) {
        const unsigned b = HexPair(stored, at);
        const unsigned c = b ^ cursor.Next();
        // Undoes the modular add. With seed 10 and c 7 the code is 7 + 255 - 10 = 252, and
        // scrambling gives (10 + 252) % 255 = 7.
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
    // -1 means no password is stored, 1 a match and 0 a miss. The value lands in
    // Settings::unlockState under the settings mutex.
    int state = 0;
    if (stored.empty()) {
        state = -1;
    } else {
        state = VerifyPassword(stored, entered) ? 1 : 0;
    }
    ChangeSettings([state](Settings& settings) { settings.unlockState = state; });
}

}  // namespace cineshelf
