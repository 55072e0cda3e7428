#pragma once

#include <filesystem>
#include <string>

namespace cineshelf {

// The program's pictures, relative to the folder that holds them.
inline constexpr char kResourceArchive[] = "Resource/Resource.rdb";

// The folder everything the user owns is found from: the settings file and Data/ with the
// store and its caches. In order:
//   - the folder named by CINESHELF_HOME;
//   - the folder of the executable when it is writable and not an installed copy (the
//     portable layout, and a build from source);
//   - $XDG_DATA_HOME/cineshelf, or ~/.local/share/cineshelf, created when missing.
// The choice without CINESHELF_HOME is made once per process, so the settings and the store
// never end up in different places.
std::filesystem::path ProgramFolder();

// The folder of the running executable, whatever CINESHELF_HOME says.
std::filesystem::path ExecutableFolder();

// Data/ below the program folder: the store and its caches.
std::filesystem::path DataFolder();

// The folder named by CINESHELF_HOME, or an empty path when it is unset or empty.
std::filesystem::path ProgramFolderOverride();

// Where an installed copy keeps its read-only files: <prefix>/share/cineshelf for an
// executable in <prefix>/bin.
std::filesystem::path InstalledShareFolder(const std::filesystem::path& executableFolder);

// True when the executable is an installed copy: its resource archive is in
// InstalledShareFolder() and there is none beside it. Such a folder (/usr/bin, ~/.local/bin)
// never receives the user's data, even when it is writable (as it is for root).
bool IsInstalledCopy(const std::filesystem::path& executableFolder);

// Creates `folder` readable by its owner alone (0700: it holds the settings and the store),
// and its missing parents as usual. A folder that exists keeps its mode: the user made it.
// True when `folder` is a folder afterwards.
bool CreatePrivateFolder(const std::filesystem::path& folder);

// True when files can be created in the folder by this process.
bool IsWritableFolder(const std::filesystem::path& folder);

// What ProgramFolder() decides from.
struct ProgramFolderFacts {
    std::filesystem::path executableFolder;
    bool executableFolderWritable = false;
    bool installedCopy = false;
    std::string cineshelfHome;  // CINESHELF_HOME, empty when unset
    std::string xdgDataHome;    // XDG_DATA_HOME, empty when unset
    std::string home;           // the user's home folder, empty when unknown
};

// The decision of ProgramFolder(), without looking at the environment or the disk.
// A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules ask.
std::filesystem::path ChooseProgramFolder(const ProgramFolderFacts& facts);

}  // namespace cineshelf
