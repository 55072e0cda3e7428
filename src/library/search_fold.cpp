/*
 * Exposes FoldText to SQLite as a one-argument scalar function, so a query can fold stored titles
 * and the typed search text the same way.
 */
#include "library/search_fold.h"

#include <string>
#include <string_view>

#include "library/sqlite_statement.h"
#include "library/text_fold.h"

namespace cineshelf {

namespace {

void SearchFoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
    // NULL stays NULL rather than folding to an empty text, so comparisons with it stay unknown,
    // as SQL expects.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = FoldText(ValueText(values[0]));
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because folded is destroyed
    // when the function returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterSearchFold(sqlite3* db) {
    // SQLITE_DETERMINISTIC lets SQLite use the function in index expressions and evaluate constant
    // arguments once.
    sqlite3_create_function_v2(db, "search_fold", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               SearchFoldFunction, nullptr, nullptr, nullptr);
}

}  // namespace cineshelf
