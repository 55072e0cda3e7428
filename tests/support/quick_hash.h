#pragma once

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cineshelf::test {

// A password hash of libsodium's smallest limits: the lock checks it as it checks the
// program's own (the limits are in the stored text) in a fraction of the time, so tests of
// the lock's rules need not pay a real hash per try.
inline std::string QuickHash(std::string_view password) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    std::array<char, crypto_pwhash_STRBYTES> stored{};
    if (crypto_pwhash_str(stored.data(), password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) {
        throw std::runtime_error("crypto_pwhash_str");
    }
    return stored.data();
}

}  // namespace cineshelf::test
