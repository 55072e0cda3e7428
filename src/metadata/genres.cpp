#include "metadata/genres.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace cineshelf {
namespace {

// The movie database's film genres (they change rarely), in both its languages.
constexpr std::array kGenres = {
    KnownGenre{28, "Action", "动作"},
    KnownGenre{12, "Adventure", "冒险"},
    KnownGenre{16, "Animation", "动画"},
    KnownGenre{35, "Comedy", "喜剧"},
    KnownGenre{80, "Crime", "犯罪"},
    KnownGenre{99, "Documentary", "纪录"},
    KnownGenre{18, "Drama", "剧情"},
    KnownGenre{10751, "Family", "家庭"},
    KnownGenre{14, "Fantasy", "奇幻"},
    KnownGenre{36, "History", "历史"},
    KnownGenre{27, "Horror", "恐怖"},
    KnownGenre{10402, "Music", "音乐"},
    KnownGenre{9648, "Mystery", "悬疑"},
    KnownGenre{10749, "Romance", "爱情"},
    KnownGenre{878, "Science Fiction", "科幻"},
    KnownGenre{10770, "TV Movie", "电视电影"},
    KnownGenre{53, "Thriller", "惊悚"},
    KnownGenre{10752, "War", "战争"},
    KnownGenre{37, "Western", "西部"},
};

struct Alias {
    std::string_view name;  // folded as Folded() folds
    int id;
};

// Other names programs and sites write: English variants, the Traditional Chinese names the
// movie database gives in Taiwan and Hong Kong, and Chinese names with "片" (film).
constexpr Alias kAliases[] = {
    {"scifi", 878},        {"sciencefiction", 878},
    {"科幻片", 878},       {"musical", 10402},
    {"historical", 36},    {"animated", 16},
    {"documentaries", 99}, {"紀錄", 99},
    {"纪录片", 99},        {"紀錄片", 99},
    {"動作", 28},          {"动作片", 28},
    {"動作片", 28},        {"冒險", 12},
    {"冒险片", 12},        {"動畫", 16},
    {"动画片", 16},        {"動畫片", 16},
    {"喜劇", 35},          {"喜剧片", 35},
    {"喜劇片", 35},        {"犯罪片", 80},
    {"劇情", 18},          {"剧情片", 18},
    {"劇情片", 18},        {"家庭片", 10751},
    {"奇幻片", 14},        {"歷史", 36},
    {"历史片", 36},        {"歷史片", 36},
    {"恐怖片", 27},        {"音樂", 10402},
    {"音乐片", 10402},     {"音樂片", 10402},
    {"懸疑", 9648},        {"悬疑片", 9648},
    {"懸疑片", 9648},      {"愛情", 10749},
    {"爱情片", 10749},     {"愛情片", 10749},
    {"電視電影", 10770},   {"驚悚", 53},
    {"惊悚片", 53},        {"驚悚片", 53},
    {"戰爭", 10752},       {"战争片", 10752},
    {"戰爭片", 10752},     {"西部片", 37},
};

// Lower-case ASCII letters and every other byte as it is, without blanks, "-", "_", "&" and
// ".": "Sci-Fi", "sci fi" and "SciFi" fold alike, and so do "TV Movie" and "tv-movie".
std::string Folded(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    for (const char c : name) {
        if (c == ' ' || c == '-' || c == '_' || c == '&' || c == '.' || c == '\t') continue;
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

const KnownGenre* ById(int id) {
    const auto found = std::find_if(kGenres.begin(), kGenres.end(),
                                    [id](const KnownGenre& genre) { return genre.id == id; });
    return found == kGenres.end() ? nullptr : &*found;
}

}  // namespace

const KnownGenre* FindGenre(std::string_view name) {
    const std::string folded = Folded(name);
    if (folded.empty()) return nullptr;
    for (const auto& genre : kGenres) {
        if (folded == Folded(genre.english) || folded == genre.chinese) return &genre;
    }
    for (const auto& alias : kAliases) {
        if (folded == alias.name) return ById(alias.id);
    }
    return nullptr;
}

std::string ShownGenreName(std::string_view name) {
    const KnownGenre* genre = FindGenre(name);
    return genre != nullptr ? std::string(genre->chinese) : std::string(name);
}

}  // namespace cineshelf
