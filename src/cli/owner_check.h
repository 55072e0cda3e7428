#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "core/film_library.h"
#include "library/owner_lock.h"

namespace cineshelf::cli {

// For the commands that change the library or its files: true when no password is set, or
// when the password is given right - typed on the terminal (not echoed), or the first line
// of stdin with --password-stdin. Otherwise says why on stderr ("需要管理员密码", or
// "密码错误" with the wait before the next try) and gives false. Asks the library's owner
// lock, read from the settings file now, as the window asks it; a wait left from an earlier
// miss (of this run or another) is waited out first.
bool OwnerConfirmed(const CliContext& context, FilmLibrary& library);
// The same for a command that holds no library: one is made to ask its lock.
bool OwnerConfirmed(const CliContext& context);
// The same with a given lock (the password command's).
bool OwnerConfirmed(const CliContext& context, OwnerLock& lock);

// One secret line: the next line of stdin with --password-stdin, else typed on the terminal
// after `prompt` with the echo off. Nothing at the end of the input, or without a terminal.
std::optional<std::string> ReadSecret(const CliContext& context, std::string_view prompt);

}  // namespace cineshelf::cli
