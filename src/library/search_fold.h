#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace cineshelf {

// The form a text is compared in by the library search: letter case folded in every script
// and compatibility forms unified (full-width "ＡＢＣ" and half-width "ABC" alike), so that
// what the wall shows can be typed as it looks. Bytes that are not UTF-8 become U+FFFD.
std::string FoldForSearch(std::string_view text);

// Makes FoldForSearch available to SQL on `db` as search_fold(text).
void RegisterSearchFold(sqlite3* db);

}  // namespace cineshelf
