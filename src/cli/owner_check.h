#pragma once

#include "cli/command.h"

namespace cineshelf::cli {

// For the commands that change the library or its files: true when no password is set, or
// when the password is given right - typed on the terminal (not echoed), or the first line
// of stdin with --password-stdin. Otherwise says why on stderr ("需要管理员密码" or
// "密码错误", the latter after the lock's delay) and gives false.
bool OwnerConfirmed(const CliContext& context);

}  // namespace cineshelf::cli
