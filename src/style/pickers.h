#pragma once

#include <QString>

class QWidget;

// The folder, video file and program pickers. Windows reach them through Pickers
// (AppPickers()), so tests can answer in place of the dialogs.
namespace cineshelf {

inline constexpr char kFolderPickerTitle[] = "请选择您要添加的文件夹";
inline constexpr char kVideoPickerTitle[] = "选择视频文件";
inline constexpr char kProgramPickerTitle[] = "选择播放器程序";
inline constexpr char kProgramFilter[] = "可执行程序(*)";

// The file dialog's filter for a pattern list of the settings ("*.mp4;*.mkv"):
// "视频格式(*.mp4 *.mkv)". The dialog takes the patterns from the last brackets and separates
// them by blanks, so the semicolons become blanks; empty pieces are dropped.
QString VideoFilter(const QString& patterns);

class Pickers {
  public:
    virtual ~Pickers() = default;
    // The chosen folder's full path; empty when the user cancels. Files are listed, but only
    // a folder can be chosen.
    virtual QString PickFolder(QWidget* owner) = 0;
    // The chosen file's full path; empty when the user cancels. `patterns` is a pattern
    // list like the video patterns setting: wildcards joined by ";".
    virtual QString PickVideoFile(QWidget* owner, const QString& patterns) = 0;
    // The chosen program's full path (an executable file); empty when the user cancels.
    // Pickers that do not offer it answer as if the user had cancelled.
    virtual QString PickProgram(QWidget* /*owner*/) { return {}; }
};

// The real pickers: modal Qt file dialogs (Qt's own, in the dark theme).
class DialogPickers : public Pickers {
  public:
    QString PickFolder(QWidget* owner) override;
    QString PickVideoFile(QWidget* owner, const QString& patterns) override;
    // Lists folders and executable files only, and accepts only an executable file.
    QString PickProgram(QWidget* owner) override;
};

// The pickers the windows use: DialogPickers unless replaced. SetAppPickers(nullptr)
// restores the dialogs; the replacement must outlive its use.
Pickers& AppPickers();
void SetAppPickers(Pickers* pickers);

}  // namespace cineshelf
