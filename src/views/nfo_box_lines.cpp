#include "views/nfo_box_lines.h"

#include <system_error>

#include "metadata/nfo.h"
#include "metadata/sidecars.h"

namespace cineshelf {
namespace {

// Replaces the first "-" at or after `from` with `with`; returns where the search may go on.
std::size_t ReplaceNextDash(std::string& text, std::size_t from, std::string_view with) {
    const std::size_t dash = text.find('-', from);
    if (dash == std::string::npos) return std::string::npos;
    text.replace(dash, 1, with);
    return dash + with.size();
}

}  // namespace

std::string PremiereDateText(std::string_view date) {
    std::string text(date);
    const std::size_t next = ReplaceNextDash(text, 0, "年");
    if (next != std::string::npos) ReplaceNextDash(text, next, "月");
    return text;
}

std::string DateRuntimeLine(std::string_view date, std::string_view runtime, const InfoData& info) {
    std::string line = PremiereDateText(date);
    line += "  (";
    line += runtime;
    if (info.dwFize.empty()) {
        line += "分钟)";
    } else {
        line += "分钟 , ";
        line += FormatFileSize(info.dwFize);
        line += ")";
    }
    return line;
}

std::string TechnicalLine(const InfoData& info) {
    if (info.dwWidth <= 0 || info.dwHeight <= 0) return {};
    std::string line = ShortContainerName(info.dwVideoFormat);
    line += ",";
    line += std::to_string(info.dwWidth);
    line += "×";
    line += std::to_string(info.dwHeight);
    line += ",";
    line += FormatFrameRate(info.dwFPS);
    line += ",";
    line += info.dwBitRate;
    return line;
}

std::string GenreLine(std::string_view genres) {
    return std::string(genres.empty() ? kNoGenreText : genres);
}

DetailTexts ReadDetailTexts(const std::filesystem::path& video, std::string_view info) {
    DetailTexts texts;
    const InfoData technical = info.empty() ? InfoData{} : ParseInfoText(info);

    const FileData files = LookupSidecars(video);
    std::error_code error;
    if (!files.dwSmallImg.empty() && std::filesystem::exists(files.dwSmallImg, error)) {
        texts.posterPath = files.dwSmallImg;
    }

    NfoData nfo;
    if (ReadNfo(files.dwInIpath, nfo)) {
        // An NFO without a title (one holding only pictures, say) keeps the file-name title
        // the wall shows rather than leaving the panel without a name.
        texts.title = nfo.dwTitle.empty() ? files.dwTitle : nfo.dwTitle;
        texts.dateLine = DateRuntimeLine(nfo.DwTime, nfo.DwRuntime, technical);
        texts.genreLine = GenreLine(nfo.dwGenre);
        for (const std::string& actor : nfo.dwActorList) {
            if (!actor.empty()) texts.actors.push_back(actor);
        }
        texts.plot = nfo.dwPlot;
    } else {
        texts.title = files.dwTitle;
    }
    texts.techLine = TechnicalLine(technical);
    return texts;
}

}  // namespace cineshelf
