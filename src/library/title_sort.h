#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace cineshelf {

// The language the interface speaks, and so the one titles are collated in.
inline constexpr std::string_view kInterfaceLanguage = "zh";

// The title a sort by title goes by: a leading "The ", "A " or "An " (in any letter case or
// width) left out, as media centres do, unless nothing would be left.
std::string_view SortTitle(std::string_view title);

// A key that orders titles as a reader of `language` expects when compared byte by byte
// (ICU's Collator for that language; "zh" orders Chinese titles by their pinyin, before the
// Latin ones): letter case ignored, an accented letter right after the same letter without it
// ("Leon", "Léon", "Leonard"), numbers by their value ("Alien 3" before "Alien 10"), the
// article left out (SortTitle). Safe on any thread: each thread keeps its own collators.
std::string TitleSortKey(std::string_view title, std::string_view language = kInterfaceLanguage);

// Makes TitleSortKey available to SQL on `db` as title_sort_key(title, language).
void RegisterTitleSortKey(sqlite3* db);

}  // namespace cineshelf
