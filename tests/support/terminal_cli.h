#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_cli.h"

namespace cineshelf::test {

// Runs cineshelf-cli on a pseudo-terminal, as a user at a keyboard would: each answer is typed
// once its prompt has appeared. `out` is everything the terminal showed (stdout and stderr).
// Gives up (exit code -1) when a prompt does not come within 60 seconds.
inline CliResult RunCliOnTerminal(const std::filesystem::path& home,
                                  const std::vector<std::string>& arguments,
                                  const std::vector<std::pair<std::string, std::string>>& answers) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return {-1, "", ""};
    if (child == 0) {
        ::setenv("CINESHELF_HOME", home.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(CINESHELF_CLI)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(CINESHELF_CLI, argv.data());
        ::_exit(127);
    }
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reads what the terminal shows until `text` appears after `from` (or the output ends).
    const auto readUntil = [&](const std::string& text, std::size_t from) {
        while (text.empty() || shown.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0) return text.empty();
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    };
    bool answered = true;
    std::size_t from = 0;
    for (const auto& [prompt, line] : answers) {
        if (!readUntil(prompt, from)) {
            answered = false;
            break;
        }
        from = shown.find(prompt, from) + prompt.size();
        const std::string typed = line + "\n";
        if (::write(terminal, typed.data(), typed.size()) < 0) break;
    }
    if (answered) readUntil("", 0);
    if (!answered) ::kill(child, SIGKILL);
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {answered && WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown, ""};
}

}  // namespace cineshelf::test
