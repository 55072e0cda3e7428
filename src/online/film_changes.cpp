#include "online/film_changes.h"

#include <algorithm>
#include <system_error>

#include "metadata/cache_paths.h"
#include "metadata/sidecars.h"
#include "online/film_save.h"

namespace cineshelf {
namespace {

// A text of the reply as a value: without surrounding blanks and control characters, and
// empty for what stands for nothing ("null").
std::string ReplyText(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
        text.remove_suffix(1);
    }
    return text == "null" ? std::string() : std::string(text);
}

// Minutes as a positive whole number, else nothing: the service sends 0 for a film it has no
// running time of.
std::string ReplyMinutes(std::string_view text) {
    std::string minutes = ReplyText(text);
    const bool digits = !minutes.empty() && std::all_of(minutes.begin(), minutes.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const bool positive = digits && minutes.find_first_not_of('0') != std::string::npos;
    return positive ? minutes : std::string();
}

std::vector<std::string> One(std::string value) {
    if (value.empty()) return {};
    return {std::move(value)};
}

std::vector<std::string> SplitGenres(std::string_view genres) {
    std::vector<std::string> names;
    while (!genres.empty()) {
        const std::size_t comma = genres.find(',');
        std::string name = ReplyText(genres.substr(0, comma));
        if (!name.empty()) names.push_back(std::move(name));
        genres = comma == std::string_view::npos ? std::string_view() : genres.substr(comma + 1);
    }
    return names;
}

// The number of characters of UTF-8 text (its bytes that do not continue a character).
std::size_t Characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Whether `after` would be shorter than `before` for the field: fewer characters of a text,
// fewer names, a date with fewer parts. Numbers (minutes, rating) are never shorter.
bool Shorter(FilmField field, const std::vector<std::string>& before,
             const std::vector<std::string>& after) {
    switch (field) {
        case FilmField::kGenres:
        case FilmField::kActors:
            return after.size() < before.size();
        case FilmField::kRuntime:
        case FilmField::kRating:
        case FilmField::kPoster:
            return false;
        default:
            return !before.empty() && !after.empty() &&
                   Characters(after.front()) < Characters(before.front());
    }
}

std::string ExistingFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}

FieldChange Change(FilmField field, std::vector<std::string> before,
                   std::vector<std::string> after) {
    FieldChange change{field, std::move(before), std::move(after)};
    if (change.after.empty()) {
        change.kind = change.before.empty() ? ChangeKind::kSame : ChangeKind::kKept;
    } else if (change.before.empty()) {
        change.kind = ChangeKind::kAdded;
    } else {
        change.kind = change.before == change.after ? ChangeKind::kSame : ChangeKind::kReplaced;
    }
    change.checkedByDefault =
        change.kind == ChangeKind::kAdded ||
        (change.kind == ChangeKind::kReplaced && !Shorter(field, change.before, change.after));
    return change;
}

}  // namespace

CurrentFilm ReadCurrentFilm(const std::filesystem::path& video) {
    CurrentFilm now;
    // The document a save merges into: the one beside the video, else the cached copy.
    std::filesystem::path document = SidecarNfoPath(video);
    if (!ReadNfo(document, now.nfo)) {
        document = NfoCachePath(video);
        ReadNfo(document, now.nfo);
    }
    now.database = ReadNfoDatabaseFields(document);
    now.posterBeside = LookupSidecars(video).poster;
    now.thumbnail = ExistingFile(ThumbnailCachePath(video));
    return now;
}

