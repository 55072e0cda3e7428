#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// The one form titles and names are compared in, by the search, the title sort and the
// matcher: letter case, accents and width folded ("Ｌéon" and "leon" alike), compatibility
// forms unified and Traditional Chinese written as Simplified ("無間道" as "无间道"); what
// ICU's transliteration "NFKD; [:Nonspacing Mark:] Remove; NFKC; Any-Lower; Hant-Hans" gives.
// Bytes that are not UTF-8 become U+FFFD. Safe on any thread: each thread folds with ICU
// objects of its own, made on its first fold.
std::string FoldText(std::string_view text);

}  // namespace cineshelf
