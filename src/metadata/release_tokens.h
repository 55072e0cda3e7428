#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A release name taken apart: its words, and the groups in brackets beside them.
namespace cineshelf {

// Chinese, Japanese and Korean scripts and the full-width forms: names in these scripts are
// written without blanks, so a tag or a year glued to them still stands apart.
bool IsWideScript(char32_t point);

// Four digits that make a year from kFirstFilmYear to `latestYear`.
bool IsReleaseYear(std::string_view text, int latestYear);

// `text` without the punctuation and blanks around it.
std::string TrimPunctuation(std::string text);

struct Token {
    std::string text;
    bool gluedToPrevious = false;  // split off a word in a wide script: joined without a blank
};

// Splits at dots, underscores, blanks and between a wide script and ASCII letters or digits.
// A dot inside "5.1", "h.264" stays.
std::vector<Token> Tokenize(std::string_view text);

// What a bracketed group is to the name.
enum class GroupRole {
    kLeftOut,     // tags, a site, a year, an index: no words of the title
    kText,        // its words belong to the name ("(500) Days of Summer", 《霸王别姬》)
    kOtherTitle,  // another name beside the title: "Le Prestige (The Prestige)", "(Mike Myers)"
};

struct Group {
    std::string content;
    GroupRole role;
    std::size_t at = 0;  // where it stood in the text left outside the brackets
};

// Takes the bracketed groups out of `name` into `groups` and gives the text left: the words
// of the groups that belong to the name stay in it.
std::string TakeGroups(std::string_view name, std::vector<Group>& groups, int latestYear);

}  // namespace cineshelf
