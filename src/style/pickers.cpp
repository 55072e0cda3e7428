#include "style/pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace cineshelf {

namespace {

Pickers* replacement = nullptr;

QString RunDialog(QFileDialog& dialog) {
    // The desktop's own chooser where the desktop offers one (the user knows its places and
    // bookmarks); Qt's, in the interface's language, elsewhere.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

// Folders (to walk through) and executable files; everything else is hidden.
class ExecutableFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// A typed-in name bypasses the list's filter: a plain file that cannot be run is refused and
// the dialog stays open. Folders still open and missing files get the dialog's own message.
class ProgramDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo info(chosen.first());
            if (info.isFile() && !info.isExecutable()) return;
        }
        QFileDialog::accept();
    }
};

}  // namespace

QString VideoFilter(const QString& patterns) {
    QStringList pieces;
    for (const QString& piece : patterns.split(u';')) {
        const QString pattern = piece.trimmed();
        if (!pattern.isEmpty()) pieces.append(pattern);
    }
    return QStringLiteral("视频格式(") + pieces.join(u' ') + QStringLiteral(")");
}

QString DialogPickers::PickFolder(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromUtf8(kFolderPickerTitle), QDir::homePath());
    // Files are listed so the user sees what a folder holds, but only a folder is accepted.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    return RunDialog(dialog);
}

QString DialogPickers::PickVideoFile(QWidget* owner, const QString& patterns) {
    QFileDialog dialog(owner, QString::fromUtf8(kVideoPickerTitle), QDir::homePath());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(VideoFilter(patterns));
    return RunDialog(dialog);
}

QString DialogPickers::PickProgram(QWidget* owner) {
    // Players are usually installed there; the user can walk anywhere from it.
    const QString start = QFileInfo(QStringLiteral("/usr/bin")).isDir() ? QStringLiteral("/usr/bin")
                                                                        : QDir::homePath();
    ProgramDialog dialog(owner, QString::fromUtf8(kProgramPickerTitle), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the filter model needs Qt's dialog
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf8(kProgramFilter));
    dialog.setProxyModel(new ExecutableFilter(&dialog));
    return RunDialog(dialog);
}

Pickers& AppPickers() {
    static DialogPickers dialogs;
    return replacement != nullptr ? *replacement : dialogs;
}

void SetAppPickers(Pickers* pickers) { replacement = pickers; }

}  // namespace cineshelf