std::vector<FieldChange> PlanFilmChanges(const CurrentFilm& now, const FilmDetails& page,
                                         PosterOffer poster, const std::string& downloadedPoster) {
    const FilmDetails reply = ChosenPage(page, {kFilmFields.begin(), kFilmFields.end()});
    std::vector<std::string> cast;
    for (const auto& member : reply.cast) cast.push_back(member.name);

    std::vector<FieldChange> changes;
    changes.push_back(Change(FilmField::kTitle, One(now.nfo.title), One(reply.title)));
    changes.push_back(Change(FilmField::kOriginalTitle, One(now.database.originalTitle),
                             One(reply.originalTitle)));
    changes.push_back(Change(FilmField::kDate, One(now.nfo.premiered), One(reply.releaseDate)));
    changes.push_back(
        Change(FilmField::kRuntime, One(now.nfo.runtimeMinutes), One(reply.runtimeMinutes)));
    changes.push_back(Change(FilmField::kPlot, One(now.nfo.plot), One(ReplyText(reply.plot))));
    changes.push_back(Change(FilmField::kStudio, One(now.nfo.studio), One(reply.studio)));
    changes.push_back(
        Change(FilmField::kGenres, SplitGenres(now.nfo.genres), SplitGenres(reply.genres)));
    changes.push_back(Change(FilmField::kActors, now.nfo.actors, std::move(cast)));
    changes.push_back(Change(FilmField::kRating, One(now.database.rating),
                             One(DatabaseFieldsFromPage(reply).rating)));

    const std::string current = !now.posterBeside.empty() ? now.posterBeside : now.thumbnail;
    FieldChange picture{FilmField::kPoster, One(current), {}};
    picture.posterBeside = !now.posterBeside.empty();
    if (poster == PosterOffer::kDownloaded) {
        picture.after = {downloadedPoster.empty() ? std::string("-") : downloadedPoster};
        picture.kind = current.empty() ? ChangeKind::kAdded : ChangeKind::kReplaced;
        // The picture the user put beside the video stays the film's unless they choose.
        picture.checkedByDefault = now.posterBeside.empty();
    } else {
        picture.kind = current.empty() ? ChangeKind::kSame : ChangeKind::kKept;
    }
    changes.push_back(std::move(picture));
    return changes;
}

FieldChoice DefaultChoice(const std::vector<FieldChange>& changes) {
    FieldChoice chosen;
    for (const auto& change : changes) {
        if (change.Choosable() && change.checkedByDefault) chosen.insert(change.field);
    }
    return chosen;
}

FieldChoice AutomaticChoice(const std::vector<FieldChange>& changes) {
    FieldChoice chosen;
    for (const auto& change : changes) {
        if (!change.Choosable()) continue;
        if (change.field == FilmField::kPoster && !change.checkedByDefault) continue;
        chosen.insert(change.field);
    }
    return chosen;
}

FilmDetails ChosenPage(const FilmDetails& page, const FieldChoice& chosen) {
    FilmDetails out = page;
    const auto keep = [&chosen](FilmField field) { return chosen.contains(field); };
    out.title = keep(FilmField::kTitle) ? ReplyText(page.title) : std::string();
    out.originalTitle = keep(FilmField::kOriginalTitle) ? ReplyText(page.originalTitle) : "";
    out.releaseDate = keep(FilmField::kDate) ? ReplyText(page.releaseDate) : std::string();
    out.runtimeMinutes = keep(FilmField::kRuntime) ? ReplyMinutes(page.runtimeMinutes) : "";
    if (!keep(FilmField::kPlot) || ReplyText(page.plot).empty()) out.plot.clear();
    out.studio = keep(FilmField::kStudio) ? ReplyText(page.studio) : std::string();
    if (!keep(FilmField::kGenres) || SplitGenres(page.genres).empty()) {
        out.genres.clear();
        out.genreList.clear();
    }
    if (!keep(FilmField::kActors)) out.cast.clear();
    std::erase_if(out.cast,
                  [](const CastMember& member) { return ReplyText(member.name).empty(); });
    if (!keep(FilmField::kRating)) {
        out.voteAverage.clear();
        out.rating.clear();
    }
    return out;
}

std::string_view FieldLabel(FilmField field) {
    switch (field) {
        case FilmField::kTitle:
            return "标题";
        case FilmField::kOriginalTitle:
            return "原始标题";
        case FilmField::kDate:
            return "上映日期";
        case FilmField::kRuntime:
            return "片长(分钟)";
        case FilmField::kPlot:
            return "剧情简介";
        case FilmField::kStudio:
            return "制片公司";
        case FilmField::kGenres:
            return "类型";
        case FilmField::kActors:
            return "演员";
        case FilmField::kRating:
            return "评分(满分10)";
        case FilmField::kPoster:
            return "海报";
    }
    return {};
}

}  // namespace cineshelf
