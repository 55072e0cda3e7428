/*
 * Splits a text into the stretches between delimiter bytes, each copied into its own string.
 */
#include "library/split_text.h"

namespace cineshelf {

std::vector<std::string> SplitText(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        // Restarting one byte past the delimiter keeps empty pieces: "a;;b" gives "a", "", "b".
        start = end + 1;
    }
}

}  // namespace cineshelf
