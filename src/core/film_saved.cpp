#include "core/film_saved.h"

#include "scan/library_scanner.h"

namespace cineshelf {
namespace {

// What the store holds in `column` for the film, or empty when it cannot be read.
std::string StoredValue(VideoDatabase& store, const std::string& path, FilmColumn column) {
    try {
        return store.GetItem(path, column);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void ApplyFilmSaved(const FilmSaved& saved, VideoDatabase& store, ShownFilms& shown) {
    for (const ColumnUpdate& update : saved.storeUpdates) {
        try {
            store.UpdateItem(update.path, update.column, update.text);
        } catch (const std::exception& error) {
            shown.Notify(error.what(), "提示");
        }
    }
    const std::string title =
        saved.title.empty() ? StoredValue(store, saved.path, FilmColumn::kName) : saved.title;
    std::string date =
        saved.date.empty() ? StoredValue(store, saved.path, FilmColumn::kRunTime) : saved.date;
    if (date.empty()) date = kNoDateText;
    // A film the store does not know keeps the title it is shown with.
    if (!title.empty()) shown.Change(saved.path, title, date);
    shown.Refresh(saved.path, saved.thumbnail);
}

}  // namespace cineshelf
