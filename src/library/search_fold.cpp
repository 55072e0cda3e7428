#include "library/search_fold.h"

#include <string>
#include <string_view>

#include "library/text_fold.h"

namespace cineshelf {

namespace {

void SearchFoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    const std::string folded =
        FoldText(std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(size)));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterSearchFold(sqlite3* db) {
    sqlite3_create_function_v2(db, "search_fold", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               SearchFoldFunction, nullptr, nullptr, nullptr);
}

}  // namespace cineshelf
