#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/atomic_file.h"

namespace cineshelf {

// A film's metadata as read from or written to an NFO document.
struct NfoData {
    std::string title;           // <title>
    std::string premiered;       // the premiere date, e.g. 2019-05-01 or 1987 (see PremiereDate)
    std::string runtimeMinutes;  // <runtime>: running time in minutes, as text
    std::string plot;            // <plot>, else <outline>
    std::string studio;          // <studio>
    std::string genres;          // every non-empty <genre>, joined with ","
    std::vector<std::string> actors;  // every non-empty <actor><name>, in document order

    bool operator==(const NfoData&) const = default;
};

// Larger files are not NFO documents (and are not read into memory).
inline constexpr std::size_t kMaxNfoBytes = 16 * 1024 * 1024;

// Reads the NFO document at `path` into `data`, which is reset first. Element names are
// matched without regard to ASCII letter case, the root's name does not matter, and the
// encoding comes from the byte-order mark or the XML declaration (UTF-8 otherwise).
// Returns false, with `data` empty, when the file is missing or unreadable, is not a
// document (no root element, as in an NFO made of links only), or its root has no children.
// A document broken part way is read as far as it goes when that yields an element.
// Text made only of whitespace reads as empty: "<title> </title>" gives no title.
bool ReadNfo(const std::filesystem::path& path, NfoData& data);

// The same, saying in `problem` (when given) why a file gives no record: missing, not a
// regular file, too large, unreadable, or not a usable document (with the XML parser's
// description and the byte offset of the fault).
bool ReadNfo(const std::filesystem::path& path, NfoData& data, std::string* problem);

// How an NFO document reads: whole; damaged part way, with what came before the fault read
// (ReadNfo takes that much, MergeNfo refuses to touch it); or not at all.
enum class NfoVerdict { kWhole, kDamaged, kUnreadable };

// ReadNfo with the verdict; `problem` (when given) says why for the last two.
NfoVerdict ExamineNfo(const std::filesystem::path& path, NfoData& data, std::string* problem);

// The verdict on a document's bytes, as ExamineNfo gives it for a file holding them.
NfoVerdict ExamineNfoDocument(std::string bytes, std::string* problem);

// Actors' roles for FormatNfo and MergeNfo: roles[i] is the character data.actors[i]
// plays; a missing or empty role writes no <role> element.
using ActorRoles = std::vector<std::string>;

// What the movie database tells of a film besides NfoData, for the documents written from its
// details. The reader does not keep them; an empty field writes no element.
struct NfoDatabaseFields {
    std::string originalTitle;  // <originaltitle>: the title in the film's original language
    std::string year;           // <year>: the four-digit year of the release date
    // The service's own 0-10 value, as it sent it: <rating>, or the "themoviedb" entry of the
    // document's <ratings> list where it has one (SetTmdbRating).
    std::string rating;
    std::string tmdbId;  // <uniqueid type="tmdb" default="true">: the film's id
};

// What a document holds of NfoDatabaseFields: <originaltitle>, <year>, the rating (the
// movie database's entry of <ratings> where the document has that list, else <rating>) and the
// tmdb <uniqueid>. Everything empty when the file cannot be read as an NFO document.
NfoDatabaseFields ReadNfoDatabaseFields(const std::filesystem::path& path);

// Whether FormatNfo writes title, runtime, plot, studio and premiered when they are empty
// (its fixed layout, as the cached copies have it) or leaves them out (what a save from the
// movie database writes beside the video: an empty element would say the film has none).
enum class EmptyFields { kWritten, kLeftOut };

// The document WriteNfo writes for `data`: UTF-8 without a byte-order mark, CRLF line ends,
// one tab per level, empty elements in the self-closing form. Below the root <movie>, in this
// order: title, originaltitle, runtime, plot, studio, premiered, year, rating, uniqueid, one
// genre per name of data.genres (split at ",", empty and blank names left out), then one actor
// per non-empty name holding its name and, when `roles` gives one, its role. title, runtime,
// plot, studio and premiered are written empty or not unless `empty` leaves the empty ones out;
// originaltitle, year, rating and uniqueid only when `database` has them. Element names are
// lower case, as media centres match them exactly.
std::string FormatNfo(const NfoData& data, const ActorRoles& roles = {},
                      const NfoDatabaseFields& database = {},
                      EmptyFields empty = EmptyFields::kWritten);

// The NFO document `existing` (its bytes) with the elements WriteNfo writes below the root
// replaced by those of `data`, `roles` and `database`; every other byte stays as it was: other
// elements, comments, the declaration, indentation, line ends, anything after the root.
// Replaced, in any letter case, only where `data`, `roles` and `database` have a value: title,
// runtime, plot, studio, premiered, the genres, the actors (a document in CineShelf's old
// layout, with Runtime, Studio and genres joined in one element, loses those it gets new
// values for), originaltitle, year, rating and the uniqueid of type "tmdb". A field without a
// value keeps the document's own elements, and no empty element is written. Where the
// document has a <ratings> list the rating goes into it (SetTmdbRating) and no <rating> is
// written or replaced beside it. Other uniqueids (imdb…)
// stay, and the new tmdb one is marked default only when none of them is. The new elements
// stand where the first replaced one stood (else before the root's end tag), in WriteNfo's
// order, indented and ended like the document's own lines. A document in another encoding
// than UTF-8 comes back in UTF-8 with a declaration that says so. Nothing when `existing` is
// not a well-formed document whose root element has an end tag.
std::optional<std::string> MergeNfo(std::string_view existing, const NfoData& data,
                                    const ActorRoles& roles = {},
                                    const NfoDatabaseFields& database = {});

// Writes `data` to `path`, replacing any file there through a temporary file and a rename, so
// readers and crashes see the old document or the new one. Makes sure that Data/元数据 exists
// first and writes nothing when it cannot be made; the folder of `path` is not created.
// Returns false when nothing was written.
bool WriteNfo(const NfoData& data, const std::filesystem::path& path,
              Durability durability = Durability::kFlushed);

}  // namespace cineshelf
