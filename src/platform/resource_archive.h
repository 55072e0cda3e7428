#pragma once

#include <QString>
#include <QStringView>
#include <filesystem>

#include "library/program_folder.h"  // kResourceArchive

namespace cineshelf {

// The first archive (kResourceArchive) that exists in: the folder named by CINESHELF_HOME
// (when one is named), the executable's folder, the installed copy's share folder
// (<prefix>/share/cineshelf beside <prefix>/bin). When there is none, the one beside the
// executable, so the error names the usual place.
std::filesystem::path FindResourceArchive(const std::filesystem::path& programFolderOverride,
                                          const std::filesystem::path& executableFolder);
// FindResourceArchive() for this process.
std::filesystem::path ResourceArchivePath();

// Registers a binary Qt resource archive so its pictures open under ":/". False when the file
// is missing or not an archive; `error` (if given) then gets a text for the user.
bool RegisterResourceArchive(const std::filesystem::path& archive, QString* error = nullptr);
// The same for the program's own archive (ResourceArchivePath()).
bool RegisterResourceArchive(QString* error = nullptr);
void UnregisterResourceArchive(const std::filesystem::path& archive);

// The Qt path of a package entry: "SysBtn\NO.png" or "SysBtn/NO.png" -> ":/SysBtn/NO.png".
// A name that already starts with ":/" is returned unchanged.
QString ResourcePath(QStringView name);
// True when the entry exists in a registered archive.
bool HasResource(QStringView name);

}  // namespace cineshelf
