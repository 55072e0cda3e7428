#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cineshelf {

// What the wall's commands start outside the program: the video's own program, a player,
// the file manager. Behind an interface so tests see what would be started.
class Launcher {
  public:
    virtual ~Launcher() = default;
    // Opens a file with the program the desktop associates with its type; false when no
    // program took it.
    virtual bool OpenWithAssociatedProgram(const QString& file) = 0;
    // Starts a program with these arguments, each passed as it is (no shell, no quoting);
    // false when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Shows the file selected in the file manager, or at least its folder. The answer may
    // come later: `failed` runs (on the UI thread) when neither could be opened.
    virtual void ShowInFileManager(const QString& file, std::function<void()> failed) = 0;
};

// The desktop's launcher: QDesktopServices, QProcess::startDetached and the file manager's
// D-Bus interface (org.freedesktop.FileManager1.ShowItems). A file manager that does not
// answer gets the folder opened instead.
class DesktopLauncher : public Launcher {
  public:
    bool OpenWithAssociatedProgram(const QString& file) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    void ShowInFileManager(const QString& file, std::function<void()> failed) override;
};

// The launcher the windows use: DesktopLauncher unless replaced. SetAppLauncher(nullptr)
// restores it.
Launcher& AppLauncher();
void SetAppLauncher(Launcher* launcher);

}  // namespace cineshelf
