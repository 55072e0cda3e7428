#pragma once

// Element ids of the metadata editor window: its parts' object names ("element-N"), which tests
// find them by.
namespace cineshelf::nfo_form_id {

inline constexpr int kCloseButton = 1;     // closes the window
inline constexpr int kVideoPath = 100;     // full path of the video
inline constexpr int kSource = 101;        // source of the metadata (one entry)
inline constexpr int kSearchEdit = 102;    // search text
inline constexpr int kSearchButton = 103;  // starts the search
inline constexpr int kSourceText = 104;    // description of the chosen source
inline constexpr int kHitList = 105;       // hits: title, year, id
inline constexpr int kPoster = 106;        // the hit's poster
inline constexpr int kTitle = 107;         // the hit's title
inline constexpr int kInfo = 108;          // rating, release date and running time
inline constexpr int kPlot = 109;          // plot, read-only
inline constexpr int kProgress = 110;      // poster progress and state
inline constexpr int kSearchStatus = 111;  // the search under way, or why it found nothing
inline constexpr int kSaveButton = 300;    // shown when details and poster are ready

// The list of changes shown before a save (FilmChangesDialog).
inline constexpr int kChanges = 400;           // the window
inline constexpr int kChangesConfirm = 401;    // saves the checked fields
inline constexpr int kChangesCancel = 402;     // back to the editor, nothing saved
inline constexpr int kChangesPosterNow = 403;  // the film's poster now
inline constexpr int kChangesPosterNew = 404;  // the downloaded poster
// Per field, at the field's place in kFilmFields: its checkbox, its value now and after.
inline constexpr int kChangeCheck = 410;
inline constexpr int kChangeBefore = 430;
inline constexpr int kChangeAfter = 450;

}  // namespace cineshelf::nfo_form_id
