#include "style/pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace cineshelf {

namespace {

Pickers* replacement = nullptr;

QString RunDialog(QFileDialog& dialog) {
    // Qt's own dialog rather than the desktop's: it follows the dark theme and behaves the
    // same everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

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

Pickers& AppPickers() {
    static DialogPickers dialogs;
    return replacement != nullptr ? *replacement : dialogs;
}

void SetAppPickers(Pickers* pickers) { replacement = pickers; }

}  // namespace cineshelf
