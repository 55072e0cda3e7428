#include "app/wall_commands.h"

#include <QIcon>
#include <QMenu>
#include <QWidget>

#include "app/notifier.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "platform/launcher.h"
#include "style/pictures.h"
#include "views/image_list.h"
#include "views/nfo_box.h"

namespace cineshelf {

void BuildWallContextMenu(QMenu& menu) {
    // Loaded at each opening, like the menu itself.
    const QIcon folder(LoadPicture("Resource\\SysBtn\\menu_ico_folder.png"));
    const QIcon remove(LoadPicture("Resource\\SysBtn\\menu_ico_delete.png"));
    XImageList::AddMenuItem(menu, wall_menu::kPlay, QStringLiteral("播放"));
    XImageList::AddMenuItem(menu, wall_menu::kOpenFolder, QStringLiteral("打开所在目录"), &folder);
    XImageList::AddMenuItem(menu, wall_menu::kRename, QStringLiteral("重命名"));
    XImageList::AddMenuItem(menu, wall_menu::kDelete, QStringLiteral("删除"), &remove);
    XImageList::AddMenuItem(menu, wall_menu::kDownloadInfo, QStringLiteral("下载影片信息"));
}

WallCommands::WallCommands(QWidget& window, XImageList& wall, XNfoBox& panel, VideoDBData& store,
                           Notifier& notifier, EditorOpener openEditor)
    : window_(window),
      wall_(wall),
      panel_(panel),
      store_(store),
      notifier_(notifier),
      openEditor_(std::move(openEditor)) {}

std::string WallCommands::CurrentPath(int* group, int* index) const {
    const auto current = wall_.CurrentItem();
    if (!current || current->second < 0) return {};
    const ImageListData* record = wall_.ItemData(current->first, current->second);
    if (record == nullptr) return {};
    if (group != nullptr) *group = current->first;
    if (index != nullptr) *index = current->second;
    return record->DwFileName;
}

void WallCommands::Dispatch(int id) {
    const std::string path = CurrentPath();
    if (path.empty()) return;
    switch (id) {
        case wall_menu::kPlay:
            Play(QString::fromStdString(path));
            break;
        case wall_menu::kOpenFolder:
            OpenFolder(QString::fromStdString(path));
            break;
        case wall_menu::kRename:
            wall_.Rename();
            break;
        case wall_menu::kDelete:
            DeleteCurrent();
            break;
        case wall_menu::kDownloadInfo:
            if (openEditor_) openEditor_(path);
            break;
        default:
            break;
    }
}

void WallCommands::Play(const QString& path) {
    const std::string player = GetSettings().dwPlayerPath;
    if (player.empty()) {
        AppLauncher().OpenWithAssociatedProgram(path);
    } else {
        AppLauncher().StartProgram(QString::fromStdString(player), {path});
    }
}

void WallCommands::OpenFolder(const QString& path) { AppLauncher().ShowInFileManager(path); }

bool WallCommands::RenameCurrent() { return !CurrentPath().empty() && wall_.Rename(); }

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
    if (path.empty()) return false;
    // The library row first: when the store refuses, the film stays on the wall as well,
    // rather than coming back at the next listing.
    try {
        store_.DeletelItem(path);
    } catch (const std::exception& e) {
        notifier_.Show(&window_, QString::fromUtf8(e.what()), QStringLiteral("提示"));
        return false;
    }
    wall_.DeleteItem(group, index);
    panel_.SetImage({}, {});
    if (index < wall_.Count(group)) wall_.SetCurrentItem(group, index);
    wall_.SelectItem(group, index);
    return true;
}

}  // namespace cineshelf
