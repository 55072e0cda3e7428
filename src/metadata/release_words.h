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

// A made-up file name that may end in tags: lower-case ASCII letters and digits in two or more
// parts joined by "-" or "_" ("wthd-cab", "personnea_mp"), then perhaps tags after dots
// ("ano-cosmo.720p", "arw-repack-greenberg.dvdrip.xvid").
bool IsMadeUpName(std::string_view stem);

// Whether a part of the made-up name `madeUp` could stand for `title`: a part of three letters
// or more spelled with the title's letters in order ("smwhr", "cab"), one of two or more with
// its words' initials ("aw" for "Alice in Wonderland"), or one that shares its first four
// letters with a word of the title ("personnea", "cosmo").
bool AbbreviatesTitle(std::string_view madeUp, std::string_view title);

// A hash for a name ("XD607ebb-BRc59935-5155473f-1c5f49"): three or more parts joined by "-",
// each of letters and digits with a digit in it, twelve or more characters in all.
bool IsHashName(std::string_view name);

// A lower-case scene name without the release group's prefix its group put before the title
// ("ulshd-the.right.stuff.1983…", "arw-repack-greenberg.dvdrip…"): the prefix goes where the
// title after it opens with "the", "a" or "an", or tags come between them. Else `name`.
std::string StripSceneGroupPrefix(std::string_view name);

// `name` without the release group `group` put before it ("blow-how.to.be.single…" from the
// release "…-BLOW"); `name` itself when it does not open with "<group>-".
std::string StripReleaseGroupPrefix(std::string_view name, std::string_view group);

// The release group at the end of a release folder's name ("…x264-BLOW" → "BLOW"), or empty.
std::string ReleaseGroupOf(std::string_view folderName);

// `name` without a disc folder's name glued before it ("video_ts-ratatouille").
std::string StripDiscFolderPrefix(std::string_view name);

// A name split at the markers media centres give extras and collections: what follows
// "-f21-" is the film ("James_Bond-f21-Casino_Royale"), what follows "-x01-" an extra of it
// ("Moon_(2009)-x02-Making_Of"). `extra` is empty when there is no extra marker.
struct ExtraSplit {
    std::string film;
    std::string extra;
};
ExtraSplit SplitExtraMarker(std::string_view name);

// `stem` without the "_t00" a disc ripper appends to the title number ("title_t00",
// "D1_t01"); `ripped` says whether there was one.
std::string StripRipperSuffix(std::string_view stem, bool& ripped);

// A disc's label as rippers name files after it when it says nothing: "D1", "A1", "B2",
// "DISC1", "title".
bool IsDiscLabel(std::string_view label);

}  // namespace cineshelf
