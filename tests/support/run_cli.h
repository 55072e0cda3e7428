#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_home.h"

namespace cineshelf::test {

struct CliResult {
    int exitCode;
    std::string out;  // stdout (and stderr too, for RunCli)
    std::string err;  // stderr, filled by RunCliSeparately only
};

namespace detail {

inline CliResult RunShell(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "", ""};
    }
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ""};
}

inline std::string CliCommand(const std::filesystem::path& home, const std::string& arguments) {
    return "CINESHELF_HOME='" + home.string() + "' '" CINESHELF_CLI "' " + arguments;
}

}  // namespace detail

// Runs cineshelf-cli with CINESHELF_HOME set to `home`; stderr goes to stdout. `arguments`
// is shell text: quote paths yourself.
inline CliResult RunCli(const std::filesystem::path& home, const std::string& arguments) {
    return detail::RunShell(detail::CliCommand(home, arguments) + " 2>&1");
}

// Like RunCli, but keeps stderr apart in `err`.
inline CliResult RunCliSeparately(const std::filesystem::path& home, const std::string& arguments) {
    TempDir scratch;
    const auto errFile = scratch.path() / "stderr";
    auto result =
        detail::RunShell(detail::CliCommand(home, arguments) + " 2>'" + errFile.string() + "'");
    result.err = ReadFile(errFile);
    return result;
}

// Like RunCliSeparately, with `input` as the whole of stdin (a pipe, never a terminal).
inline CliResult RunCliWithInput(const std::filesystem::path& home, const std::string& input,
                                 const std::string& arguments) {
    TempDir scratch;
    const auto inFile = scratch.path() / "stdin";
    const auto errFile = scratch.path() / "stderr";
    WriteFile(inFile, input);
    auto result = detail::RunShell(detail::CliCommand(home, arguments) + " <'" + inFile.string() +
                                   "' 2>'" + errFile.string() + "'");
    result.err = ReadFile(errFile);
    return result;
}

// `text` quoted for the shell as one word.
inline std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace cineshelf::test
