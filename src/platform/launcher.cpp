#include "platform/launcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace cineshelf {
namespace {

Launcher* replacement = nullptr;

void OpenFolderOf(const QString& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace

void DesktopLauncher::OpenWithAssociatedProgram(const QString& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void DesktopLauncher::StartProgram(const QString& program, const QStringList& arguments) {
    QProcess::startDetached(program, arguments);
}

void DesktopLauncher::ShowInFileManager(const QString& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolderOf(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [file](QDBusPendingCallWatcher* done) {
                         if (QDBusPendingReply<> reply = *done; reply.isError()) OpenFolderOf(file);
                         done->deleteLater();
                     });
}

Launcher& AppLauncher() {
    static DesktopLauncher desktop;
    return replacement != nullptr ? *replacement : desktop;
}

void SetAppLauncher(Launcher* launcher) { replacement = launcher; }

}  // namespace cineshelf
