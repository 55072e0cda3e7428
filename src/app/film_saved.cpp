#include "app/film_saved.h"

#include "views/image_list.h"

namespace cineshelf {

void ApplyFilmSaved(const FilmSaved& saved, ImageList& wall,
                    const std::function<void(const ColumnUpdate&)>& updateColumn) {
    wall.UpdateItemsOf(
        saved.path,
        [&](WallItem& record) {
            record.title = saved.title;
            record.thumbnail = saved.thumbnail;
            record.date = saved.date;
        },
        true);
    for (const auto& update : saved.storeUpdates) {
        updateColumn(update);
    }
}

}  // namespace cineshelf
