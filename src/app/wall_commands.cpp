/*
 * Carries out the poster wall's commands on its current item. Each command first resolves that
 * item's path through CurrentPath, where an empty path means nothing to act on, then plays it,
 * opens its folder, renames it, deletes it, hands it to the editor or matcher, or toggles its
 * privacy. Optional hooks change what is offered: without match_ or privacyAllowed_ those menu
 * entries are left out, and without ownerCheck_ guarded commands are allowed. A delete removes the
 * store row first, then the shown film, and keeps the film in lastDeleted_ so UndoDelete can
 * restore it and tell deleteFollowers_.
 */
#include "app/wall_commands.h"

#include <filesystem>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "library/settings.h"
#include "library/video_db.h"
#include "metadata/film_layout.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "style/pictures.h"
#include "views/image_list.h"
#include "views/nfo_box.h"

namespace cineshelf {

WallCommands::WallCommands(QWidget& window, ImageList& wall, NfoBox& panel, VideoDatabase& store,
                           ShownFilms& shown, Notifier& notifier, EditorOpener openEditor)
    : window_(window),
      wall_(wall),
      panel_(panel),
      store_(store),
      shown_(shown),
      notifier_(notifier),
      openEditor_(std::move(openEditor)) {}

// The group and index are written only when a path is returned; a negative index counts as no
// item.
std::string WallCommands::CurrentPath(int* group, int* index) const {
    const auto current = wall_.CurrentItem();
    if (!current || current->second < 0) return {};
    const WallItem* record = wall_.ItemData(current->first, current->second);
    if (record == nullptr) return {};
    if (group != nullptr) *group = current->first;
    if (index != nullptr) *index = current->second;
    return record->path;
}

void WallCommands::BuildContextMenu(QMenu& menu) {
    // Loaded at each opening, like the menu itself.
    // Drawn from their SVGs at the menu's device pixel ratio.
    const QIcon folder = LoadIcon(QStringLiteral("Resource\\SysBtn\\menu_ico_folder.png"));
    const QIcon remove = LoadIcon(QStringLiteral("Resource\\SysBtn\\menu_ico_delete.png"));
    // Each action holds only the command and re-reads the current item when triggered; the menu as
    // context ends the connections when it is destroyed.
    const auto add = [this, &menu](WallCommand command, const QString& text, const QIcon& icon) {
        QAction* action = menu.addAction(icon, text);
        QObject::connect(action, &QAction::triggered, &menu, [this, command] { Run(command); });
    };
    add(WallCommand::kPlay, QStringLiteral("播放"), {});
    add(WallCommand::kOpenFolder, QStringLiteral("打开所在目录"), folder);
    add(WallCommand::kRename, QStringLiteral("重命名"), {});
    add(WallCommand::kDelete, QStringLiteral("删除"), remove);
    add(WallCommand::kDownloadInfo, QStringLiteral("下载影片信息"), {});
    if (match_) add(WallCommand::kAutoMatch, QStringLiteral("自动匹配影片信息"), {});
    // The entry appears only when the hook exists and says yes, and its label follows the item's
    // present state.
    if (privacyAllowed_ && privacyAllowed_()) {
        int group = 0;
        int index = 0;
        if (!CurrentPath(&group, &index).empty()) {
            const WallItem* record = wall_.ItemData(group, index);
            const bool isPrivate = record != nullptr && record->isPrivate;
            add(WallCommand::kTogglePrivate,
                isPrivate ? QStringLiteral("取消私密") : QStringLiteral("设为私密"), {});
        }
    }
}

bool WallCommands::TogglePrivateCurrent() {
    int group = 0;
    int index = 0;
    const std::string path = CurrentPath(&group, &index);
    if (path.empty() || !privacyAllowed_ || !privacyAllowed_()) return false;
    const WallItem* record = wall_.ItemData(group, index);
    // A missing record counts as not private, so the toggle then makes the film private.
    const bool makePrivate = record == nullptr || !record->isPrivate;
    try {
        // The store goes first: when it throws, the wall items are left as they were.
        store_.SetPrivate(path, makePrivate);
    } catch (const std::exception& error) {
        Notify(QStringLiteral("无法更改私密设置: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
    // Every wall item with this path is updated, not only the current one.
    wall_.UpdateItemsOf(path, [makePrivate](WallItem& item) { item.isPrivate = makePrivate; });
    return true;
}

void WallCommands::Run(WallCommand command) {
    const std::string path = CurrentPath();
    if (path.empty()) return;
    switch (command) {
        case WallCommand::kPlay:
            Play(QString::fromStdString(path));
            break;
        case WallCommand::kOpenFolder:
            OpenFolder(QString::fromStdString(path));
            break;
        case WallCommand::kRename:
            RenameCurrent();
            break;
        case WallCommand::kDelete:
            DeleteCurrent();
            break;
        case WallCommand::kDownloadInfo:
            if (openEditor_) openEditor_(path);
            break;
        case WallCommand::kAutoMatch:
            if (match_) match_(path);
            break;
        case WallCommand::kTogglePrivate:
            TogglePrivateCurrent();
            break;
    }
}

void WallCommands::Notify(const QString& text) {
    notifier_.Show(&window_, text, QStringLiteral("提示"));
}

namespace {

// What the player is handed for a film: a disc's folder, every part of a film in parts (in
// order; players take several files as a playlist), else the video.
QStringList PlayerArguments(const QString& path) {
    const std::filesystem::path video(QFile::encodeName(path).toStdString());
    QStringList arguments;
    // A disc entry gives one argument, its playable path; any other film gives each path
    // FilmPartsOf returns, in that order.
    if (DiscEntryKind(video.native()) != DiscKind::kNone) {
        arguments << QFile::decodeName(PlayablePath(video).c_str());
        return arguments;
    }
    for (const auto& part : FilmPartsOf(video)) arguments << QFile::decodeName(part.c_str());
    return arguments;
}

}  // namespace

void WallCommands::Play(const QString& path) {
    // Said at once: a player handed a missing file shows an error of its own, or nothing.
    if (!QFileInfo(path).isFile()) {
        Notify(QStringLiteral("影片文件不存在,无法播放:\n%1\n它可能已被移动、改名或删除;"
                              "\"删除失效数据\"可把这样的影片移出媒体库。")
                   .arg(path));
        return;
    }
    // An empty player setting hands the path to the system's associated program instead of using
    // PlayerArguments.
    const QString player = QString::fromStdString(GetSettings().player);
    if (player.isEmpty()) {
        if (!AppLauncher().OpenWithAssociatedProgram(path)) {
            Notify(QStringLiteral(
                       "没有能打开这个文件的程序:\n%1\n可在设置的\"播放设置\"中指定播放器。")
                       .arg(path));
        }
    } else if (!AppLauncher().StartProgram(player, PlayerArguments(path))) {
        Notify(QStringLiteral("无法启动播放器:\n%1\n请在设置的\"播放设置\"中检查播放器的路径。")
                   .arg(player));
    }
}

void WallCommands::OpenFolder(const QString& path) {
    // The answer of the file manager may come after the window has gone.
    AppLauncher().ShowInFileManager(path, [this, window = QPointer<QWidget>(&window_), path] {
        if (!window) return;
        // The message names the film's containing folder rather than the file itself.
        Notify(QStringLiteral("无法打开所在目录:没有文件管理器响应。\n%1")
                   .arg(QFileInfo(path).absolutePath()));
    });
}

// With no owner check set, every guarded command is allowed.
bool WallCommands::OwnerAllows() const { return !ownerCheck_ || ownerCheck_(); }

bool WallCommands::RenameCurrent() {
    // Short-circuit order: no password is asked when nothing is selected, and the rename runs only
    // after the owner allows it.
    return !CurrentPath().empty() && OwnerAllows() && wall_.Rename();
}

bool WallCommands::PlayCurrent() {
    const std::string path = CurrentPath();
    if (path.empty()) return false;
    Play(QString::fromStdString(path));
    return true;
}

bool WallCommands::DeleteCurrent() {
    int group = 0;
    int index = 0;
    const std::string path = CurrentPath(&group, &index);
    if (path.empty() || !OwnerAllows()) return false;
    const WallItem* record = wall_.ItemData(group, index);
    // The title is copied now, while the wall record is still there.
    DeletedFilm deleted{path, record != nullptr ? record->title : std::string()};
    // The library row first: when the store refuses, the film stays on the wall as well,
    // rather than coming back at the next listing.
    try {
        store_.DeleteItem(path);
    } catch (const std::exception& e) {
        notifier_.Show(&window_, QString::fromUtf8(e.what()), QStringLiteral("提示"));
        return false;
    }
    shown_.Remove(path);
    panel_.ShowFilm({}, {});
    // When the index is still below the group's count, the item that moved into that position
    // becomes current; deleting the last item of a group of 5 leaves index 4 against a count of 4,
    // so the current item is not moved.
    if (index < wall_.Count(group)) wall_.SetCurrentItem(group, index);
    wall_.SelectItem(group, index);
    // Only this film is kept, so an earlier delete can no longer be undone.
    lastDeleted_ = {std::move(deleted)};
    if (deleteFollowers_.deleted) deleteFollowers_.deleted(lastDeleted_);
    return true;
}

bool WallCommands::UndoDelete() {
    if (lastDeleted_.empty()) return false;
    std::vector<DeletedFilm> restored;
    // A throw leaves lastDeleted_ as it was, so a later undo tries again, and films restored
    // before the throw count through HasItem then.
    try {
        for (const DeletedFilm& film : lastDeleted_) {
            // A film added again meanwhile (a rescan, the live library) is back already.
            if (store_.RestoreItem(film.path) || store_.HasItem(film.path)) {
                restored.push_back(film);
            }
        }
    } catch (const std::exception& e) {
        Notify(QStringLiteral("无法恢复删除的影片: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // Cleared even when nothing came back, so a second undo returns false.
    lastDeleted_.clear();
    if (deleteFollowers_.restored) deleteFollowers_.restored(restored);
    return !restored.empty();
}

}  // namespace cineshelf
