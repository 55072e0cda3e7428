/*
 * Turns a fetched detail page into a film's saved metadata. NfoFromPage, RolesFromPage and
 * DatabaseFieldsFromPage each derive one part from the page, and FormatFilmNfo and WriteFilmNfo
 * combine those parts into a document. SaveFilm works in a fixed order: the prepared poster's
 * Apply, then the store-row column updates, then WriteFilmNfo, reporting each step to the sink.
 * PreparedPoster owns a thumbnail made ahead of the save in a temporary sibling file until Apply
 * renames it over the target. Its destructor or move assignment removes that file otherwise.
 * WriteFilmNfo writes the sidecar only when it is missing or parses whole, and writes the cached
 * copy whenever its folder can be made.
 */
#include "online/film_save.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "library/ascii_case.h"
#include "library/atomic_file.h"
#include "metadata/cache_paths.h"

namespace cineshelf {
namespace {

// The bytes of the regular file `path`, or nothing when it cannot be read whole (or is larger
// than any NFO document).
std::optional<std::string> ReadDocument(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A failed size query or a size over kMaxNfoBytes gives nothing before any byte is read, so an
    // oversized file is never loaded into memory.
    if (error || size > kMaxNfoBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// Where a write of `path` has to go: the file a link points at, so the link stays a link.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
    std::error_code error;
    // For a symlinked sidecar the resolved path is written, so the atomic replace lands on the
    // linked file instead of turning the link into a regular file. A link that cannot be resolved
    // falls back to the path itself.
    if (std::filesystem::is_symlink(path, error)) {
        auto target = std::filesystem::canonical(path, error);
        if (!error) {
            return target;
        }
    }
    return path;
}

}  // namespace

NfoData NfoFromPage(const FilmDetails& page) {
    NfoData nfo;
    nfo.title = page.title;
    nfo.plot = page.plot;
    nfo.runtimeMinutes = page.runtimeMinutes;  // the minutes
    nfo.premiered = page.releaseDate;          // the release date
    nfo.genres = page.genres;
    nfo.studio = page.studio;
    // Unnamed cast entries are skipped here and in RolesFromPage by the same test, so actors[i]
    // and roles[i] stay paired.
    for (const auto& member : page.cast) {
        if (!member.name.empty()) {
            nfo.actors.push_back(member.name);
        }
    }
    return nfo;
}

// Must skip exactly the entries NfoFromPage skips: a cast of {A, unnamed, B} gives the names {A,
// B} and the roles {A's role, B's role}.
ActorRoles RolesFromPage(const FilmDetails& page) {
    ActorRoles roles;
    for (const auto& member : page.cast) {
        if (!member.name.empty()) {
            roles.push_back(member.role);
        }
    }
    return roles;
}

NfoDatabaseFields DatabaseFieldsFromPage(const FilmDetails& page) {
    NfoDatabaseFields fields;
    fields.originalTitle = page.originalTitle;
    const std::string_view date = page.releaseDate;
    // "2019-05-30" and "2019" both give "2019". "20190530" is refused because its fifth character
    // is not '-', and "19-05" fails the four-digit test.
    if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, IsAsciiDigit) &&
        (date.size() == 4 || date[4] == '-')) {
        fields.year = date.substr(0, 4);
    }
    const std::string_view vote = page.voteAverage;
    double value = 0;
    const auto [end, error] = std::from_chars(vote.data(), vote.data() + vote.size(), value);
    // The whole string must parse. "7.5" passes, "7.5/10" stops early and is refused, and "0" and
    // "11" fall outside (0, 10]. The text as sent is stored, not the parsed double, so "7.50"
    // stays "7.50".
    if (!vote.empty() && error == std::errc() && end == vote.data() + vote.size() && value > 0 &&
        value <= 10) {
        fields.rating = page.voteAverage;
    }
    // An empty id would pass all_of on its own, hence the empty check first.
    if (!page.filmId.empty() && std::all_of(page.filmId.begin(), page.filmId.end(), IsAsciiDigit)) {
        fields.tmdbId = page.filmId;
    }
    return fields;
}

