/*
 * Builds and runs the 媒体库 page: three one-line filter edits, a folder list with add and remove
 * buttons, a row for films removed from the library, and two switches, all in one form grid. Load
 * fills the widgets from Settings and the settings file, and CollectFilters then CollectFolders
 * turn them back into SettingToSave entries. Folder rows carry the path's raw bytes beside the
 * shown name, so saving writes those bytes rather than the decoded text. The removed-films row
 * stays hidden until SetRemovedFilms supplies a store, and its count is reread on each set and
 * after the restore dialog closes.
 */
#include "settings_ui/library_page.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <exception>

#include "library/settings.h"
#include "library/video_db.h"
#include "platform/element_id.h"
#include "platform/notifier.h"
#include "platform/text.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/removed_films_dialog.h"
#include "settings_ui/settings_window_ids.h"
#include "style/pickers.h"
#include "style/scroll_bar.h"

namespace cineshelf {
namespace {

constexpr int kFolderRowHeight = 22;
// Folder rows keep the path's own bytes: a name that is not valid UTF-8 is saved unchanged.
constexpr int kPathBytesRole = Qt::UserRole;

// Folder rows of one fixed height.
class FolderRowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Keeps the default width and replaces only the height, so every row is 22 pixels whatever
        // the font asks for.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kFolderRowHeight};
    }
};

// A filter field is one ";"-separated list on one line of the settings file: a pasted line
// break separates two entries.
QString FilterText(const QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    // "\r\n" is replaced first, so a Windows line break becomes one separator instead of two:
    // "a\r\nb" gives "a;b", not "a;;b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
    // Each remaining single break, including the Unicode line and paragraph separators, becomes
    // ';'.
    for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) {
        text.replace(lineBreak, u';');
    }
    return text;
}

}  // namespace

LibraryPage::LibraryPage(Notifier& notifier, QWidget* parent)
    : QWidget(parent), notifier_(notifier) {
    SetElementId(this, settings_id::kLibraryPage);
    QVBoxLayout* layout = MakePageLayout(this, QStringLiteral("媒体库"));
    QGridLayout* form = MakeForm();

    formats_ = MakeFilterEdit(this, settings_id::kFormatEdit, 3);
    noFolders_ = MakeFilterEdit(this, settings_id::kNoFoldersEdit, 2);
    noText_ = MakeFilterEdit(this, settings_id::kNoTextEdit, 2);
    // The page filters the key presses of the three edits; see eventFilter.
    for (QPlainTextEdit* edit : {formats_, noFolders_, noText_}) edit->installEventFilter(this);
    AddFormRow(form, 0, MakeLabel(QStringLiteral("视频格式"), this), formats_);
    AddFormRow(form, 1, MakeLabel(QStringLiteral("排除文件夹"), this), noFolders_);
    AddFormRow(form, 2, MakeLabel(QStringLiteral("忽略关键字"), this), noText_);

    auto* defaultsRow = new QHBoxLayout();
    defaultsRow->addWidget(MakeHint(QStringLiteral("多项之间用英文分号“;”分隔。"), this), 1);
    defaultsRow->addWidget(MakeTextButton(this, settings_id::kDefaultsButton,
                                          QStringLiteral("恢复默认"),
                                          [this] { RestoreFilterDefaults(); }));
    // The hint and the restore button sit in column 1 only, under the filter fields, with no label
    // in column 0.
    form->addLayout(defaultsRow, 3, 1);

    AddFolderRow(form, 4);
    AddRemovedRow(form, 5);
    watchLibrary_ = MakeCheckBox(
        QStringLiteral("监视媒体库"), settings_id::kWatchLibraryCheck,
        QStringLiteral("窗口开着时, 媒体库文件夹里复制进来、移动、改名或删除的视频, 以及改写的 "
                       "NFO 和海报, 自动同步到库中"),
        this);
    form->addWidget(watchLibrary_, 6, 1, Qt::AlignLeft | Qt::AlignVCenter);
    skipExtras_ = MakeCheckBox(
        QStringLiteral("忽略样片、花絮与回收站"), settings_id::kSkipExtrasCheck,
        QStringLiteral("扫描和监视时不收入样片 (名称中有 sample)、花絮 (extras、trailers 等文件夹, "
                       "-trailer 等结尾的文件) 以及回收站和缩略图文件夹 (.Trash-*、$RECYCLE.BIN、"
                       "@eaDir 等)"),
        this);
    form->addWidget(skipExtras_, 7, 1, Qt::AlignLeft | Qt::AlignVCenter);

    // Stretch 1 gives the form the page's spare height, which then goes to the folder row through
    // its row stretch.
    layout->addLayout(form, 1);
}

