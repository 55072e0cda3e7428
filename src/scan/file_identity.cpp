#include "scan/file_identity.h"

#include <sys/stat.h>

namespace cineshelf {
namespace {

bool SameContent(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.modifiedNanoseconds == b.modifiedNanoseconds;
}

bool SameInode(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.inode != 0;
}

// The one entry of `candidates` that `identity` picks, or none when it picks none or several.
std::optional<std::size_t> PickOne(const FileIdentity& identity,
                                   const std::vector<std::pair<std::string, FileIdentity>>& list,
                                   const std::vector<std::size_t>& candidates) {
    if (candidates.size() == 1) return candidates.front();
    std::optional<std::size_t> picked;
    for (const std::size_t index : candidates) {
        if (!SameInode(identity, list[index].second)) continue;
        if (picked) return std::nullopt;
        picked = index;
    }
    return picked;
}

std::vector<std::size_t> Agreeing(const FileIdentity& identity,
                                  const std::vector<std::pair<std::string, FileIdentity>>& list) {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameContent(identity, list[i].second)) indexes.push_back(i);
    }
    return indexes;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{
        info.st_dev, info.st_ino, static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::vector<std::pair<std::string, std::string>> MatchMovedFiles(
    const std::vector<std::pair<std::string, FileIdentity>>& gone,
    const std::vector<std::pair<std::string, FileIdentity>>& appeared) {
    std::vector<std::pair<std::string, std::string>> moves;
    for (const auto& [from, identity] : gone) {
        const auto to = PickOne(identity, appeared, Agreeing(identity, appeared));
        if (!to) continue;
        // The pick must be mutual: the new file must not fit another missing one as well.
        const auto back = PickOne(appeared[*to].second, gone, Agreeing(appeared[*to].second, gone));
        if (!back || gone[*back].first != from) continue;
        moves.emplace_back(from, appeared[*to].first);
    }
    return moves;
}

}  // namespace cineshelf
