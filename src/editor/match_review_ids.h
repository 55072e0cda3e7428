#pragma once

// Element ids of the match review window: its parts' object names ("element-N"), which tests
// find them by. A candidate card's parts are kCard… + 10 × the card's index.
namespace cineshelf::match_review_id {

inline constexpr int kCloseButton = 1;     // closes the window
inline constexpr int kFilmList = 100;      // the films left to choose for
inline constexpr int kVideoPath = 101;     // the selected film's path
inline constexpr int kNameText = 102;      // what its name was read as
inline constexpr int kStatus = 103;        // a save under way, or why it failed
inline constexpr int kManualSearch = 104;  // opens the metadata editor for the film
inline constexpr int kSkip = 105;          // leaves the film as it is
inline constexpr int kEmptyText = 106;     // shown when no film is left
inline constexpr int kCardPoster = 200;    // a candidate's poster
inline constexpr int kCardTitle = 201;     // its title
inline constexpr int kCardInfo = 202;      // its year and score
inline constexpr int kCardAccept = 203;    // takes it as the film's match

}  // namespace cineshelf::match_review_id
