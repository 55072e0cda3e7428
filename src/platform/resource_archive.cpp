/*
 * Finds the program's binary Qt resource archive in a fixed list of folders and registers it with
 * Qt, so its pictures open under ":/". It also turns package entry names into those ":/" paths.
 * FindResourceArchive takes the folders as arguments. ResourceArchivePath and the argument-less
 * RegisterResourceArchive pass it this process's folders.
 */
#include "platform/resource_archive.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include "library/program_folder.h"

namespace cineshelf {

namespace {

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

std::filesystem::path FindResourceArchive(const std::filesystem::path& programFolderOverride,
                                          const std::filesystem::path& executableFolder) {
    // The pictures are program files: the data folder of an installed copy is not searched,
    // so an old archive left there never hides the installed one.
    const auto besideExecutable = executableFolder / kResourceArchive;
    // An empty override gives an empty path, which the loop skips, so without an override the
    // search starts beside the executable.
    std::filesystem::path candidates[] = {
        programFolderOverride.empty() ? std::filesystem::path()
                                      : programFolderOverride / kResourceArchive,
        besideExecutable, InstalledShareFolder(executableFolder) / kResourceArchive};
    for (const auto& archive : candidates) {
        // The error_code overload makes a failed check count as absent instead of throwing.
        std::error_code error;
        if (!archive.empty() && std::filesystem::exists(archive, error)) {
            return archive;
        }
    }
    return besideExecutable;
}

std::filesystem::path ResourceArchivePath() {
    return FindResourceArchive(ProgramFolderOverride(), ExecutableFolder());
}

bool RegisterResourceArchive(const std::filesystem::path& archive, QString* error) {
    const QString file = ToQString(archive);
    const QFileInfo info(file);
    // The checks run in turn, so the user's text tells a missing file from an unreadable one and
    // from one Qt rejects.
    if (!info.exists()) {
        if (error != nullptr) *error = QStringLiteral("找不到资源包 %1").arg(file);
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        if (error != nullptr) *error = QStringLiteral("无法读取资源包 %1").arg(file);
        return false;
    }
    if (!QResource::registerResource(file)) {
        if (error != nullptr) *error = QStringLiteral("资源包 %1 已损坏").arg(file);
        return false;
    }
    return true;
}

bool RegisterResourceArchive(QString* error) {
    return RegisterResourceArchive(ResourceArchivePath(), error);
}

void UnregisterResourceArchive(const std::filesystem::path& archive) {
    QResource::unregisterResource(ToQString(archive));
}

QString ResourcePath(QStringView name) {
    if (name.startsWith(u":/")) return name.toString();
    QString path = name.toString();
    // Backslashes become slashes and leading slashes are dropped: \SysBtn\NO.png gives
    // SysBtn/NO.png, then ":/SysBtn/NO.png".
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/')) path.remove(0, 1);
    return QStringLiteral(":/") + path;
}

bool HasResource(QStringView name) {
    // An empty name would become ":/", the resource root, which the isFile check would refuse
    // anyway.
    if (name.isEmpty()) return false;
    const QFileInfo info(ResourcePath(name));
    return info.exists() && info.isFile();
}

}  // namespace cineshelf
