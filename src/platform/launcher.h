#pragma once

#include <QString>
#include <QStringList>

namespace cineshelf {

// What the wall's commands start outside the program: the video's own program, a player,
// the file manager. Behind an interface so tests see what would be started.
class Launcher {
  public:
    virtual ~Launcher() = default;
    // Opens a file with the program the desktop associates with its type.
    virtual void OpenWithAssociatedProgram(const QString& file) = 0;
    // Starts a program with these arguments, each passed as it is (no shell, no quoting).
    virtual void StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Shows the file selected in the file manager, or at least its folder.
    virtual void ShowInFileManager(const QString& file) = 0;
};

// The desktop's launcher: QDesktopServices, QProcess::startDetached and the file manager's
// D-Bus interface (org.freedesktop.FileManager1.ShowItems). Failures are not reported; a
// file manager that does not answer gets the folder opened instead.
class DesktopLauncher : public Launcher {
  public:
    void OpenWithAssociatedProgram(const QString& file) override;
    void StartProgram(const QString& program, const QStringList& arguments) override;
    void ShowInFileManager(const QString& file) override;
};

// The launcher the windows use: DesktopLauncher unless replaced. SetAppLauncher(nullptr)
// restores it.
Launcher& AppLauncher();
void SetAppLauncher(Launcher* launcher);

}  // namespace cineshelf
