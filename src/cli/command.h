#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace cineshelf::cli {

struct CliContext {
    bool json = false;
    bool passwordFromStdin = false;  // the administrator password is the first line of stdin
};

// What a parsed subcommand does; returns the process exit code.
using CommandRunner = std::function<int()>;

// Adds one subcommand with its options to `app` and returns what runs it.
using CommandFactory = std::function<CommandRunner(CLI::App& app, const CliContext& context)>;

struct CommandEntry {
    int order;  // position in the help listing
    CommandFactory factory;
};

std::vector<CommandEntry>& Commands();

// Each command file registers itself with one static instance.
struct CommandRegistrar {
    CommandRegistrar(int order, CommandFactory factory) {
        Commands().push_back({order, std::move(factory)});
    }
};

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace cineshelf::cli
