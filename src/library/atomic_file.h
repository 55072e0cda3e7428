#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace cineshelf {

// A temporary file name in the same folder as `target`, unique within this process and
// across processes, so two writers of one target never share a temporary file.
std::filesystem::path TemporarySibling(const std::filesystem::path& target);

// How hard a write insists on reaching the disk.
enum class Durability {
    kFlushed,  // flushed to disk before the rename: survives a power loss (the user's files)
    kCache,    // not flushed: survives a crash of the program, and is rebuilt if a power loss
               // leaves it empty (copies the program can make again)
};

// Who may read a written file.
enum class FileAccess {
    kShared,   // 0644 (less what the umask takes): the user's films and their side files
    kPrivate,  // 0600: files that hold a secret (the settings with the password and the key)
};

// Writes `bytes` to a temporary file beside `target` and renames it over `target`, so a reader
// or a crash sees the old file or the new one, never half of one. The file is new each time,
// so an older file's mode never survives: a private write also fixes a readable one. Returns
// false (leaving no temporary file) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         Durability durability = Durability::kFlushed,
                         FileAccess access = FileAccess::kShared);

// Removes the temporary files TemporarySibling named in `folder` whose writing process has
// ended (killed or crashed before it could rename or remove them). Files of running processes
// and every other file stay. Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder);

// Renames a finished temporary file to `target` only when `target` does not exist yet;
// the temporary file is removed either way. Returns true when `target` now holds it.
bool PublishIfAbsent(const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace cineshelf
