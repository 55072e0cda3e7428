#pragma once

#include "cli/command.h"
#include "core/film_library.h"

namespace cineshelf::cli {

// For the commands that change the library or its files: true when no password is set, or
// when the password is given right - typed on the terminal (not echoed), or the first line
// of stdin with --password-stdin. Otherwise says why on stderr ("需要管理员密码" or
// "密码错误", the latter after the lock's delay) and gives false. Asks the library's owner lock,
// read from the settings file now, as the window asks it.
bool OwnerConfirmed(const CliContext& context, FilmLibrary& library);
// The same for a command that holds no library: one is made to ask its lock.
bool OwnerConfirmed(const CliContext& context);

}  // namespace cineshelf::cli
