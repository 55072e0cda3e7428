#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/thumbnail.h"
#include "online/film_save.h"
#include "online/tmdb.h"

// Saving one film's details straight from the service, without the editor: the detail
// request, the poster download and the save the editor makes (SaveFilm). Shared by the command
// line and the window's matching, so both save the same files the same way.
namespace cineshelf {

// A save's side that collects what the window applies (FilmSaved: the thumbnail and the store
// row's changes) instead of touching the store, so that the save can run on a worker.
class CollectingSaveSink : public FilmSaveSink {
  public:
    explicit CollectingSaveSink(FilmSaved& saved) : saved_(saved) {}

    void ThumbnailSaved(const Sidecars& sidecars, const FilmDetails&, ThumbnailOutcome) override {
        saved_.thumbnail = sidecars.thumbnail;
    }
    void UpdateColumn(const ColumnUpdate& request) override {
        saved_.storeUpdates.push_back(request);
    }
    void Notice(std::string_view text, std::string_view) override { notices.emplace_back(text); }

    std::vector<std::string> notices;

  private:
    FilmSaved& saved_;
};

// What saving one film's details from the service did.
struct ServiceSaveResult {
    FilmDetails page;
    FilmSaveOutcome outcome;
    // Why the poster could not be had (the film's thumbnail was kept), or empty.
    std::string posterProblem;
};

// Fetches film `filmId`'s details and poster and saves them for `video` through `sink` as the
// metadata editor does: the NFO beside it and its copy, the thumbnail, the store row's columns.
// `known`, when given, are the film's details fetched before (no request is sent).
// Throws std::runtime_error with a text for the user when the details cannot be had; nothing
// is saved then.
ServiceSaveResult SaveFilmFromService(const std::filesystem::path& video, const std::string& filmId,
                                      const TmdbSettings& settings, FilmSaveSink& sink,
                                      const ThumbnailMaker& makeThumbnail,
                                      const FilmDetails* known = nullptr,
                                      const BusyNotice& busy = {}, std::stop_token stop = {});

// What went wrong on the way of a save that went on: the poster that could not be had (the
// thumbnail was kept), then the notices `sinkNotices` of the save's side.
std::vector<std::string> SaveNotices(const ServiceSaveResult& save,
                                     const std::vector<std::string>& sinkNotices);

// SaveFilmFromService for the window: the files are written, the store's changes come back in
// the FilmSaved to apply on the window's thread; `notices` gets what went wrong on the way.
FilmSaved SaveFilmForWindow(const std::filesystem::path& video, const std::string& filmId,
                            const TmdbSettings& settings, const ThumbnailMaker& makeThumbnail,
                            std::vector<std::string>& notices, const FilmDetails* known = nullptr,
                            std::stop_token stop = {});

}  // namespace cineshelf
