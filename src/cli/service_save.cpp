/*
 * Runs a film-service save for the command line. SaveFromService notes whether the video already
 * had a store row, then passes a StoreSaveSink that writes column changes straight to the store,
 * and repackages the result together with the notices it gathered. PrintNotices flattens each
 * notice to a single stderr line.
 */
#include "cli/service_save.h"

#include <algorithm>
#include <iostream>

#include "cli/output.h"
#include "metadata/thumbnail.h"
#include "online/service_save.h"

namespace cineshelf::cli {

void SayBusy(int seconds) { std::cerr << BusyRetryText(seconds) << '\n'; }

ServiceSave SaveFromService(const std::filesystem::path& video, const std::string& filmId,
                            const TmdbSettings& settings, VideoDatabase& store,
                            const FilmDetails* known) {
    ServiceSave save;
    // Checked before the save, so this reflects the row as it was beforehand.
    save.stored = store.HasItem(video.string());
    StoreSaveSink sink(store);
    ServiceSaveResult result =
        SaveFilmFromService(video, filmId, settings, sink, DefaultThumbnailMaker(), known, SayBusy);
    save.notices = SaveNotices(result, sink.notices);
    save.page = std::move(result.page);
    save.outcome = std::move(result.outcome);
    return save;
}

void PrintNotices(const std::vector<std::string>& notices) {
    for (auto notice : notices) {
        std::replace(notice.begin(), notice.end(), '\n', ' ');  // one line each
        std::cerr << "cineshelf-cli: " << Printable(notice) << '\n';
    }
}

}  // namespace cineshelf::cli
