/*
 * Writes files through a temporary sibling and a rename, and cleans up after writers that died.
 * Each temporary name carries the writing process's id and a per-process counter.
 * RemoveStaleTemporaries reads that id back through WriterOf and removes a file only when no
 * process with that id exists any more. PublishIfAbsent is the no-overwrite counterpart of the
 * rename, built on a hard link.
 */
#include "library/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "library/posix_file.h"

namespace cineshelf {

std::filesystem::path TemporarySibling(const std::filesystem::path& target) {
    // The atomic counter keeps names distinct between threads of one process, and the pid keeps
    // them distinct between processes: target "films.xml", pid 4242, third call gives
    // ".films.xml.tmp-4242-2".
    static std::atomic<unsigned> counter{0};
    std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                       "-" + std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         Durability durability, FileAccess access) {
    const auto temporary = TemporarySibling(target);
    const mode_t mode = access == FileAccess::kPrivate ? 0600 : 0644;
    // O_EXCL makes the open fail rather than reuse a file of that name, so the file is always new
    // and its mode comes from `mode` (less the umask).
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // fsync runs only for kFlushed and only when every byte was written.
    ok = ok && (durability == Durability::kCache || ::fsync(fd) == 0);
    // close runs even after a failed step so the descriptor is released, and its own failure also
    // fails the write.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    // After a successful rename the temporary name no longer exists, so it is unlinked only on
    // failure.
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

namespace {

// The process id in a name TemporarySibling made (".<target>.tmp-<pid>-<n>"), or 0.
pid_t WriterOf(std::string_view name) {
    // rfind takes the last ".tmp-", so a target whose name itself holds ".tmp-" still parses:
    // ".a.tmp-b.tmp-12-3" leaves "12-3".
    const auto mark = name.rfind(".tmp-");
    if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark == 0) {
        return 0;
    }
    const auto rest = name.substr(mark + 5);
    const auto dash = rest.find('-');
    // Both the pid and the counter must be non-empty: "12-" and "-3" give 0.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) {
        return 0;
    }
    const auto digits = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // At most nine pid digits, so stol and the cast to pid_t cannot overflow.
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)) || dash > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
}

}  // namespace

std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = WriterOf(name);
        // A process that is gone leaves its file behind for good; EPERM means it still runs
        // (under another user).
        if (writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH &&
            ::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool PublishIfAbsent(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    // link() fails when the target exists, so a file another thread published first is kept.
    const bool published = ::link(temporary.c_str(), target.c_str()) == 0;
    ::unlink(temporary.c_str());
    return published;
}

}  // namespace cineshelf
