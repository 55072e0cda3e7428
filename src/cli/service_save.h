#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/video_db.h"
#include "online/film_save.h"
#include "online/tmdb.h"

namespace cineshelf::cli {

// The reply of one request, or an exception with a message fit for the user. A busy service
// is waited for, said on stderr.
std::string Fetch(const TmdbRequest& request);

// The store side of a save without a window: the row is changed at once, notices are kept
// for the end.
class StoreSaveSink : public FilmSaveSink {
  public:
    explicit StoreSaveSink(VideoDatabase& store) : store_(store) {}

    void ThumbnailSaved(const Sidecars&, const FilmDetails&, ThumbnailOutcome) override {}
    void UpdateColumn(const ColumnUpdate& request) override {
        store_.UpdateItem(request.path, request.column, request.text);
    }
    void Notice(std::string_view text, std::string_view) override { notices.emplace_back(text); }

    std::vector<std::string> notices;

  private:
    VideoDatabase& store_;
};

// What saving one film's details from the service did.
struct ServiceSave {
    FilmDetails page;
    FilmSaveOutcome outcome;
    bool stored = false;               // the video has a row in the library
    std::vector<std::string> notices;  // what went wrong on the way; the save went on
};

// Fetches film `filmId`'s details and poster (one detail request) and saves them for `video`
// as the metadata editor does: the NFO beside it and its copy, the thumbnail, the store row.
// Throws std::runtime_error with a text for the user when the details cannot be had.
// `knownReply`, when given, is the film's detail reply fetched before (no request is sent).
ServiceSave SaveFromService(const std::filesystem::path& video, const std::string& filmId,
                            const TmdbSettings& settings, VideoDatabase& store,
                            const std::string& knownReply = {});

// Each notice on its own line of stderr.
void PrintNotices(const std::vector<std::string>& notices);

}  // namespace cineshelf::cli
