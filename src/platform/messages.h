#pragma once

// The custom messages between the workers, the views and the windows. They are delivered as
// queued (or blocking queued) calls on the receiving window; the numbers name them in code
// and in tests.
namespace cineshelf::msg {

// To the main window.
inline constexpr int kUpdateColumn = 1212;     // change one column of one store row (ColumnUpdate)
inline constexpr int kShowFilm = 1513;         // show a film in the detail panel (path, INFO)
inline constexpr int kShowDetailPanel = 1514;  // show (1) or hide (0) the detail panel
inline constexpr int kPosterPainting = 1515;   // detail panel poster painting on (1) or off (0)
inline constexpr int kProbeResult = 1516;      // technical text of one film (path, INFO)

// To the metadata editor window.
inline constexpr int kSearchReply = 15452;
inline constexpr int kDetailReply = 15453;
inline constexpr int kPosterDownloaded = 15454;

// Element events.
inline constexpr int kMenuChosen = 59;          // a wall context-menu entry was chosen (its id)
inline constexpr int kItemSelected = 146;       // a wall item was selected (group, index)
inline constexpr int kFanArtVisibility = 1666;  // show (1) or hide (0) the detail panel's fan-art

}  // namespace cineshelf::msg
