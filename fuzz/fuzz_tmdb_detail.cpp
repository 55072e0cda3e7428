// The movie database's detail reply reader on arbitrary bodies; the whole input also goes
// through HalfGrade as a vote text.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "online/tmdb.h"

namespace {

// "-"? digits "." digit
bool IsGrade(std::string_view grade) {
    if (grade.starts_with('-')) grade.remove_prefix(1);
    const auto point = grade.find('.');
    if (point == std::string_view::npos || point == 0 || point + 2 != grade.size()) return false;
    for (std::size_t i = 0; i < grade.size(); ++i) {
        if (i != point && (grade[i] < '0' || grade[i] > '9')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cineshelf;
    const std::string_view text = fuzz::AsText(data, size);
    const FilmDetails page = ReadDetailReply(text);
    std::string joined;
    for (std::size_t i = 0; i < page.genreList.size(); ++i) {
        joined += (i == 0 ? "" : ",") + page.genreList[i];
    }
    FUZZ_CHECK(joined == page.genres);
    FUZZ_CHECK(page.rating.empty() || IsGrade(page.rating));
    if (size <= 512) {
        FUZZ_CHECK(IsGrade(HalfGrade(text)));
    }
    return 0;
}
