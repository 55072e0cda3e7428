#include "library/title_sort.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "library/sqlite_statement.h"
#include "library/text_fold.h"

namespace cineshelf {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// ICU's collators may not be shared between threads: one per thread, language and strength,
// numbers compared by value. Null when ICU has no data for the language.
icu::Collator* ThreadCollator(std::string_view language,
                              icu::Collator::ECollationStrength strength) {
    thread_local std::map<std::pair<std::string, int>, std::unique_ptr<icu::Collator>> collators;
    const std::pair<std::string, int> key(language, strength);
    const auto found = collators.find(key);
    if (found != collators.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale(key.first.c_str()), status));
    if (U_SUCCESS(status) && made) {
        made->setStrength(strength);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    if (U_FAILURE(status)) made.reset();
    return collators.emplace(key, std::move(made)).first->second.get();
}

// Appends the collator's key of `text` without its closing zero byte.
void AppendKey(const icu::Collator& collator, const icu::UnicodeString& text, std::string& key) {
    std::vector<uint8_t> bytes(64 + static_cast<std::size_t>(text.length()) * 4);
    int32_t size = collator.getSortKey(text, bytes.data(), static_cast<int32_t>(bytes.size()));
    if (size > static_cast<int32_t>(bytes.size())) {
        bytes.resize(static_cast<std::size_t>(size));
        size = collator.getSortKey(text, bytes.data(), size);
    }
    if (size > 0) key.append(bytes.begin(), bytes.begin() + (size - 1));
}

}  // namespace

std::string_view SortTitle(std::string_view title) {
    std::size_t start = 0;
    while (start < title.size() && IsBlank(title[start])) ++start;
    std::size_t end = start;
    while (end < title.size() && !IsBlank(title[end])) ++end;
    std::size_t rest = end;
    while (rest < title.size() && IsBlank(title[rest])) ++rest;
    if (end == start || rest == end || rest == title.size()) return title;
    // The article's word folded as a search folds it: "THE", "Ｔｈｅ" and "the" alike.
    const std::string word = FoldText(title.substr(start, end - start));
    if (word == "the" || word == "a" || word == "an") return title.substr(rest);
    return title;
}

std::string TitleSortKey(std::string_view title, std::string_view language) {
    const std::string_view sorted = SortTitle(title);
    const auto length = static_cast<int32_t>(std::min<std::size_t>(sorted.size(), INT32_MAX));
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8({sorted.data(), length});
    // The letters in the language's order (Chinese by pinyin), then, between titles of the
    // same letters, the accents in the common order: an accented letter after its plain one
    // (the Chinese order puts the tone marks of pinyin first). Case counts in neither.
    icu::Collator* letters = ThreadCollator(language, icu::Collator::PRIMARY);
    icu::Collator* accents = ThreadCollator("root", icu::Collator::SECONDARY);
    if (!letters || !accents) return FoldText(sorted);  // without ICU's data: the folded bytes
    std::string key;
    AppendKey(*letters, text, key);
    // The letters' key has no zero byte: a zero ends it, so a title that begins another one
    // comes first.
    key += '\0';
    AppendKey(*accents, text, key);
    return key;
}

namespace {

void TitleSortKeyFunction(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string key = TitleSortKey(ValueText(values[0]), ValueText(values[1]));
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterTitleSortKey(sqlite3* db) {
    sqlite3_create_function_v2(db, "title_sort_key", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               TitleSortKeyFunction, nullptr, nullptr, nullptr);
}

}  // namespace cineshelf
