#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tags of release names: words that say how a video was made, cut, dubbed or packed
// rather than which film it is.
namespace cineshelf {

enum class TagStrength {
    kNone,  // a word of a title
    // A tag where only tags follow it in a name without a year; before a year a word of the
    // title ("Extended", "French", "HD": "The Good German 2006").
    kWeak,
    // A tag once the title has begun, where only tags, the year or the end follow it: words
    // no title ends in ("3D", "DL", "VFF", "READNFO", "OM" and "SE" in capitals).
    kSoft,
    kStrong,  // ends the title wherever it stands ("1080p", "x264", "BDMux", "1444x866")
};

// How surely `word`, as written, is a tag. Words joined by "+" ("VO+VFF+VFQ") are tags when
// each of them is.
TagStrength TagStrengthOf(std::string_view word);

// The words of `lowerWords` that form a cut's name of several words ("director's cut",
// "special edition", "ultimate fan collection", "open matte"): true at each of their places.
std::vector<bool> EditionPhraseWords(const std::vector<std::string>& lowerWords);

}  // namespace cineshelf
