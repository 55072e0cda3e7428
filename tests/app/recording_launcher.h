#pragma once

#include <string>
#include <vector>

#include "platform/launcher.h"

namespace cineshelf::test {

// Records what would be started instead of starting it; with `fail` set, every start fails
// as it would with no player or no file manager.
class RecordingLauncher : public Launcher {
  public:
    RecordingLauncher() { SetAppLauncher(this); }
    ~RecordingLauncher() override { SetAppLauncher(nullptr); }
    bool OpenWithAssociatedProgram(const QString& file) override {
        calls.push_back("open|" + file.toStdString());
        return !fail;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override {
        std::string call = "start|" + program.toStdString();
        for (const auto& argument : arguments) call += "|" + argument.toStdString();
        calls.push_back(call);
        return !fail;
    }
    void ShowInFileManager(const QString& file, std::function<void()> failed) override {
        calls.push_back("show|" + file.toStdString());
        if (fail && failed) failed();
    }
    std::vector<std::string> calls;
    bool fail = false;
};

}  // namespace cineshelf::test
