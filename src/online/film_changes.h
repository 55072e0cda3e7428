#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/nfo.h"
#include "online/tmdb.h"

// What a save from the movie database would change of a film, field by field, and which of
// those changes are made. A field the reply leaves empty is never written: the film keeps what
// it has. The metadata editor lets the user choose among the changes; the saves without it
// (matching, `cineshelf-cli tmdb fetch`) make the automatic choice.
namespace cineshelf {

enum class FilmField {
    kTitle,
    kOriginalTitle,
    kDate,
    kRuntime,
    kPlot,
    kStudio,
    kGenres,
    kActors,
    kRating,
    kPoster,
};

inline constexpr std::array<FilmField, 10> kFilmFields = {
    FilmField::kTitle,  FilmField::kOriginalTitle, FilmField::kDate,   FilmField::kRuntime,
    FilmField::kPlot,   FilmField::kStudio,        FilmField::kGenres, FilmField::kActors,
    FilmField::kRating, FilmField::kPoster};

// The fields a save writes.
using FieldChoice = std::set<FilmField>;

// The film as it stands before a save: the NFO beside the video (else its cached copy) and
// its pictures.
struct CurrentFilm {
    NfoData nfo;
    NfoDatabaseFields database;
    std::string posterBeside;  // the poster the user put beside the video, or empty
    std::string thumbnail;     // the film's thumbnail (Data/海报/<digest>.jpg) when it exists
};

CurrentFilm ReadCurrentFilm(const std::filesystem::path& video);

// What a save can do with the film's poster.
enum class PosterOffer {
    kDownloaded,   // a downloaded poster is ready to take the thumbnail's place
    kNone,         // the service has no poster of the film
    kUnavailable,  // the poster could not be had: nothing to change
};

enum class ChangeKind {
    kSame,      // the reply says what the film has already
    kKept,      // the reply has nothing for it: the film keeps its own
    kAdded,     // the film has nothing yet: the reply's value is added
    kReplaced,  // the reply's value replaces another
};

// One field of a planned save. Values are lists: one text for most fields, the names for
// genres and actors, the picture's path for the poster.
struct FieldChange {
    FilmField field;
    std::vector<std::string> before;  // what the film has now (empty: nothing)
    std::vector<std::string> after;   // what the reply has (empty: nothing)
    ChangeKind kind = ChangeKind::kSame;
    // Whether the change is made unless the user says otherwise: an addition, or a replacement
    // by a value that is not shorter (fewer characters, names or date parts), and never a
    // replacement of the poster beside the video.
    bool checkedByDefault = false;
    // For the poster: the picture now is the one the user put beside the video.
    bool posterBeside = false;
    // Whether the field can be chosen at all (kAdded or kReplaced).
    bool Choosable() const { return kind == ChangeKind::kAdded || kind == ChangeKind::kReplaced; }
};

// The changes of saving `page` over `now`, one per field in kFilmFields' order.
// `downloadedPoster` is the downloaded picture's path for kDownloaded.
std::vector<FieldChange> PlanFilmChanges(const CurrentFilm& now, const FilmDetails& page,
                                         PosterOffer poster,
                                         const std::string& downloadedPoster = {});

// The changes checked by default.
FieldChoice DefaultChoice(const std::vector<FieldChange>& changes);

// What a save without the user writes: every addition and replacement, a shorter value too
// (empty never replaces full), but never over a poster beside the video.
FieldChoice AutomaticChoice(const std::vector<FieldChange>& changes);

// `page` with the fields not in `chosen` emptied, so that the save keeps the film's own.
// The film's id stays.
FilmDetails ChosenPage(const FilmDetails& page, const FieldChoice& chosen);

// The field's name as the editor shows it.
std::string_view FieldLabel(FilmField field);

}  // namespace cineshelf
