#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace cineshelf {

// What ReadRegularFile found.
enum class FileReadStatus {
    kOk,
    kMissing,     // no such file, or a path step is not a folder
    kNotRegular,  // a folder, FIFO, device or socket: never read
    kTooLarge,    // more than the cap
    kFailed,      // it could not be opened or read (permissions, I/O error)
};

// Opens `path` for reading without blocking on a FIFO or a device (O_NONBLOCK) and without
// becoming its controlling terminal. Returns the descriptor when `path` is a regular file,
// with its size at the open in `size` when given; else -1 with `status` saying why. The
// caller closes the descriptor.
int OpenRegularFile(const std::filesystem::path& path, FileReadStatus& status,
                    std::int64_t* size = nullptr);

// Reads the whole regular file at `path` into `bytes` (replaced), at most `maxBytes` of it: a
// larger file, or one that grows past the cap while it is read, gives kTooLarge. Interrupted
// reads are retried. On any status but kOk `bytes` is empty and errno says what failed.
FileReadStatus ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes,
                               std::string& bytes);

// Reads from `fd` into `data` until `size` bytes are read or the file ends, retrying
// interrupted reads. Returns how many bytes were read, or -1 when a read fails.
std::ptrdiff_t ReadUpTo(int fd, char* data, std::size_t size);

// Writes all `size` bytes to `fd`, retrying interrupted and partial writes. False, with errno
// set (EIO when the system wrote nothing without saying why), when a write fails.
bool WriteAll(int fd, const void* data, std::size_t size);

// Whether `path` names a regular file (links followed), without throwing.
bool IsRegularFile(const std::filesystem::path& path);

}  // namespace cineshelf
