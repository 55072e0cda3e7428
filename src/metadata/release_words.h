#pragma once

#include <string>
#include <string_view>
#include <utility>

// Words of release names that say something other than the film's title: the cut, junk that
// other programs and people add, and the names that disc rippers and obfuscating release
// groups give files.
namespace cineshelf {

// The code point of the UTF-8 sequence at `at` and its length; a byte that starts no valid
// sequence counts as one character of its own (code point 0xFFFD).
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t at);

// `word` without the Chinese release tags glued to its start or end (国语, 中字, 高清…).
std::string StripChineseTags(std::string word);

// `name` with site addresses ("www.ygdy8.com", "dy2018.me", "dygod.com") cut out. Endings
// that also end title words (".me", ".net", ".tv"…) count only after a host with a digit.
std::string RemoveSiteAddresses(std::string name);

// The cut a name gives, in a canonical spelling ("Director's Cut", "Extended", "Theatrical",
// "Unrated", "Uncut", "IMAX", "Remastered", "Special Edition", "Final Cut", …), or the label of
// a "{edition-…}" tag as written; empty for none. A cut is never the name's first word.
std::string ReadEdition(std::string_view name);

// A word that is no part of a title: a hashtag ("#cult"), a percentage ("100%"), or a word
// without a letter or digit of any script (emoji, symbols).
bool IsJunkWord(std::string_view word);

// `word` without emoji and pictographs glued to it.
std::string StripPictographs(std::string_view word);

// A file name a release group made up so that it tells nothing ("grp-abbrev-1080p",
// "sparks-inc"): lower-case ASCII letters and digits in two or more parts joined by "-".
bool IsObfuscatedName(std::string_view stem);

// `stem` without the "_t00" a disc ripper appends to the title number ("title_t00",
// "D1_t01"); `ripped` says whether there was one.
std::string StripRipperSuffix(std::string_view stem, bool& ripped);

// A disc's label as rippers name files after it when it says nothing: "D1", "A1", "B2",
// "DISC1", "title".
bool IsDiscLabel(std::string_view label);

}  // namespace cineshelf
