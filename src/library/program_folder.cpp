#include "library/program_folder.h"

#include <cstdlib>
#include <system_error>

namespace cineshelf {

std::filesystem::path ProgramFolder() {
    if (const char* home = std::getenv("CINESHELF_HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home);
    }
    return ExecutableFolder();
}

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::filesystem::current_path();
    }
    return exe.parent_path();
}

std::filesystem::path DataFolder() { return ProgramFolder() / "Data"; }

}  // namespace cineshelf