// Uses the same three parts WriteFilmNfo builds for a new sidecar, so this text matches a freshly
// created file.
std::string FormatFilmNfo(const FilmDetails& page) {
    return FormatNfo(NfoFromPage(page), RolesFromPage(page), DatabaseFieldsFromPage(page),
                     EmptyFields::kLeftOut);
}

FilmNfoOutcome WriteFilmNfo(const std::filesystem::path& video, const FilmDetails& page) {
    FilmNfoOutcome outcome;
    outcome.sidecar = SidecarNfoPath(video);
    outcome.cache = NfoCachePath(video);
    const NfoData nfo = NfoFromPage(page);
    const ActorRoles roles = RolesFromPage(page);
    const NfoDatabaseFields database = DatabaseFieldsFromPage(page);

    // The document beside the video: new, or the old one updated. One that exists but cannot
    // be parsed may be another program's (a file of links, say) and is never replaced.
    std::optional<std::string> document;
    std::error_code error;
    // With an error code, a missing file yields a not-found status rather than an error, so
    // exists() tells creation from update.
    const auto status = std::filesystem::status(outcome.sidecar, error);
    if (!std::filesystem::exists(status)) {
        document = FormatNfo(nfo, roles, database, EmptyFields::kLeftOut);
        outcome.sidecarOutcome = SidecarNfoOutcome::kCreated;
    } else if (std::filesystem::is_regular_file(status)) {
        const auto existing = ReadDocument(outcome.sidecar);
        // Judged as the reader judges it, so that a document the import reads only in part
        // is called damaged here too, for the same reason.
        if (!existing) {
            outcome.sidecarProblem = "无法读取";
        } else if (ExamineNfoDocument(*existing, &outcome.sidecarProblem) == NfoVerdict::kWhole) {
            document = MergeNfo(*existing, nfo, roles, database);
            // A whole document that MergeNfo still cannot update is also left alone and reported
            // as unreadable, with its own reason.
            if (!document) outcome.sidecarProblem = "无法在原处更新";
        }
        outcome.sidecarOutcome =
            document ? SidecarNfoOutcome::kUpdated : SidecarNfoOutcome::kUnreadable;
    } else {
        outcome.sidecarOutcome = SidecarNfoOutcome::kNotWritten;  // a folder in its place
    }
    // A failed write turns kCreated or kUpdated into kNotWritten, but `document` stays set, so the
    // cache still receives the same text.
    if (document &&
        !WriteFileAtomically(WriteTarget(outcome.sidecar), *document, Durability::kFlushed)) {
        outcome.sidecarOutcome = SidecarNfoOutcome::kNotWritten;
    }

    // The cached copy: the same document, or, when the one beside the video is left alone,
    // the old cached copy updated (a new one when there is none that parses).
    std::string cached;
    if (document) {
        // The sidecar's text is moved into the cache copy; `document` is not read again after
        // this.
        cached = std::move(*document);
    } else {
        const auto existing = ReadDocument(outcome.cache);
        // A cache copy that cannot be read or merged is replaced by a fresh FormatNfo document, so
        // the cache gets the page's data even when the sidecar was left alone.
        auto merged = existing ? MergeNfo(*existing, nfo, roles, database) : std::nullopt;
        cached =
            merged ? std::move(*merged) : FormatNfo(nfo, roles, database, EmptyFields::kLeftOut);
    }
    const auto cacheFolder = NfoCacheFolder();
    // Errors from create_directories are not checked; the is_directory test that follows decides
    // whether the cache write is attempted.
    std::filesystem::create_directories(cacheFolder, error);
    outcome.cacheWritten = std::filesystem::is_directory(cacheFolder, error) &&
                           WriteFileAtomically(outcome.cache, cached, Durability::kFlushed);
    // Only kCreated and kUpdated count, and both survive only when the sidecar write succeeded.
    const bool sidecarWritten = outcome.sidecarOutcome == SidecarNfoOutcome::kCreated ||
                                outcome.sidecarOutcome == SidecarNfoOutcome::kUpdated;
    if (!outcome.cacheWritten && sidecarWritten) {
        // The lookup reads the cached copy first: an old one would hide the new document.
        std::filesystem::remove(outcome.cache, error);
    }
    return outcome;
}

