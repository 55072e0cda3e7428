#pragma once

#include <string>
#include <string_view>

namespace cineshelf {

// A premiere date as CineShelf keeps it, from the way other tools write it: day-first with
// the year last ("19-08-2009", "19.08.2009", "19/08/2009") or year-first with slashes
// ("2009/08/19") becomes the ISO date "2009-08-19". With the year last the date is read
// day-first unless the middle number is above 12 (then month-first). Anything else, an ISO
// date and a year alone included, stays as written (blanks around it trimmed).
std::string NormalisedDate(std::string_view written);

// The premiere date of a document from its date elements: <premiered>, else <releasedate>,
// else <aired>, else <year> when that is four digits (the date is then the year alone).
std::string PremiereDate(std::string_view premiered, std::string_view releaseDate,
                         std::string_view aired, std::string_view year);

}  // namespace cineshelf
