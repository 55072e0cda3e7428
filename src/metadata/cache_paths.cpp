#include "metadata/cache_paths.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "library/program_folder.h"

namespace cineshelf {

std::filesystem::path PosterCacheFolder() { return DataFolder() / kPosterCacheFolderName; }

std::filesystem::path NfoCacheFolder() { return DataFolder() / kNfoCacheFolderName; }

std::filesystem::path TempFolder() { return DataFolder() / kTempFolderName; }

std::string PathDigest(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 ||
        length != 20) {
        // Only a broken crypto library gets here; a wrong cache name would mix up two films.
        throw std::runtime_error("SHA-1 is not available");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::filesystem::path ThumbnailCachePath(const std::filesystem::path& video) {
    return PosterCacheFolder() / (PathDigest(video) + ".jpg");
}

std::filesystem::path NfoCachePath(const std::filesystem::path& video) {
    return NfoCacheFolder() / (PathDigest(video) + ".NFO");
}

}  // namespace cineshelf
