#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace cineshelf {

struct FilmDetails;

// Fills an empty plot and an empty title of `page` from the "translations" a detail reply
// carries (append_to_response=translations), for the language `language` was asked in
// ("zh-CN", "en-US", "de"). The first translation with text wins, in this order: another
// regional variant of the same language (Chinese in the other script converted to the one of
// the requested region), English, the film's original language; an empty title then takes
// the original title. A reply without translations changes nothing.
void FillFromTranslations(const nlohmann::json& document, std::string_view language,
                          FilmDetails& page);

// Every title a detail reply gives the film: its title, its original title, the title of each
// translation and each alternative title (append_to_response=alternative_titles: other
// countries' release titles, working titles), without repeats; nothing for a reply that is not
// JSON.
std::vector<std::string> TranslatedTitles(std::string_view detailReply);
std::vector<std::string> TranslatedTitles(const nlohmann::json& document);

// Chinese text in the script of `region` ("CN", "SG": simplified; "TW", "HK", "MO":
// traditional) from the other script, with ICU's transliterator; the text as it is when ICU
// cannot convert it.
std::string ToChineseScriptOf(std::string_view region, std::string_view text);

}  // namespace cineshelf
