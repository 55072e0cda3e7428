/*
 * Turns SIGINT and SIGTERM into a flag that long commands poll. The handler also writes to an
 * eventfd, so a waiting thread wakes without spinning.
 */
#include "cli/interrupt.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

namespace cineshelf::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;
// Written by the handler, so that WaitForInterrupt wakes whichever thread the signal reached.
int wakeFd = -1;

void OnInterrupt(int) {
    interrupted = 1;
    if (wakeFd >= 0) {
        // errno is saved and restored because the write inside the handler may change it under the
        // interrupted code.
        const int saved = errno;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
        errno = saved;
    }
}

}  // namespace

void CatchInterrupts() {
    // If eventfd fails, the descriptor stays -1 and WaitForInterrupt falls back to one-second
    // sleeps.
    if (wakeFd < 0) wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

void WaitForInterrupt() {
    while (!Interrupted()) {
        if (wakeFd < 0) {
            ::sleep(1);
            continue;
        }
        // Blocks with no timeout until the handler writes; the loop then checks the flag again.
        pollfd wake{wakeFd, POLLIN, 0};
        ::poll(&wake, 1, -1);
    }
}

}  // namespace cineshelf::cli
