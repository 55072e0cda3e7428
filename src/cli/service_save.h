#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/video_db.h"
#include "online/film_save.h"
#include "online/tmdb.h"
#include "online/tmdb_client.h"

namespace cineshelf::cli {

// Said on stderr while a busy service is waited for.
void SayBusy(int seconds);

// The value of `answer`, or an exception with a message fit for the user (FailureText).
template <typename Value>
Value Take(TmdbAnswer<Value>&& answer) {
    if (!answer.ok()) throw std::runtime_error(FailureText(answer));
    return std::move(answer.value);
}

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
// `known`, when given, are the film's details fetched before (no request is sent).
ServiceSave SaveFromService(const std::filesystem::path& video, const std::string& filmId,
                            const TmdbSettings& settings, VideoDatabase& store,
                            const FilmDetails* known = nullptr);

// Each notice on its own line of stderr.
void PrintNotices(const std::vector<std::string>& notices);

}  // namespace cineshelf::cli
