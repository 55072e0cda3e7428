#pragma once

#include <optional>
#include <string>
#include <string_view>

// The movie database's rating inside an NFO document's <ratings> list, where media centres
// keep one entry per source:
//   <ratings>
//     <rating name="themoviedb" max="10"
//     default="false"><value>8.1</value><votes>…</votes></rating>
//   </ratings>
namespace cineshelf {

// The UTF-8 NFO document `text` with the movie database's entry of the root's first
// <ratings> list (named "themoviedb", or "tmdb" as some programs name it, in any case) holding
// `rating` in its <value> and max="10"; its other attributes and children (votes) stay. An
// entry is added at the end of the list when there is none, marked default only when no other
// entry is. Every byte outside the entry stays; a new entry is indented with `indent` per level
// and its lines end with `newline`. Nothing when the document has no <ratings> list or is not
// well formed.
std::optional<std::string> SetTmdbRating(std::string_view text, std::string_view rating,
                                         std::string_view indent, std::string_view newline);

}  // namespace cineshelf
