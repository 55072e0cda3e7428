#pragma once

#include <functional>
#include <vector>

#include "app/wall_commands.h"

namespace cineshelf {

class ImageList;
class UndoBar;

// How the window follows a delete and its undo: the status line says what went and how many
// films are listed now, the undo bar offers 撤销 for a while, and an undone delete lists the
// films again in their places with the first of them selected.
class DeleteFollow {
  public:
    // `relistShown` lists again whatever the wall shows (the library, a search, a filter).
    DeleteFollow(ImageList& wall, WallCommands& commands, std::function<void()> relistShown);

    // The undo of the last delete (撤销, Ctrl+Z).
    bool Undo();
    UndoBar& Bar() const { return *bar_; }

  private:
    void Deleted(const std::vector<DeletedFilm>& films);
    void Restored(const std::vector<DeletedFilm>& films);
    // The group the wall shows: the search results, or the library.
    int ShownGroup() const;

    ImageList& wall_;
    WallCommands& commands_;
    std::function<void()> relistShown_;
    UndoBar* bar_;  // a child of the wall's parent
};

}  // namespace cineshelf
