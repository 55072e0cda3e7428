#pragma once

#include <functional>

#include "online/film_save.h"

namespace cineshelf {

class ImageList;

// Applies an editor's save to the window: every wall item of the film gets the new title and
// date (those the save kept stay) and its thumbnail (read again), then the store row's columns
// change through `updateColumn`, in order.
void ApplyFilmSaved(const FilmSaved& saved, ImageList& wall,
                    const std::function<void(const ColumnUpdate&)>& updateColumn);

}  // namespace cineshelf
