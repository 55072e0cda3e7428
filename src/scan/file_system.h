#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the folder walk, the clean-up and the watcher ask of the file system, once each.
namespace cineshelf {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A library folder as the settings name it: blanks and control characters around it do not
// count (the folder walk, the clean-up and the watcher read it the same way).
std::string_view TrimFolder(std::string_view folder);

// The extension of the last component of `path`, from its last dot, dot included; empty
// without a dot.
std::string_view FileExtension(std::string_view path);

// Whether the entry `path` (of directory entry type `type`) is a folder; a link or an entry
// of unknown type is looked at.
bool IsFolder(const std::string& path, unsigned char type);

// Only a file that is surely gone counts as missing: a path that cannot be looked at (no
// permission, an I/O error) is not.
bool IsSurelyMissing(const std::string& path);

// The names in `folder` (with its trailing "/"; without "." and ".."), with whether each is a
// folder. Empty when it cannot be read.
std::vector<std::pair<std::string, bool>> ListFolder(const std::string& folder);

std::chrono::system_clock::time_point ModificationTime(const struct stat& info);

// File systems whose changes inotify does not see (made on another machine or by a FUSE
// daemon's own logic), by their statfs type.
bool IsRemoteFileSystem(long type);

}  // namespace cineshelf