std::vector<ColumnUpdate> FilmColumnUpdates(const std::string& video, const FilmDetails& page) {
    std::string actors;
    for (const auto& name : NfoFromPage(page).actors) {
        // Names are joined with no leading separator: {A, B, C} gives "A|B|C".
        actors += (actors.empty() ? "" : "|") + name;
    }
    std::vector<ColumnUpdate> updates;
    // The list fixes the order Name, RunTime, Actor. Empty texts are dropped, so a page without a
    // date gives two updates.
    for (auto& [column, text] : {std::pair<FilmColumn, std::string>{FilmColumn::kName, page.title},
                                 {FilmColumn::kRunTime, page.releaseDate},
                                 {FilmColumn::kActor, std::move(actors)}}) {
        if (!text.empty()) updates.push_back(ColumnUpdate{video, column, text});
    }
    return updates;
}

// None and Unavailable both leave temporary_ empty, so destruction removes nothing; they differ
// only in what Apply does to target_.
PreparedPoster PreparedPoster::None(const std::filesystem::path& video) {
    PreparedPoster prepared;
    prepared.state_ = State::kNoPoster;
    prepared.target_ = ThumbnailCachePath(video);
    return prepared;
}

PreparedPoster PreparedPoster::Unavailable(const std::filesystem::path& video) {
    PreparedPoster prepared;
    prepared.state_ = State::kUnusable;
    prepared.target_ = ThumbnailCachePath(video);
    return prepared;
}

PreparedPoster PreparedPoster::Make(const std::filesystem::path& poster,
                                    const std::filesystem::path& video,
                                    const ThumbnailMaker& make) {
    PreparedPoster prepared;
    // Starting as unusable means any failure below, including an exception, leaves the film's
    // thumbnail untouched.
    prepared.state_ = State::kUnusable;
    try {
        prepared.target_ = ThumbnailCachePath(video);
        // The maker writes beside the target, so Apply's rename stays within one folder.
        auto temporary = TemporarySibling(prepared.target_);
        prepared.result_ = make(poster, temporary);
        if (prepared.result_ == ThumbnailResult::kMade) {
            prepared.state_ = State::kReady;
            prepared.temporary_ = std::move(temporary);
        } else {
            // A failed attempt removes whatever file the maker may have left at the temporary
            // path.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    } catch (...) {
        // Exceptions from the path lookup or the maker are turned into kWriteFailed, keeping Make
        // from throwing.
        prepared.result_ = ThumbnailResult::kWriteFailed;
    }
    return prepared;
}

PreparedPoster::~PreparedPoster() { Discard(); }

PreparedPoster::PreparedPoster(PreparedPoster&& other) noexcept
    : state_(other.state_),
      spent_(other.spent_),
      result_(other.result_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)) {
    // The moved-from object keeps no temporary and is spent, so neither its Apply nor its
    // destructor can touch the file now owned here.
    other.temporary_.clear();
    other.spent_ = true;
}

PreparedPoster& PreparedPoster::operator=(PreparedPoster&& other) noexcept {
    if (this != &other) {
        // This object's own pending temporary is removed before taking the other's, so it is not
        // left behind.
        Discard();
        state_ = other.state_;
        spent_ = other.spent_;
        result_ = other.result_;
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
        other.spent_ = true;
    }
    return *this;
}