void LibraryPage::AddFolderRow(QGridLayout* form, int row) {
    folders_ = new QListWidget(this);
    SetElementId(folders_, settings_id::kFolderList);
    folders_->setSelectionMode(QAbstractItemView::SingleSelection);
    folders_->setUniformItemSizes(true);
    // The delegate is parented to the list, so it is deleted with the list.
    folders_->setItemDelegate(new FolderRowDelegate(folders_));
    // Long paths are shortened in the middle, so both the start and the end of each path stay
    // visible.
    folders_->setTextElideMode(Qt::ElideMiddle);
    folders_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(folders_);
    auto* folderButtons = new QVBoxLayout();
    folderButtons->setSpacing(8);
    folderButtons->addWidget(MakeTextButton(
        this, settings_id::kAddFolderButton, QStringLiteral("添加"), [this] { AddFolder(); },
        QStringLiteral("SysBtn\\ADD.png")));
    folderButtons->addWidget(MakeTextButton(this, settings_id::kRemoveFolderButton,
                                            QStringLiteral("移除"),
                                            [this] { RemoveSelectedFolder(); }));
    folderButtons->addWidget(MakeTextButton(this, settings_id::kRemoveAllFoldersButton,
                                            QStringLiteral("全部移除"),
                                            [this] { folders_->clear(); }));
    folderButtons->addStretch(1);
    auto* folderRow = new QHBoxLayout();
    folderRow->setSpacing(10);
    folderRow->addWidget(folders_, 1);
    folderRow->addLayout(folderButtons);
    form->addWidget(MakeLabel(QStringLiteral("媒体库文件夹"), this), row, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    form->addLayout(folderRow, row, 1);
    // This row takes the form's spare height, so the folder list grows with the window.
    form->setRowStretch(row, 1);
}

void LibraryPage::AddRemovedRow(QGridLayout* form, int row) {
    // Shown once the window knows the library store (SetRemovedFilms).
    removedRow_ = new QWidget(this);
    auto* removedLayout = new QHBoxLayout(removedRow_);
    removedLayout->setContentsMargins(0, 0, 0, 0);
    removedLayout->setSpacing(10);
    // The text is filled in later by ShowRemovedCount.
    removedText_ = MakeHint(QString(), removedRow_);
    SetElementId(removedText_, settings_id::kRemovedFilmsText);
    removedLayout->addWidget(removedText_, 1);
    restoreRemoved_ =
        MakeTextButton(removedRow_, settings_id::kRestoreRemovedButton,
                       QStringLiteral("恢复已删除的影片"), [this] { RestoreRemovedFilms(); });
    // Wide enough for its whole text.
    restoreRemoved_->setMinimumWidth(
        restoreRemoved_->fontMetrics().horizontalAdvance(QStringLiteral("恢复已删除的影片")) + 36);
    removedLayout->addWidget(restoreRemoved_);
    removedLabel_ = MakeLabel(QStringLiteral("删除的影片"), this);
    form->addWidget(removedLabel_, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    form->addWidget(removedRow_, row, 1);
    removedLabel_->setVisible(false);
    removedRow_->setVisible(false);
}

void LibraryPage::Load(const Settings& settings) {
    // Without the key the field shows the patterns the scan uses then: an empty field saved as
    // it is would make every later scan find no video at all.
    formats_->setPlainText(
        ToQString(ReadSetting(ini::kFilterSection, ini::kVideoPatterns, kDefaultVideoPatterns)));
    // These two lists are read with no default passed, unlike the video patterns above.
    noFolders_->setPlainText(ToQString(ReadSetting(ini::kFilterSection, ini::kExcludedFolders)));
    noText_->setPlainText(ToQString(ReadSetting(ini::kFilterSection, ini::kIgnoredWords)));
    watchLibrary_->setChecked(WatchesLibrary(settings));
    skipExtras_->setChecked(SkipsExtras(settings));
    // Each folder's bytes are decoded for display with the local file-name encoding, and are kept
    // unchanged in kPathBytesRole.
    for (const std::string& folder : settings.libraryFolders) {
        const QByteArray bytes = QByteArray::fromStdString(folder);
        auto* row = new QListWidgetItem(QFile::decodeName(bytes), folders_);
        row->setData(kPathBytesRole, bytes);
    }
}

void LibraryPage::CollectFilters(std::vector<SettingToSave>& values) const {
    // Each field is flattened to one line by FilterText before it is converted to UTF-8.
    values.push_back(
        {ini::kFilterSection, ini::kVideoPatterns, ToUtf8(FilterText(formats_)), "视频格式"});
    values.push_back(
        {ini::kFilterSection, ini::kExcludedFolders, ToUtf8(FilterText(noFolders_)), "排除文件夹"});
    values.push_back(
        {ini::kFilterSection, ini::kIgnoredWords, ToUtf8(FilterText(noText_)), "忽略关键字"});
}

void LibraryPage::CollectFolders(std::vector<SettingToSave>& values) const {
    std::string folderList;
    // Folders are joined with '|' in list order, using each row's stored bytes: rows for a and b
    // give "a|b", and an empty list gives an empty value.
    for (int row = 0; row < folders_->count(); ++row) {
        if (row > 0) folderList += '|';
        folderList += folders_->item(row)->data(kPathBytesRole).toByteArray().toStdString();
    }
    values.push_back({ini::kFilterSection, ini::kLibraryFolders, folderList, "媒体库文件夹"});
    // As the language: a file without the key keeps going without it while it stays on.
    if (!watchLibrary_->isChecked() ||
        !ReadSetting(ini::kFilterSection, ini::kWatchLibrary).empty()) {
        values.push_back({ini::kFilterSection, ini::kWatchLibrary,
                          watchLibrary_->isChecked() ? "1" : "0", "监视媒体库"});
    }
    // The same rule as the watch switch.
    if (!skipExtras_->isChecked() || !ReadSetting(ini::kFilterSection, ini::kSkipExtras).empty()) {
        values.push_back({ini::kFilterSection, ini::kSkipExtras,
                          skipExtras_->isChecked() ? "1" : "0", "忽略样片、花絮与回收站"});
    }
}

void LibraryPage::RestoreFilterDefaults() {
    formats_->setPlainText(ToQString(kDefaultVideoPatterns));
    noFolders_->setPlainText(ToQString(kDefaultExcludedFolders));
    noText_->setPlainText(ToQString(kDefaultIgnoredWords));
}

void LibraryPage::AddFolder() {
    const QString folder = AppPickers().PickFolder(this);
    // An empty result adds nothing.
    if (folder.isEmpty()) return;
    // "|" joins the folders in the settings file and a line break would end the value: such
    // a path could not come back as the same folder.
    if (!CanKeepLibraryFolder(folder.toStdString())) {
        // The message is the fixed text followed by the path, and the folder is not added.
        notifier_.Show(window(), ToQString(kUnkeepableFolderText) + folder, QStringLiteral("提示"));
        return;
    }
    // A new row stores the path encoded with QFile::encodeName, in the same form as the rows
    // loaded from the file.
    auto* row = new QListWidgetItem(folder, folders_);
    row->setData(kPathBytesRole, QFile::encodeName(folder));
}

void LibraryPage::RemoveSelectedFolder() {
    const QList<QListWidgetItem*> selected = folders_->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting the item also removes it from the list; with single selection, at most one item is
    // selected.
    delete selected.first();
}

void LibraryPage::SetRemovedFilms(VideoDatabase* store, std::function<void(int)> restored) {
    store_ = store;
    onRestored_ = std::move(restored);
    // A null store hides the row, and ShowRemovedCount then returns at once.
    removedLabel_->setVisible(store_ != nullptr);
    removedRow_->setVisible(store_ != nullptr);
    ShowRemovedCount();
}

void LibraryPage::ShowRemovedCount() {
    if (store_ == nullptr) return;
    std::size_t count = 0;
    try {
        // A read that throws leaves count at 0, so the row reads as empty and the button is
        // disabled.
        count = store_->RemovedItems().size();
    } catch (const std::exception&) {
        // The store cannot be read now: nothing to offer.
    }
    removedText_->setText(count == 0
                              ? QStringLiteral("没有删除的影片。")
                              : QStringLiteral("%1 部影片已从媒体库删除,扫描时跳过。").arg(count));
    // The restore button is enabled only when there is something to restore.
    restoreRemoved_->setEnabled(count > 0);
}

void LibraryPage::RestoreRemovedFilms() {
    if (store_ == nullptr) return;
    // The dialog runs modally over the store, and its Restored count is read after exec returns.
    RemovedFilmsDialog list(*store_, notifier_, window());
    list.exec();
    const int restored = list.Restored();
    // The count is refreshed first; when films were restored, the message below then replaces the
    // count text.
    ShowRemovedCount();
    if (restored > 0) {
        removedText_->setText(
            QStringLiteral("已恢复 %1 部影片到媒体库,关闭设置后显示。").arg(restored));
    }
    // The callback is called only when one is set and at least one film came back.
    if (onRestored_ && restored > 0) onRestored_(restored);
}

bool LibraryPage::eventFilter(QObject* watched, QEvent* event) {
    // The filter fields wrap long lists but hold one line: Enter adds no line break.
    if (event->type() == QEvent::KeyPress &&
        (watched == formats_ || watched == noFolders_ || watched == noText_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Swallowing Return and Enter keeps the text on one line; every other key, including Tab
        // (which moves focus), passes on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace cineshelf
