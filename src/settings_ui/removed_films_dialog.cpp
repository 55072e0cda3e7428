/*
 * A modal dialog that lists the films the store reports as removed and restores chosen ones
 * through it. Fill rebuilds the list from the store at construction and after each restore
 * attempt. Each row keeps the stored path bytes under kPathRole; RestoreSelected and RestoreAll
 * read them back and pass them to Restore. Restore asks through the replaceable question callback,
 * restores path by path, adds the count to the running total Restored returns, and reports a store
 * error through the notifier.
 */
#include "settings_ui/removed_films_dialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "library/video_db.h"
#include "platform/element_id.h"
#include "platform/notifier.h"
#include "settings_ui/form_parts.h"
#include "settings_ui/settings_window_ids.h"
#include "style/scroll_bar.h"
#include "style/theme.h"

namespace cineshelf {
namespace {

// Holds the raw path bytes as a QByteArray, so a path that is not valid UTF-8 reaches the store
// byte for byte.
constexpr int kPathRole = Qt::UserRole;

// A stored path shown as the user knows it: its bytes need not be UTF-8.
QString ShownPath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// Without a stored name the title is the file name minus its last extension:
// "/films/Heat.1995.mkv" gives "Heat.1995".
QString ShownTitle(const VideoRow& row) {
    if (!row.Name.empty()) return QString::fromStdString(row.Name);
    return QFile::decodeName(std::filesystem::path(row.Path).stem().c_str());
}

}  // namespace

RemovedFilmsDialog::RemovedFilmsDialog(VideoDatabase& store, Notifier& notifier, QWidget* parent)
    : QDialog(parent),
      store_(store),
      notifier_(notifier),
      ask_([](QWidget* owner, const QString& text) {
          // The default question shows a message box titled like the dialog; SetQuestion replaces
          // it.
          return AskWithMessageBox(owner, QStringLiteral("恢复已删除的影片"), text);
      }),
      list_(new QTreeWidget(this)),
      status_(MakeHint(QString(), this)),
      restoreSelected_(MakeTextButton(this, settings_id::kRestoreSelectedButton,
                                      QStringLiteral("恢复所选"), [this] { RestoreSelected(); })),
      restoreAll_(MakeTextButton(this, settings_id::kRestoreAllButton, QStringLiteral("全部恢复"),
                                 [this] { RestoreAll(); })) {
    setWindowTitle(QStringLiteral("恢复已删除的影片"));
    setModal(true);
    resize(640, 420);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::kWindowBackground);
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(MakePageTitle(QStringLiteral("删除的影片"), this));
    layout->addWidget(MakeHint(QStringLiteral("这些影片已从媒体库删除,扫描时跳过,文件仍在原处。"
                                              "选择要恢复的影片 (按住 Ctrl 或 Shift 可选多部)。"),
                               this));

    SetElementId(list_, settings_id::kRemovedFilmsList);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("路径")});
    list_->setRootIsDecorated(false);
    list_->setIndentation(0);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setColumnWidth(0, 200);
    list_->header()->setStretchLastSection(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StyleScrollBar(list_);
    layout->addWidget(list_, 1);
    SetElementId(status_, settings_id::kRemovedFilmsStatus);
    layout->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addWidget(restoreAll_);
    buttons->addStretch(1);
    buttons->addWidget(restoreSelected_);
    buttons->addWidget(MakeTextButton(this, settings_id::kRemovedFilmsClose, QStringLiteral("关闭"),
                                      [this] { accept(); }));
    layout->addLayout(buttons);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    Fill();
}

void RemovedFilmsDialog::Fill() {
    list_->clear();
    std::vector<VideoRow> rows;
    try {
        // A store error leaves rows empty, so the list shows no entries.
        rows = store_.RemovedItems();
    } catch (const std::exception& e) {
        status_->setText(QStringLiteral("无法读取删除的影片: %1").arg(QString::fromUtf8(e.what())));
    }
    // Reversing the store's order puts its last row at the top, and the selection below treats
    // that row as the latest removal.
    std::reverse(rows.begin(), rows.end());
    for (const VideoRow& row : rows) {
        auto* item = new QTreeWidgetItem(list_, {ShownTitle(row), ShownPath(row.Path)});
        item->setData(0, kPathRole, QByteArray::fromStdString(row.Path));
        item->setToolTip(1, ShownPath(row.Path));
    }
    // The latest removal is chosen already: it is the one most often wanted back.
    if (QTreeWidgetItem* latest = list_->topLevelItem(0)) latest->setSelected(true);
    // Once any film has come back, an empty list keeps the current status text instead of saying
    // there are none.
    if (rows.empty() && restored_ == 0) status_->setText(QStringLiteral("没有删除的影片。"));
    UpdateButtons();
}

void RemovedFilmsDialog::UpdateButtons() {
    // The buttons follow the selection and the row count, so neither can start a restore with
    // nothing to restore.
    restoreSelected_->setEnabled(!list_->selectedItems().isEmpty());
    restoreAll_->setEnabled(list_->topLevelItemCount() > 0);
}

void RemovedFilmsDialog::RestoreSelected() {
    std::vector<std::string> paths;
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        paths.push_back(item->data(0, kPathRole).toByteArray().toStdString());
    }
    if (paths.empty()) return;
    const QString question =
        paths.size() == 1
            ? QStringLiteral("把《%1》恢复到媒体库?").arg(list_->selectedItems().front()->text(0))
            : QStringLiteral("把所选的 %1 部影片恢复到媒体库?").arg(paths.size());
    Restore(paths, question);
}

void RemovedFilmsDialog::RestoreAll() {
    std::vector<std::string> paths;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        paths.push_back(list_->topLevelItem(i)->data(0, kPathRole).toByteArray().toStdString());
    }
    if (paths.empty()) return;
    Restore(paths, QStringLiteral("把全部 %1 部删除的影片恢复到媒体库?").arg(paths.size()));
}

void RemovedFilmsDialog::Restore(const std::vector<std::string>& paths, const QString& question) {
    // Answering no leaves the store, the list and the count untouched.
    if (!ask_(this, question)) return;
    int restored = 0;
    try {
        for (const std::string& path : paths) {
            // A path for which RestoreItem returns false is not counted.
            if (store_.RestoreItem(path)) ++restored;
        }
    } catch (const std::exception& e) {
        notifier_.Show(this,
                       QStringLiteral("无法恢复删除的影片: %1").arg(QString::fromUtf8(e.what())),
                       QStringLiteral("提示"));
    }
    restored_ += restored;
    // Refilled before the status is set, so the restore message replaces whatever Fill wrote.
    Fill();
    if (restored > 0) {
        status_->setText(QStringLiteral("已恢复 %1 部影片到媒体库。").arg(restored));
    }
}

}  // namespace cineshelf
