/*
 * Implements the desktop launcher on Qt. Opening a file and starting a program return Qt's own
 * result directly. ShowInFileManager asks the session bus's FileManager1 service to select the
 * file, opens the containing folder instead when there is no bus or the call fails, and runs
 * `failed` only if that fallback fails too. AppLauncher returns the replacement set by
 * SetAppLauncher, or a function-local DesktopLauncher.
 */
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

// Not owned; nullptr means AppLauncher returns the desktop launcher.
Launcher* replacement = nullptr;

void OpenFolderOf(const QString& file, const std::function<void()>& failed) {
    // absolutePath gives the file's directory, for example /films/a.mkv becomes /films. An empty
    // `failed` is skipped.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath())) && failed) {
        failed();
    }
}

}  // namespace

bool DesktopLauncher::OpenWithAssociatedProgram(const QString& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool DesktopLauncher::StartProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

void DesktopLauncher::ShowInFileManager(const QString& file, std::function<void()> failed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolderOf(file, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems receives the file's URL as a one-element list, followed by an empty string as its
    // second argument.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [file, failed = std::move(failed)](QDBusPendingCallWatcher* done) {
                         // Only an error reply triggers the fallback; the watcher is freed with
                         // deleteLater in either case.
                         if (QDBusPendingReply<> reply = *done; reply.isError()) {
                             OpenFolderOf(file, failed);
                         }
                         done->deleteLater();
                     });
}

Launcher& AppLauncher() {
    // Constructed on the first call and kept for the rest of the program.
    static DesktopLauncher desktop;
    return replacement != nullptr ? *replacement : desktop;
}

void SetAppLauncher(Launcher* launcher) { replacement = launcher; }

}  // namespace cineshelf
