#include "views/nfo_box_lines.h"

#include <algorithm>
#include <initializer_list>
#include <system_error>

#include "library/ascii_case.h"
#include "metadata/film_layout.h"
#include "metadata/nfo.h"
#include "metadata/sidecars.h"

namespace cineshelf {
namespace {

// Joins the non-empty parts with `separator`.
std::string JoinPresent(std::initializer_list<std::string> parts, std::string_view separator) {
    std::string line;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!line.empty()) line += separator;
        line += part;
    }
    return line;
}

}  // namespace

std::string PremiereDateText(std::string_view date) {
    // "2019-05-01", "2019-05" or "2019", optionally followed by a time after a blank or "T".
    std::string_view day = date.substr(0, date.find_first_of(" T"));
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t dash = day.find('-');
        fields.push_back(day.substr(0, dash));
        if (dash == std::string_view::npos) break;
        day.remove_prefix(dash + 1);
    }
    const bool isDate = fields.size() <= 3 && fields[0].size() == 4 &&
                        std::all_of(fields.begin(), fields.end(),
                                    [](std::string_view field) {
                                        return AllAsciiDigits(field) && field.size() <= 4;
                                    }) &&
                        std::all_of(fields.begin() + 1, fields.end(),
                                    [](std::string_view field) { return field.size() <= 2; });
    if (!isDate) return std::string(date);
    static constexpr std::string_view kUnits[] = {"年", "月", "日"};
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += fields[i];
        text += kUnits[i];
    }
    return text;
}

std::string RuntimeText(std::string_view runtime) {
    // The leading number of minutes ("98", "98 min"); "null", "0" and words give nothing.
    std::size_t digits = 0;
    while (digits < runtime.size() && runtime[digits] >= '0' && runtime[digits] <= '9') ++digits;
    const std::string_view minutes = runtime.substr(0, digits);
    if (minutes.find_first_not_of('0') == std::string_view::npos) return {};
    return std::string(minutes) + "分钟";
}

std::string DateRuntimeLine(std::string_view date, std::string_view runtime,
                            const TechnicalInfo& info) {
    const std::string details =
        JoinPresent({RuntimeText(runtime),
                     info.fileSize.empty() ? std::string() : FormatFileSize(info.fileSize)},
                    " , ");
    std::string line = PremiereDateText(date);
    if (!details.empty()) {
        line += line.empty() ? "(" : "  (";
        line += details;
        line += ")";
    }
    return line;
}

std::string TechnicalLine(const TechnicalInfo& info) {
    if (info.width <= 0 || info.height <= 0) return {};
    return JoinPresent({ShortContainerName(info.containerFormat),
                        std::to_string(info.width) + "×" + std::to_string(info.height),
                        FormatFrameRate(info.frameRate), FormatBitRate(info.videoBitRate)},
                       ",");
}

std::string GenreLine(std::string_view genres) {
    return std::string(genres.empty() ? kNoGenreText : genres);
}

std::string FilmFormText(const std::filesystem::path& video) {
    switch (DiscEntryKind(video.native())) {
        case DiscKind::kBluRay:
            return std::string(kBluRayFolderText);
        case DiscKind::kDvd:
            return std::string(kDvdFolderText);
        case DiscKind::kNone:
            break;
    }
    const std::size_t parts = FilmPartsOf(video).size();
    return parts > 1 ? "共" + std::to_string(parts) + "个部分" : std::string();
}

DetailTexts ReadDetailTexts(const std::filesystem::path& video, std::string_view info) {
    DetailTexts texts;
    const TechnicalInfo technical = info.empty() ? TechnicalInfo{} : ParseInfoText(info);

    const Sidecars files = LookupSidecars(video);
    std::error_code error;
    if (!files.thumbnail.empty() && std::filesystem::exists(files.thumbnail, error)) {
        texts.posterPath = files.thumbnail;
    } else if (!files.poster.empty()) {
        // Damaged, truncated or not an image: the thumbnailer refused it.
        texts.posterNote = kUnreadablePosterText;
    }

    NfoData nfo;
    if (ReadNfo(files.nfo, nfo)) {
        // An NFO without a title (one holding only pictures, say) keeps the file-name title
        // the wall shows rather than leaving the panel without a name.
        texts.title = nfo.title.empty() ? files.title : nfo.title;
        // Without a date in the NFO, the year the names give (LookupSidecars).
        texts.dateLine = DateRuntimeLine(nfo.premiered.empty() ? files.date : nfo.premiered,
                                         nfo.runtimeMinutes, technical);
        texts.genreLine = GenreLine(nfo.genres);
        for (const std::string& actor : nfo.actors) {
            if (!actor.empty()) texts.actors.push_back(actor);
        }
        texts.plot = nfo.plot;
    } else {
        texts.title = files.title;
        texts.dateLine = DateRuntimeLine(files.date, {}, technical);
    }
    texts.techLine = TechnicalLine(technical);
    if (const std::string form = FilmFormText(video); !form.empty()) {
        texts.dateLine += texts.dateLine.empty() ? form : "  " + form;
    }
    return texts;
}

}  // namespace cineshelf
