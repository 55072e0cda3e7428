#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/video_db.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"
#include "metadata/thumbnail.h"
#include "online/film_changes.h"
#include "online/tmdb.h"

// Saving a film's fetched metadata: its NFO, its poster thumbnail and its store row. Shared by
// the metadata editor and `cineshelf-cli tmdb fetch`, so both write the same files the same way.
namespace cineshelf {

// Notices of a save (text, caption), as the editor shows them.
inline constexpr std::string_view kTempFolderFailedText = "无法创建目录";
inline constexpr std::string_view kTempFolderFailedCaption = "错误";
inline constexpr std::string_view kThumbnailBusyText = "海报文件占用,请稍后再试";
inline constexpr std::string_view kThumbnailBusyCaption = "文件占用";
inline constexpr std::string_view kNfoBusyText = "NFO被占用";
inline constexpr std::string_view kNfoBusyCaption = "";  // the message box's own caption
inline constexpr std::string_view kNfoNoticeCaption = "提示";
// Followed by a line end, the path of the NFO beside the video and the parser's reason.
inline constexpr std::string_view kSidecarNfoUnreadableText =
    "影片旁的 NFO 文件无法解析, 为免损坏未作修改, 影片信息只保存到了程序的缓存中:";
inline constexpr std::string_view kSidecarNfoNotWritableText =
    "无法写入影片旁的 NFO 文件, 影片信息只保存到了程序的缓存中:";

// The NFO record of a detail page: title, plot as received, minutes, release date, genres,
// studio and the cast's names in billing order.
NfoData NfoFromPage(const FilmDetails& page);

// The actors' roles of a detail page, one for each name NfoFromPage lists.
ActorRoles RolesFromPage(const FilmDetails& page);

// The database's own fields of a detail page for its NFO, each left empty when the page does
// not know it: the original title; the year of the release date when that begins with four
// digits; the service's rating as it sent it, when it is a number above 0 and at most 10 (0 is
// what a film nobody has rated gets); the film's id when it is a decimal number.
NfoDatabaseFields DatabaseFieldsFromPage(const FilmDetails& page);

// The document saved for a detail page when the film has no NFO yet: WriteNfo's layout without
// the elements the page has no value for, with each actor's role (the character played, when
// the service names one) after the actor's name, and the page's DatabaseFieldsFromPage.
std::string FormatFilmNfo(const FilmDetails& page);

// What became of the NFO beside the video.
enum class SidecarNfoOutcome {
    kCreated,     // there was none: a new document is there now
    kUpdated,     // the existing document was updated in place (MergeNfo)
    kUnreadable,  // it cannot be parsed: left as it was
    kNotWritten,  // it could not be written (folder not writable, a folder in its place): the
                  // old one, if any, is untouched
};

struct FilmNfoOutcome {
    std::filesystem::path sidecar;  // the NFO beside the video (SidecarNfoPath)
    SidecarNfoOutcome sidecarOutcome = SidecarNfoOutcome::kNotWritten;
    std::string sidecarProblem;   // why it could not be parsed, when it could not
    std::filesystem::path cache;  // its cached copy, Data/元数据/<digest>.NFO
    bool cacheWritten = false;
};

// Writes the film's NFO for `page` where other programs read it, beside the video: a new
// document (FormatFilmNfo) when there is none, else the existing one with the fields the page
// fills replaced and every other element kept (MergeNfo with the page's database fields): a
// field the page leaves empty keeps the document's own. The
// cached copy in Data/元数据 gets the same document. An NFO beside the video that cannot be parsed
// is never replaced: only the cached copy is written then (itself updated in place when it can be
// parsed). Every file is written through a temporary file and a rename, so none is ever left half
// written.
FilmNfoOutcome WriteFilmNfo(const std::filesystem::path& video, const FilmDetails& page);

// The changes of the film's store row, in the order they are made: the title (Name), the
// release date (RunTime, the column that holds the premiere date), then the cast's names
// joined with "|" as a scan stores them (Actor); each only when the page has it.
std::vector<ColumnUpdate> FilmColumnUpdates(const std::string& video, const FilmDetails& page);

// What happened to the film's thumbnail.
enum class ThumbnailOutcome {
    kReplaced,  // the new poster is in place
    kRemoved,   // the film has no poster and no thumbnail now
    kKept,      // the poster was unusable: the old thumbnail (if any) stays
    kBusy,      // the old thumbnail could not be replaced or removed: it stays
};

// The thumbnail a save will put in place for a film. Made from the downloaded poster ahead of
// the save into a hidden file beside the film's thumbnail, so a download that is not a usable
// image is known before anything is touched; the object removes that file unless the save has
// moved it into place. Move-only.
class PreparedPoster {
  public:
    enum class State {
        kNoPoster,  // the service has no poster: the save removes the film's thumbnail
        kReady,     // a new thumbnail waits beside the old one
        kUnusable,  // the poster could not be had or made into a thumbnail: the old one stays
    };

