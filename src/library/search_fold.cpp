#include "library/search_fold.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <climits>

namespace cineshelf {

std::string FoldForSearch(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8({text.data(), length});
    if (U_FAILURE(status)) {
        // Without ICU's data only the simple case fold is left.
        std::string folded;
        icu::UnicodeString(source).foldCase().toUTF8String(folded);
        return folded;
    }
    const icu::UnicodeString normalised = fold->normalize(source, status);
    std::string folded;
    (U_SUCCESS(status) ? normalised : icu::UnicodeString(source).foldCase()).toUTF8String(folded);
    return folded;
}

namespace {

void SearchFoldFunction(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    const std::string folded = FoldForSearch(
        std::string_view(text != nullptr ? text : "", static_cast<std::size_t>(size)));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterSearchFold(sqlite3* db) {
    sqlite3_create_function_v2(db, "search_fold", 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               SearchFoldFunction, nullptr, nullptr, nullptr);
}

}  // namespace cineshelf
