#include "online/film_save.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "library/atomic_file.h"
#include "metadata/cache_paths.h"

namespace cineshelf {
namespace {

// A role as element text, escaped the way FormatNfo escapes its texts: markup characters as
// entities, a CR as a reference (it would not survive a reader's line-end normalisation), a
// line feed as the document's CRLF. Other control characters are not allowed in XML 1.0 and
// are dropped.
std::string EscapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\n':
                out += "\r\n";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                    out += c;
                }
                break;
        }
    }
    return out;
}

}  // namespace

NfoData NfoFromPage(const PageData& page) {
    NfoData nfo;
    nfo.dwTitle = page.DwTitle;
    nfo.dwPlot = page.DwPlot;
    nfo.DwRuntime = page.DwTime;  // the minutes
    nfo.DwTime = page.DwRunTime;  // the release date
    nfo.dwGenre = page.DwGenre;
    nfo.dwStudio = page.DwStudio;
    for (const auto& member : page.DwCast) {
        if (!member.name.empty()) {
            nfo.dwActorList.push_back(member.name);
        }
    }
    return nfo;
}

std::string FormatFilmNfo(const PageData& page) {
    const NfoData nfo = NfoFromPage(page);
    std::string document = FormatNfo(nfo);

    std::vector<const std::string*> roles;
    for (const auto& member : page.DwCast) {
        if (!member.name.empty()) {
            roles.push_back(&member.role);
        }
    }
    // Only an actor's name element is called "name", and escaped text never holds "</", so
    // the n-th "</name>" closes the n-th actor's name.
    constexpr std::string_view kNameEnd = "</name>\r\n";
    std::string out;
    out.reserve(document.size() + roles.size() * 32);
    std::size_t from = 0;
    std::size_t actor = 0;
    for (std::size_t at = document.find(kNameEnd); at != std::string::npos;
         at = document.find(kNameEnd, from)) {
        out.append(document, from, at + kNameEnd.size() - from);
        from = at + kNameEnd.size();
        if (actor < roles.size() && !roles[actor]->empty()) {
            out += "\t\t<role>" + EscapedText(*roles[actor]) + "</role>\r\n";
        }
        ++actor;
    }
    out.append(document, from);
    return actor == roles.size() ? out : document;
}

bool WriteFilmNfo(const PageData& page, const std::filesystem::path& path) {
    std::error_code error;
    const auto cacheFolder = NfoCacheFolder();
    std::filesystem::create_directories(cacheFolder, error);
    if (!std::filesystem::is_directory(cacheFolder, error)) {
        return false;
    }
    return WriteFileAtomically(path, FormatFilmNfo(page), Durability::kFlushed);
}

std::array<SetDBData, 2> FilmColumnUpdates(const std::string& video, const PageData& page) {
    return {SetDBData{video, "name", page.DwTitle}, SetDBData{video, "runtime", page.DwRunTime}};
}

PreparedPoster PreparedPoster::None(const std::filesystem::path& video) {
    PreparedPoster prepared;
    prepared.state_ = State::kNoPoster;
    prepared.target_ = ThumbnailCachePath(video);
    return prepared;
}

PreparedPoster PreparedPoster::Make(const std::filesystem::path& poster,
                                    const std::filesystem::path& video,
                                    const ThumbnailMaker& make) {
    PreparedPoster prepared;
    prepared.state_ = State::kUnusable;
    try {
        prepared.target_ = ThumbnailCachePath(video);
        auto temporary = TemporarySibling(prepared.target_);
        prepared.result_ = make(poster, temporary);
        if (prepared.result_ == ThumbnailResult::kMade) {
            prepared.state_ = State::kReady;
            prepared.temporary_ = std::move(temporary);
        } else {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    } catch (...) {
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
    other.temporary_.clear();
    other.spent_ = true;
}

PreparedPoster& PreparedPoster::operator=(PreparedPoster&& other) noexcept {
    if (this != &other) {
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
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

ThumbnailOutcome PreparedPoster::Apply() {
    if (spent_) {
        return ThumbnailOutcome::kKept;
    }
    spent_ = true;
    switch (state_) {
        case State::kReady: {
            // rename() replaces the old thumbnail in one step: readers see the old or the new.
            const bool moved = std::rename(temporary_.c_str(), target_.c_str()) == 0;
            Discard();
            return moved ? ThumbnailOutcome::kReplaced : ThumbnailOutcome::kBusy;
        }
        case State::kNoPoster: {
            std::error_code error;
            std::filesystem::remove(target_, error);
            return error ? ThumbnailOutcome::kBusy : ThumbnailOutcome::kRemoved;
        }
        case State::kUnusable:
            break;
    }
    return ThumbnailOutcome::kKept;
}

FilmSaveOutcome SaveFilm(const std::string& video, const PageData& page, PreparedPoster poster,
                         FilmSaveSink& sink) {
    FilmSaveOutcome outcome;
    outcome.sidecars = LookupSidecars(video);

    outcome.thumbnail = poster.Apply();
    if (outcome.thumbnail == ThumbnailOutcome::kBusy) {
        sink.Notice(kThumbnailBusyText, kThumbnailBusyCaption);
    }
    sink.ThumbnailSaved(outcome.sidecars, page, outcome.thumbnail);

    for (const auto& request : FilmColumnUpdates(video, page)) {
        sink.UpdateColumn(request);
    }

    outcome.nfoWritten = WriteFilmNfo(page, outcome.sidecars.dwInIpath);
    if (!outcome.nfoWritten) {
        sink.Notice(kNfoBusyText, kNfoBusyCaption);
    }
    return outcome;
}

}  // namespace cineshelf
