#pragma once

#include <sqlite3.h>

namespace cineshelf {

// Makes FoldText (library/text_fold.h) available to SQL on `db` as search_fold(text), so that
// the library search compares what the wall shows as it can be typed.
void RegisterSearchFold(sqlite3* db);

}  // namespace cineshelf
