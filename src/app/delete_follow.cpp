#include "app/delete_follow.h"

#include "app/undo_bar.h"
#include "views/image_list.h"

namespace cineshelf {
namespace {

QString FilmsText(const std::vector<DeletedFilm>& films) {
    if (films.size() == 1) {
        return QStringLiteral("《%1》").arg(QString::fromStdString(films.front().title));
    }
    return QStringLiteral(" %1 部影片").arg(films.size());
}

// What is left on the wall: "共0个结果" would read as a search that found nothing.
QString CountText(int count) {
    return count > 0 ? QStringLiteral("共%1个结果。").arg(count)
                     : QStringLiteral("没有可显示的影片。");
}

}  // namespace

DeleteFollow::DeleteFollow(ImageList& wall, WallCommands& commands,
                           std::function<void()> relistShown)
    : wall_(wall),
      commands_(commands),
      relistShown_(std::move(relistShown)),
      bar_(new UndoBar(wall.View())) {
    QObject::connect(bar_, &UndoBar::undoRequested, bar_, [this] { Undo(); });
    commands_.SetDeleteFollowers({[this](const auto& films) { Deleted(films); },
                                  [this](const auto& films) { Restored(films); }});
}

bool DeleteFollow::Undo() { return commands_.UndoDelete(); }

int DeleteFollow::ShownGroup() const {
    return wall_.IsGroupExpanded(kSearchGroup) ? kSearchGroup : kLibraryGroup;
}

void DeleteFollow::Deleted(const std::vector<DeletedFilm>& films) {
    const QString what = QStringLiteral("已删除%1").arg(FilmsText(films));
    wall_.SetBarText(QStringLiteral("%1,%2").arg(what, CountText(wall_.Count(ShownGroup()))));
    bar_->Show(what);
}

void DeleteFollow::Restored(const std::vector<DeletedFilm>& films) {
    bar_->hide();
    if (films.empty()) return;
    if (relistShown_) relistShown_();
    const int group = ShownGroup();
    for (const DeletedFilm& film : films) {
        const int index = wall_.FindItem(group, film.path);
        if (index >= 0 && wall_.GoToItem(group, index)) break;
    }
    wall_.SetBarText(
        QStringLiteral("已恢复%1,%2").arg(FilmsText(films), CountText(wall_.Count(group))));
}

}  // namespace cineshelf
