#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

// Splits `text` at every byte that is one of `delimiters` (ASCII characters).
// An empty text gives no pieces; n delimiters give n + 1 pieces, empty ones kept.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiters);

}  // namespace cineshelf