    // For a film without a poster.
    static PreparedPoster None(const std::filesystem::path& video);
    // For a film whose poster could not be had: the save keeps the film's thumbnail.
    static PreparedPoster Unavailable(const std::filesystem::path& video);
    // The thumbnail of `poster` for `video` (made for ThumbnailCachePath(video)). Never throws.
    static PreparedPoster Make(const std::filesystem::path& poster,
                               const std::filesystem::path& video, const ThumbnailMaker& make);

    ~PreparedPoster();
    PreparedPoster(PreparedPoster&& other) noexcept;
    PreparedPoster& operator=(PreparedPoster&& other) noexcept;
    PreparedPoster(const PreparedPoster&) = delete;
    PreparedPoster& operator=(const PreparedPoster&) = delete;

    State state() const { return state_; }
    // What the thumbnail maker said (kMade when ready).
    ThumbnailResult result() const { return result_; }
    // The film's thumbnail, and the new one waiting beside it (empty unless ready).
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

    // Renames the new thumbnail over the film's (kReady) or removes the film's (kNoPoster);
    // keeps it for kUnusable. Once only: afterwards the object is spent.
    ThumbnailOutcome Apply();

  private:
    PreparedPoster() = default;
    void Discard();

    State state_ = State::kNoPoster;
    bool spent_ = false;
    ThumbnailResult result_ = ThumbnailResult::kNoSource;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

struct FilmSaveOutcome {
    FilmDetails written;  // the page as saved: the fields not chosen emptied (ChosenPage)
    Sidecars sidecars;    // the names used: thumbnail the thumbnail
    ThumbnailOutcome thumbnail = ThumbnailOutcome::kKept;
    FilmNfoOutcome nfo;
};

// The window side of a save; every call comes on the saving thread, in this order.
class FilmSaveSink {
  public:
    virtual ~FilmSaveSink() = default;
    // The thumbnail step is over: show the film with the page's title and date and its
    // (new, kept or missing) thumbnail wherever it is listed.
    virtual void ThumbnailSaved(const Sidecars& sidecars, const FilmDetails& page,
                                ThumbnailOutcome outcome) = 0;
    // Change one column of the film's store row.
    virtual void UpdateColumn(const ColumnUpdate& request) = 0;
    // Something failed but the save goes on; the texts above.
    virtual void Notice(std::string_view text, std::string_view caption) = 0;
};

// What an editor's save changed, for the main window to apply to the store, the wall and the
// detail panel.
struct FilmSaved {
    std::string path;            // the video
    std::string title;           // empty: the film keeps its title
    std::string date;            // the release date; empty: the film keeps its date
    std::string runtimeMinutes;  // as the service gave it; empty: kept
    std::string thumbnail;       // Data/海报/<digest>.jpg (absent when the film has no poster)
    std::vector<ColumnUpdate> storeUpdates;  // the store row's columns, in order
};

// Saves the `chosen` fields of `page` for the film `video` (ChosenPage: the others keep what
// the film has): the thumbnail from `poster` when the poster is chosen (replaced by a rename,
// removed for a film without a poster, kept when the poster could not be had), then the store
// row's title, date and actors, then the NFO (WriteFilmNfo). A busy thumbnail, an NFO beside
// the video that is left alone and a cached copy that cannot be written are reported to `sink`
// and the rest of the save goes on. `poster` is used up.
FilmSaveOutcome SaveFilm(const std::string& video, const FilmDetails& page, PreparedPoster poster,
                         FilmSaveSink& sink, const FieldChoice& chosen);

// The same with the automatic choice of the saves without the editor (AutomaticChoice over
// the film as it is now): nothing the reply leaves empty is removed, and a poster beside the
// video is never replaced.
FilmSaveOutcome SaveFilm(const std::string& video, const FilmDetails& page, PreparedPoster poster,
                         FilmSaveSink& sink);

// What `poster` offers the plan of a save.
PosterOffer OfferOf(const PreparedPoster& poster);

}  // namespace cineshelf
