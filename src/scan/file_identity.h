#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cineshelf {

// What tells a file apart from others when its name changed: a renamed file keeps its size and
// modification time, and on most file systems its inode too.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
};

// The identity of the file at `path` (links followed), or none when it cannot be read.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The moves among files that went missing and files that appeared in one round of a folder
// rescan: pairs (from, to) whose sizes and modification times agree. Where several files agree,
// the one with the same inode on the same device is taken; where that still leaves a choice,
// none is (a copy and its original look alike). `gone` holds what was known of the missing
// files; `appeared` the new paths with their identities. Pairs are in the order of `gone`.
std::vector<std::pair<std::string, std::string>> MatchMovedFiles(
    const std::vector<std::pair<std::string, FileIdentity>>& gone,
    const std::vector<std::pair<std::string, FileIdentity>>& appeared);

}  // namespace cineshelf
