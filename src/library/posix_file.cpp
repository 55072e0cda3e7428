/*
 * Thin POSIX wrappers that read and write files by descriptor without throwing. Each reports
 * failure through a status or a return value and leaves errno describing it. ReadRegularFile
 * builds on OpenRegularFile, which refuses anything but a regular file before a byte is read.
 * ReadUpTo and WriteAll loop over short and interrupted transfers for callers holding their own
 * descriptors.
 */
#include "library/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cineshelf {

int OpenRegularFile(const std::filesystem::path& path, FileReadStatus& status, std::int64_t* size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR comes when a step of the path is a file; it is reported as missing, like ENOENT.
        status = errno == ENOENT || errno == ENOTDIR ? FileReadStatus::kMissing
                                                     : FileReadStatus::kFailed;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        status = FileReadStatus::kFailed;
    } else if (!S_ISREG(info.st_mode)) {
        status = FileReadStatus::kNotRegular;
    } else {
        status = FileReadStatus::kOk;
        if (size != nullptr) *size = info.st_size;
        return fd;
    }
    // close may overwrite errno, so the reason for the fstat or type failure is saved and put back
    // for the caller.
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

FileReadStatus ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes,
                               std::string& bytes) {
    bytes.clear();
    FileReadStatus status = FileReadStatus::kOk;
    std::int64_t size = 0;
    const int fd = OpenRegularFile(path, status, &size);
    if (fd < 0) {
        return status;
    }
    // The size seen at the open is checked first, so an oversized file is refused without reading
    // any of it.
    if (static_cast<std::uint64_t>(size) > maxBytes) {
        ::close(fd);
        return FileReadStatus::kTooLarge;
    }
    bytes.reserve(static_cast<std::size_t>(size));
    // Read to the end rather than to the size seen at the open: a file written meanwhile is
    // taken as far as it goes, within the cap.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            status = FileReadStatus::kFailed;
            break;
        }
        if (got == 0) {
            break;
        }
        // The check comes before appending, so bytes never grows past maxBytes, even when the file
        // grows during the read.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            status = FileReadStatus::kTooLarge;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    const int reason = errno;
    ::close(fd);
    if (status != FileReadStatus::kOk) {
        bytes.clear();
        errno = reason;
    }
    return status;
}

std::ptrdiff_t ReadUpTo(int fd, char* data, std::size_t size) {
    std::size_t filled = 0;
    // A short count, not an error, tells the caller the file ended. With size 100 and 60 bytes
    // left, it returns 60.
    while (filled < size) {
        const ssize_t got = ::read(fd, data + filled, size - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(filled);
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero return with bytes still pending would loop forever, so it becomes a failure with
        // EIO.
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool IsRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace cineshelf
