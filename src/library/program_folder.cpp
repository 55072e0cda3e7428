/*
 * Decides where the user's settings and data live. DefaultProgramFolder gathers facts from the
 * environment and the disk and hands them to ChooseProgramFolder, which only decides. It then
 * creates the chosen folder owner-only, unless that folder is the executable's own. ProgramFolder
 * checks CINESHELF_HOME on every call but caches the default choice in a function-local static, so
 * later calls agree even if the disk changes. DataFolder hangs off that result.
 */
#include "library/program_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace cineshelf {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME, else the home folder of the account (HOME is unset under some service managers).
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // sysconf gives -1 when there is no fixed limit; 16384 bytes is then used as the buffer size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the account has no entry. In that case home stays
    // empty, and ChooseProgramFolder falls to its later choices.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

bool IsFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

std::filesystem::path DefaultProgramFolder() {
    // cineshelfHome stays empty here because ProgramFolder has already returned the CINESHELF_HOME
    // folder before this runs.
    ProgramFolderFacts facts;
    facts.executableFolder = ExecutableFolder();
    facts.executableFolderWritable = IsWritableFolder(facts.executableFolder);
    facts.installedCopy = IsInstalledCopy(facts.executableFolder);
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.home = HomeFolder();
    auto folder = ChooseProgramFolder(facts);
    // The executable's folder is used as found, never created or changed in mode.
    if (folder != facts.executableFolder) {
        // Failure shows later, as the failure to write the settings or to open the store.
        CreatePrivateFolder(folder);
    }
    return folder;
}

}  // namespace

std::filesystem::path ProgramFolder() {
    if (auto folder = ProgramFolderOverride(); !folder.empty()) {
        return folder;
    }
    // Initialised once, thread-safely, on the first call without an override, and kept even if
    // CINESHELF_HOME is unset later.
    static const std::filesystem::path folder = DefaultProgramFolder();
    return folder;
}

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the working folder is used instead.
    if (error) {
        return std::filesystem::current_path();
    }
    return exe.parent_path();
}

std::filesystem::path DataFolder() { return ProgramFolder() / "Data"; }

std::filesystem::path ProgramFolderOverride() {
    return std::filesystem::path(Environment("CINESHELF_HOME"));
}

std::filesystem::path InstalledShareFolder(const std::filesystem::path& executableFolder) {
    return executableFolder.parent_path() / "share" / "cineshelf";
}

bool IsInstalledCopy(const std::filesystem::path& executableFolder) {
    return !IsFile(executableFolder / kResourceArchive) &&
           IsFile(InstalledShareFolder(executableFolder) / kResourceArchive);
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const auto parent = folder.parent_path();
    // Errors from creating the parents are ignored. mkdir below then fails, and the result reports
    // it.
    if (!parent.empty() && parent != folder) std::filesystem::create_directories(parent, error);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // Ours: the umask may have left less than 0700 for the owner.
        ::chmod(folder.c_str(), 0700);
        return true;
    }
    // An existing folder counts as success with its mode untouched; an existing file of that name
    // does not.
    return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

bool IsWritableFolder(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path ChooseProgramFolder(const ProgramFolderFacts& facts) {
    if (!facts.cineshelfHome.empty()) {
        return std::filesystem::path(facts.cineshelfHome);
    }
    // Example: an executable in /opt/app/bin with no archive beside it but one in
    // /opt/app/share/cineshelf is installed, so it falls through to the XDG choices.
    if (facts.executableFolderWritable && !facts.installedCopy) {
        return facts.executableFolder;
    }
    const std::filesystem::path xdg(facts.xdgDataHome);
    // An empty or relative XDG_DATA_HOME is not absolute and falls through to the home folder.
    if (xdg.is_absolute()) {
        return xdg / "cineshelf";
    }
    if (!facts.home.empty()) {
        return std::filesystem::path(facts.home) / ".local" / "share" / "cineshelf";
    }
    // No home folder at all: the executable's folder is the only place left to try.
    return facts.executableFolder;
}

}  // namespace cineshelf
