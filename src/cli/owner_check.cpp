#include "cli/owner_check.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "library/owner_lock.h"

namespace cineshelf::cli {
namespace {

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// One line typed on the terminal with the echo off; nothing when stdin is not a terminal.
std::optional<std::string> AskOnTerminal() {
    if (::isatty(STDIN_FILENO) == 0) return std::nullopt;
    std::cerr << "管理员密码: " << std::flush;
    termios saved{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (quiet) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!read) return std::nullopt;
    return WithoutLineEnd(line);
}

std::optional<std::string> ReadFromStdin() {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    return WithoutLineEnd(line);
}

}  // namespace

bool OwnerConfirmed(const CliContext& context) {
    FilmLibrary library;
    return OwnerConfirmed(context, library);
}

bool OwnerConfirmed(const CliContext& context, FilmLibrary& library) {
    library.ReadOwnerLock();
    OwnerLock& lock = library.Lock();
    if (!lock.IsLocked()) return true;
    const auto entered = context.passwordFromStdin ? ReadFromStdin() : AskOnTerminal();
    if (!entered || entered->empty()) {
        std::cerr << "cineshelf-cli: " << kPasswordNeededText
                  << " (在终端输入, 或用 --password-stdin 从标准输入读入)\n";
        return false;
    }
    const auto attempt = lock.Unlock(*entered);
    if (attempt.outcome == OwnerLock::Outcome::kUnlocked) return true;
    // Each try costs the delay of a miss, so that guessing in a loop stays slow.
    std::this_thread::sleep_for(attempt.wait);
    std::cerr << "cineshelf-cli: " << kWrongPasswordText << '\n';
    return false;
}

}  // namespace cineshelf::cli
