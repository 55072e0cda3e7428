#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/release_name.h"

namespace cineshelf {

// What the system shows about one video besides its technical data. Every field is the UTF-8
// text of a path or value, or the raw bytes of a path whose name is not UTF-8.
struct Sidecars {
    std::string video;      // the video path, unchanged
    std::string title;      // the NFO title, else the title the names give (NameFromFile)
    std::string nfo;        // the NFO document to read and to write edits to
    std::string extension;  // never filled
    std::string thumbnail;  // Data/海报/<digest>.jpg (need not exist)
    std::string poster;     // the poster image beside the video, or empty
    std::string date;       // the NFO's premiere date, else the year the names give, or empty
    std::string actors;     // the NFO's actor names joined with "|", or empty

    bool operator==(const Sidecars&) const = default;
};

// The title and year the file and folder names of the video at `path` give, for a film whose
// NFO says nothing of them: ReadReleaseName with the ignored keywords of the settings.
ReleaseName NameFromFile(const std::filesystem::path& path);

// Finds the NFO, poster and cache names of the video at `path` and fills a Sidecars.
// The cached NFO (Data/元数据/<digest>.NFO) is read first; without it, "<base>.Nfo" beside the
// video is read and copied into the cache, which is from then on the copy read and edited.
// A sidecar changed after the copy was made (by another program) is read instead of the copy,
// but the copy is left for RefreshNfoCache to renew. Sidecar and poster names are matched
// exactly first, then ignoring letter case within the video's folder (the smallest such name
// in byte order). A disc's entry file and a film's first part take the side files of their
// film (FilmLayoutOf): a disc's are those beside the disc, named after its folder.
Sidecars LookupSidecars(const std::filesystem::path& path);

// What RefreshNfoCache did.
struct NfoRefresh {
    bool changed = false;  // the cached copy now holds a document the library has not taken in
    NfoData before;        // the document the library had taken in (empty when it had none)
    NfoData after;         // the document now cached
};

// Renews the cached NFO of the video at `path` from the sidecar beside it when the sidecar is
// newer than the copy, or when the copy was made by a lookup and not taken in by the library
// yet. A sidecar saved again with the same content only moves the copy's time. A missing or
// unreadable sidecar leaves the copy alone. `takeIn`, when given, is called with a change
// before the copy is renewed, so that the library row follows it first: when it throws, the
// copy stays as it was and the next refresh offers the change again.
NfoRefresh RefreshNfoCache(const std::filesystem::path& path,
                           const std::function<void(const NfoRefresh&)>& takeIn = {});

// The NFO document beside the video at `path`, the one other programs read and a save writes:
// "<base>.Nfo" when it exists, else a file whose name equals it but for letter case (as
// LookupSidecars finds it), else "<base>.nfo", which then does not exist. A first part's own
// NFO comes before its film's; for a disc it is the folder's "movie.nfo" or "<folder
// name>.nfo", never the disc's own NFO inside it ("movie.nfo" when neither exists).
std::filesystem::path SidecarNfoPath(const std::filesystem::path& path);

// The NFO document LookupSidecars reads beside the video at `path` (need not exist): as
// SidecarNfoPath, except that a disc without an NFO beside it has its own one inside read
// ("BDMV/index.nfo", "VIDEO_TS.nfo"). Whether a film has an NFO asks this one.
std::filesystem::path ReadSidecarNfoPath(const std::filesystem::path& path);

// Whether an NFO beside the video at `path` names the film (has a title). One holding only
// links or pictures, or one that cannot be read, counts as none: the filter's 缺少影片信息
// and matching treat the film as one without an NFO.
bool HasTitledNfo(const std::filesystem::path& path);

// `title` with every ignored keyword of the settings removed (the ";"-separated list in
// ignoredWords), in list order, each left to right without overlap and without regard to letter
// case. Nothing else changes: the dots and blanks around a keyword stay, nothing is trimmed.
std::string StripIgnoredKeywords(std::string_view title);

// The same with the ";"-separated `keywords` given instead of read from the settings.
std::string StripIgnoredKeywords(std::string_view title, std::string_view keywords);

}  // namespace cineshelf
