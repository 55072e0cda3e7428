#include "scan/file_system.h"

#include <linux/magic.h>

#include <cerrno>
#include <memory>

namespace cineshelf {
namespace {

bool IsBlankOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string_view TrimFolder(std::string_view folder) {
    while (!folder.empty() && IsBlankOrControl(folder.front())) folder.remove_prefix(1);
    while (!folder.empty() && IsBlankOrControl(folder.back())) folder.remove_suffix(1);
    return folder;
}

bool IsFolder(const std::string& path, unsigned char type) {
    if (type == DT_DIR) return true;
    if (type != DT_LNK && type != DT_UNKNOWN) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSurelyMissing(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::vector<std::pair<std::string, bool>> ListFolder(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        names.emplace_back(std::string(name), IsFolder(folder + std::string(name), entry->d_type));
    }
    return names;
}

std::chrono::system_clock::time_point ModificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

bool IsRemoteFileSystem(long type) {
    constexpr long kCifs = static_cast<long>(0xFF534D42);
    constexpr long kSmb2 = static_cast<long>(0xFE534D42);
    constexpr long kFuse = 0x65735546;
    constexpr long kCeph = 0x00C36400;
    constexpr long kAfs = 0x5346414F;
    constexpr long kNinePee = 0x01021997;
    switch (type) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case kCifs:
        case kSmb2:
        case kFuse:
        case kCeph:
        case kAfs:
        case kNinePee:
        case CODA_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace cineshelf
