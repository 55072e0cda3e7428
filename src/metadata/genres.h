#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// One genre under the names the movie database gives it in English and in Chinese, and
// those other programs write for it ("Sci-Fi", "剧情片", "劇情"...).
struct KnownGenre {
    int id;  // the movie database's genre id
    std::string_view english;
    std::string_view chinese;
};

// The genre a name written in an NFO stands for, by any of its names (letter case, blanks,
// "-" and "&" aside), or nullptr for a genre the table does not know.
const KnownGenre* FindGenre(std::string_view name);

// The name a genre is shown under: the Chinese name of a known genre, else `name` as written.
std::string ShownGenreName(std::string_view name);

}  // namespace cineshelf
