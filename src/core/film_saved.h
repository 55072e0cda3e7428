#pragma once

#include "library/video_db.h"
#include "online/film_save.h"
#include "scan/shown_films.h"

namespace cineshelf {

// Brings a save from the movie database (the editor's, the review window's, a matching run's)
// to the library: the store row's columns change in order (one that cannot be changed is told
// as a notice and the others go on), then the film is told changed with its new title and date
// (those the save kept: as the store holds them) and refreshed with its thumbnail, so that
// every subscriber follows it as any other change.
void ApplyFilmSaved(const FilmSaved& saved, VideoDatabase& store, ShownFilms& shown);

}  // namespace cineshelf
