#include "cli/owner_check.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <thread>

namespace cineshelf::cli {
namespace {

std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// One line typed on the terminal with the echo off; nothing when stdin is not a terminal.
std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    if (::isatty(STDIN_FILENO) == 0) return std::nullopt;
    termios saved{};
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // Only now: what is typed after the prompt is neither shown nor flushed away.
    std::cerr << prompt << std::flush;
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

std::string WaitText(std::chrono::seconds wait) {
    return ",请等待 " + std::to_string(wait.count()) + " 秒后再试";
}

}  // namespace

std::optional<std::string> ReadSecret(const CliContext& context, std::string_view prompt) {
    return context.passwordFromStdin ? ReadFromStdin() : AskOnTerminal(prompt);
}

bool OwnerConfirmed(const CliContext& context) {
    FilmLibrary library;
    return OwnerConfirmed(context, library);
}

bool OwnerConfirmed(const CliContext& context, FilmLibrary& library) {
    library.ReadOwnerLock();
    return OwnerConfirmed(context, library.Lock());
}

bool OwnerConfirmed(const CliContext& context, OwnerLock& lock) {
    if (!lock.IsLocked()) return true;
    // Each run pays the wait of the misses before it, so that guessing in a loop stays slow
    // while a single retry just takes a moment.
    std::this_thread::sleep_for(lock.WaitLeft());
    const auto entered = ReadSecret(context, "管理员密码: ");
    if (!entered || entered->empty()) {
        std::cerr << "cineshelf-cli: " << kPasswordNeededText
                  << " (在终端输入, 或用 --password-stdin 从标准输入读入)\n";
        return false;
    }
    const auto attempt = lock.Unlock(*entered);
    switch (attempt.outcome) {
        case OwnerLock::Outcome::kUnlocked:
            return true;
        case OwnerLock::Outcome::kWrong:
            std::cerr << "cineshelf-cli: " << kWrongPasswordText << WaitText(attempt.wait) << '\n';
            return false;
        case OwnerLock::Outcome::kTooSoon:
            // Another run missed meanwhile.
            std::cerr << "cineshelf-cli: 密码错误次数过多" << WaitText(attempt.wait) << '\n';
            return false;
    }
    return false;
}

}  // namespace cineshelf::cli
