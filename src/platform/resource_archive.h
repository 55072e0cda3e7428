#pragma once

#include <QString>
#include <QStringView>
#include <filesystem>

namespace cineshelf {

// The archive of pictures beside the program, relative to ProgramFolder().
inline constexpr char kResourceArchive[] = "Resource/Resource.rdb";

// ProgramFolder() / "Resource/Resource.rdb", or the one beside the executable when the
// program folder (set by CINESHELF_HOME) has none.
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
