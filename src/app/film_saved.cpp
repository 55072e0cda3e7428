#include "app/film_saved.h"

#include "views/image_list.h"

namespace cineshelf {

void ApplyFilmSaved(const FilmSaved& saved, ImageList& wall,
                    const std::function<void(const ColumnUpdate&)>& updateColumn) {
    wall.UpdateItemsOf(
        saved.path,
        [&](WallItem& record) {
            // A field the save kept stays as the wall shows it.
            if (!saved.title.empty()) record.title = saved.title;
            record.thumbnail = saved.thumbnail;
            if (!saved.date.empty()) record.date = saved.date;
        },
        true);
    for (const auto& update : saved.storeUpdates) {
        updateColumn(update);
    }
}

}  // namespace cineshelf
