#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "scan/shown_films.h"

class QMenu;
class QWidget;

namespace cineshelf {

class Launcher;
class Notifier;
class VideoDatabase;
class ImageList;
class NfoBox;

// The commands of the wall's context menu, in the order it shows them.
enum class WallCommand {
    kPlay,
    kOpenFolder,
    kRename,
    kDelete,
    kDownloadInfo,
    kAutoMatch,
    kTogglePrivate
};

// A film the user deleted, as the undo of the delete needs it.
struct DeletedFilm {
    std::string path;
    std::string title;  // the title the wall showed
};

// What the user does with the films on the wall: play, open the folder, rename, delete,
// fetch the metadata. Everything runs on the UI thread and acts on the wall's current item.
class WallCommands {
  public:
    using EditorOpener = std::function<void(const std::string& videoPath)>;

    WallCommands(QWidget& window, ImageList& wall, NfoBox& panel, VideoDatabase& store,
                 ShownFilms& shown, Notifier& notifier, EditorOpener openEditor);

    // Fills the wall's context menu (built anew at each opening): one action per command,
    // each running it on the current item.
    void BuildContextMenu(QMenu& menu);
    // A context-menu choice. Does nothing without a current item with a record.
    void Run(WallCommand command);

    // Play with the configured player (the path as its one argument), or with the program
    // the desktop associates with the file when no player is set. A missing file, a player
    // that cannot be started and a file no program takes are told in a notice, as is a
    // folder that no file manager opens.
    void Play(const QString& path);
    void OpenFolder(const QString& path);
    bool RenameCurrent();
    bool PlayCurrent();
    // Takes the current film off the wall (both groups) and out of the library, and selects
    // the item that moves into its place. The files stay on disk. The delete can be undone
    // until the next one.
    bool DeleteCurrent();
    // Puts the films of the last delete back into the library (their rows as they were, in
    // their places) and tells the follower, which lists them again. False when there is no
    // delete to undo or the store refuses (then told in a notice).
    bool UndoDelete();
    bool CanUndoDelete() const { return !lastDeleted_.empty(); }

    // Told after a delete (with the films it took) and after its undo (with the films that
    // came back), on the UI thread.
    struct DeleteFollowers {
        std::function<void(const std::vector<DeletedFilm>&)> deleted;
        std::function<void(const std::vector<DeletedFilm>&)> restored;
    };
    void SetDeleteFollowers(DeleteFollowers followers) { deleteFollowers_ = std::move(followers); }

    // Runs the automatic matching for a film (the window asks for the owner itself).
    void SetMatcher(EditorOpener match) { match_ = std::move(match); }

    // Asked before a rename or delete; they do nothing when it says no.
    void SetOwnerCheck(std::function<bool()> ownerCheck) { ownerCheck_ = std::move(ownerCheck); }
    // Whether films may be made private or public now (unlocked, or no password set): the
    // menu offers "设为私密"/"取消私密" only then.
    void SetPrivacyAllowed(std::function<bool()> allowed) { privacyAllowed_ = std::move(allowed); }
    // Makes the current film private, or public again; its items on the wall follow.
    bool TogglePrivateCurrent();

  private:
    void Notify(const QString& text);
    bool OwnerAllows() const;
    // The current item's path, or an empty text when there is no current item with a record.
    std::string CurrentPath(int* group = nullptr, int* index = nullptr) const;

    QWidget& window_;
    ImageList& wall_;
    NfoBox& panel_;
    VideoDatabase& store_;
    ShownFilms& shown_;
    Notifier& notifier_;
    EditorOpener openEditor_;
    EditorOpener match_;
    std::function<bool()> ownerCheck_;
    std::function<bool()> privacyAllowed_;
    DeleteFollowers deleteFollowers_;
    std::vector<DeletedFilm> lastDeleted_;  // the films of the last delete, for its undo
};

}  // namespace cineshelf
