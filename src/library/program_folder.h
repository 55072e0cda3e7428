#pragma once

#include <filesystem>

namespace cineshelf {

// The folder everything is found from: the settings file, Data/ and Resource/.
// It is the folder of the running executable unless CINESHELF_HOME names another.
std::filesystem::path ProgramFolder();

// The folder of the running executable, whatever CINESHELF_HOME says.
std::filesystem::path ExecutableFolder();

// Data/ below the program folder: the store and its caches.
std::filesystem::path DataFolder();

}  // namespace cineshelf
