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

std::filesystem::path ResourceArchivePath() {
    // A program folder named by CINESHELF_HOME usually holds only the user's data; the
    // pictures then come from beside the executable.
    auto archive = ProgramFolder() / kResourceArchive;
    std::error_code error;
    if (!std::filesystem::exists(archive, error)) {
        archive = ExecutableFolder() / kResourceArchive;
    }
    return archive;
}

bool RegisterResourceArchive(const std::filesystem::path& archive, QString* error) {
    const QString file = ToQString(archive);
    const QFileInfo info(file);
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
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/')) path.remove(0, 1);
    return QStringLiteral(":/") + path;
}

bool HasResource(QStringView name) {
    if (name.isEmpty()) return false;
    const QFileInfo info(ResourcePath(name));
    return info.exists() && info.isFile();
}

}  // namespace cineshelf
