/*
 * Turns each film event into calls on the ImageList wall, and forwards clearing the current film
 * and notices to the callbacks given at construction, skipping either when it is empty. Events
 * name films by path: changes reach every matching item through UpdateItemsOf, and a removal looks
 * the path up in the search group before the library group. A listing flag set between
 * ListingStarted and ListingFinished decides whether a film the library chooses may move the
 * user's selection.
 */
#include "views/wall_film_events.h"

#include <utility>

#include "views/image_list.h"

namespace cineshelf {

WallFilmEvents::WallFilmEvents(ImageList& wall, std::function<void()> clearCurrentFilm,
                               ShowNotice showNotice)
    : wall_(wall),
      clearCurrentFilm_(std::move(clearCurrentFilm)),
      showNotice_(std::move(showNotice)) {}

void WallFilmEvents::GroupEmptied(int group) { wall_.DeleteAllItems(group); }

void WallFilmEvents::FilmAdded(int group, const WallItem& film, FilmArrival arrival) {
    switch (arrival) {
        case FilmArrival::kListed:
            // A listed film does not redraw on its own; FilmsAddedComplete redraws once after the
            // batch.
            wall_.AppendItem(group, film);
            break;
        case FilmArrival::kImported:
            // The wall stays where the user looks: the film goes to the end of its group.
            wall_.AppendItem(group, film);
            wall_.Redraw();
            break;
        case FilmArrival::kWatched:
            // The user may be looking elsewhere on the wall: a film arriving does not scroll
            // it, and a listing on the UI thread may have shown the film already.
            if (wall_.FindItem(group, film.path) < 0) wall_.AppendItem(group, film);
            wall_.Redraw();
            break;
    }
}

void WallFilmEvents::FilmsAddedComplete() { wall_.Redraw(); }

void WallFilmEvents::FilmChanged(const std::string& path, const std::string& title,
                                 const std::string& date) {
    // The lambda captures by reference and runs inside UpdateItemsOf, once for each item with this
    // path.
    wall_.UpdateItemsOf(path, [&](WallItem& record) {
        record.title = title;
        record.date = date;
    });
}

void WallFilmEvents::FilmMoved(const std::string& from, const std::string& to,
                               const std::string& thumbnail) {
    // The trailing true is passed only by the move and refresh updates, the two that set a new
    // thumbnail.
    wall_.UpdateItemsOf(
        from,
        [&](WallItem& record) {
            record.path = to;
            record.thumbnail = thumbnail;
        },
        true);
}

void WallFilmEvents::FilmRefreshed(const std::string& path, const std::string& thumbnail) {
    wall_.UpdateItemsOf(
        path, [&](WallItem& record) { record.thumbnail = thumbnail; }, true);
}

void WallFilmEvents::FilmProbed(const std::string& path, const std::string& info) {
    wall_.UpdateItemsOf(path, [&](WallItem& record) { record.info = info; });
}

void WallFilmEvents::FilmRemoved(const std::string& path) {
    // A search result goes with its library item (DeleteItem of group 1 removes both).
    if (const int hit = wall_.FindItem(kSearchGroup, path); hit >= 0) {
        wall_.DeleteItem(kSearchGroup, hit);
    }
    // Looked up afresh after the search hit's delete, so the index is current.
    if (const int item = wall_.FindItem(kLibraryGroup, path); item >= 0) {
        wall_.DeleteItem(kLibraryGroup, item);
    }
}

void WallFilmEvents::GroupShown(int group, bool shown) { wall_.ExpandGroup(group, shown); }

void WallFilmEvents::CurrentFilmChosen(int group, int index) {
    // During a listing the choice always selects; outside one it selects only when nothing is
    // selected, so an import's last film is selected on a wall with no selection but leaves an
    // existing one alone.
    if (!KeepsSelection()) wall_.SelectItem(group, index);
}

void WallFilmEvents::ListingStarted() { listing_ = true; }

void WallFilmEvents::ListingFinished() { listing_ = false; }

bool WallFilmEvents::KeepsSelection() const {
    return !listing_ && wall_.SelectedItem().has_value();
}

void WallFilmEvents::CurrentFilmCleared() {
    if (clearCurrentFilm_) clearCurrentFilm_();
}

void WallFilmEvents::StatusChanged(const std::string& text) { wall_.SetBarText(text); }

void WallFilmEvents::Notice(const std::string& text, const std::string& caption) {
    if (showNotice_) showNotice_(text, caption);
}

}  // namespace cineshelf