void PreparedPoster::Discard() {
    // Removal errors are ignored and the path is cleared either way, so no removal is tried twice.
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

ThumbnailOutcome PreparedPoster::Apply() {
    // A second Apply, or Apply on a moved-from object, changes nothing and reports kKept.
    if (spent_) {
        return ThumbnailOutcome::kKept;
    }
    // Marked spent before any file work, so even a failed attempt is the single use.
    spent_ = true;
    switch (state_) {
        case State::kReady: {
            // rename() replaces the old thumbnail in one step: readers see the old or the new.
            const bool moved = std::rename(temporary_.c_str(), target_.c_str()) == 0;
            // If the rename failed, the temporary is still there and Discard removes it. After a
            // success, Discard finds nothing at that name and just clears temporary_.
            Discard();
            return moved ? ThumbnailOutcome::kReplaced : ThumbnailOutcome::kBusy;
        }
        case State::kNoPoster: {
            std::error_code error;
            std::filesystem::remove(target_, error);
            // remove() on a path that does not exist returns false without an error, so a film
            // that never had a thumbnail still reports kRemoved.
            return error ? ThumbnailOutcome::kBusy : ThumbnailOutcome::kRemoved;
        }
        case State::kUnusable:
            break;
    }
    return ThumbnailOutcome::kKept;
}

// kUnusable, and any value outside the enum, ends after the switch as kUnavailable.
PosterOffer OfferOf(const PreparedPoster& poster) {
    switch (poster.state()) {
        case PreparedPoster::State::kReady:
            return PosterOffer::kDownloaded;
        case PreparedPoster::State::kNoPoster:
            return PosterOffer::kNone;
        case PreparedPoster::State::kUnusable:
            break;
    }
    return PosterOffer::kUnavailable;
}

FilmSaveOutcome SaveFilm(const std::string& video, const FilmDetails& page, PreparedPoster poster,
                         FilmSaveSink& sink) {
    // The film as it is now is read first, so the plan can compare it with the page. The automatic
    // choice then takes the same path as an editor's choice.
    const auto plan = PlanFilmChanges(ReadCurrentFilm(video), page, OfferOf(poster));
    return SaveFilm(video, page, std::move(poster), sink, AutomaticChoice(plan));
}

FilmSaveOutcome SaveFilm(const std::string& video, const FilmDetails& page, PreparedPoster poster,
                         FilmSaveSink& sink, const FieldChoice& chosen) {
    FilmSaveOutcome outcome;
    // Unchosen fields are emptied here, and every later step uses outcome.written, so an unchosen
    // field is written nowhere.
    outcome.written = ChosenPage(page, chosen);
    outcome.sidecars = LookupSidecars(video);

    // A poster not chosen leaves the film's thumbnail as it is; the prepared one goes with it.
    outcome.thumbnail =
        chosen.contains(FilmField::kPoster) ? poster.Apply() : ThumbnailOutcome::kKept;
    if (outcome.thumbnail == ThumbnailOutcome::kBusy) {
        sink.Notice(kThumbnailBusyText, kThumbnailBusyCaption);
    }
    // ThumbnailSaved follows any busy notice and comes before the column updates, keeping the call
    // order the sink expects.
    sink.ThumbnailSaved(outcome.sidecars, outcome.written, outcome.thumbnail);

    for (const auto& request : FilmColumnUpdates(video, outcome.written)) {
        sink.UpdateColumn(request);
    }

    // The NFO is written last, from the same chosen page the columns came from.
    outcome.nfo = WriteFilmNfo(video, outcome.written);
    const std::string sidecar = outcome.nfo.sidecar.string();
    if (outcome.nfo.sidecarOutcome == SidecarNfoOutcome::kUnreadable) {
        // The notice carries the text, the sidecar path and the parser's reason on separate lines.
        // A failed cache write adds its own notice below.
        sink.Notice(std::string(kSidecarNfoUnreadableText) + "\n" + sidecar + "\n" +
                        outcome.nfo.sidecarProblem,
                    kNfoNoticeCaption);
    } else if (outcome.nfo.sidecarOutcome == SidecarNfoOutcome::kNotWritten) {
        sink.Notice(std::string(kSidecarNfoNotWritableText) + "\n" + sidecar, kNfoNoticeCaption);
    }
    if (!outcome.nfo.cacheWritten) {
        sink.Notice(kNfoBusyText, kNfoBusyCaption);
    }
    return outcome;
}

}  // namespace cineshelf
