#pragma once

#include <QRect>
#include <QSize>
#include <Qt>
#include <optional>
#include <string>
#include <string_view>

#include "library/settings.h"

// The look of one poster-wall item: its size, where the poster, the play button, the title
// and the subtitle sit, and how the poster settings are read.
namespace cineshelf {

// Item sizes: with a subtitle line, and without one (subtitle mode "不显示").
inline constexpr int kPosterItemWidth = 180;
inline constexpr int kPosterItemHeight = 310;
inline constexpr int kPosterItemHeightNoSubtitle = 290;

// The poster frame at rest and under the mouse, and the play button under the mouse.
inline constexpr QSize kPosterRestSize{160, 240};
inline constexpr QSize kPosterHoverSize{180, 270};
inline constexpr QSize kPlayRestSize{0, 0};
inline constexpr QSize kPlayHoverSize{30, 30};
inline constexpr int kPosterEnterMs = 120;
inline constexpr int kPosterLeaveMs = 120;
inline constexpr int kPlayEnterMs = 120;
inline constexpr int kPlayLeaveMs = 40;

// The poster grows around this point of the item: the enlarged poster fills the item's top.
inline constexpr int kPosterCentreX = kPosterItemWidth / 2;
inline constexpr int kPosterCentreY = kPosterHoverSize.height() / 2;

// The title line starts 4 pixels under the poster and is 20 high; the subtitle 19 lower.
inline constexpr int kTitleGap = 4;
inline constexpr int kTextLineHeight = 20;
inline constexpr int kSubtitleOffset = 19;

// The rename box over the title line of an enlarged poster.
inline constexpr int kRenameBoxTop = 272;
inline constexpr int kRenameBoxHeight = 18;

// The gaps between posters when the setting is missing or not a whole number.
inline constexpr int kDefaultPosterSpacing = 12;

// Subtitle modes and the subtitle of an item without a date.
inline constexpr std::string_view kSubtitleFullDate = "年月日";
inline constexpr std::string_view kSubtitleYear = "年";
inline constexpr std::string_view kSubtitleNone = "不显示";
inline constexpr std::string_view kNoDateSubtitle = "暂无数据";

// A decimal whole number, blanks around it allowed; nothing for any other text.
std::optional<int> ParseWholeNumber(std::string_view text);

// The line under the title for a film's date text under a subtitle mode.
std::string PosterSubtitle(std::string_view runtime, std::string_view mode);

// The title alignment of a setting "左", "中" or "右"; nothing for any other value, which
// leaves the painter's alignment as it was.
std::optional<Qt::Alignment> PosterTitleAlignment(std::string_view align);

// The corner radius setting: a whole number, 0 for anything else or below 0.
int PosterCornerRadius(std::string_view text);

// A spacing setting: a whole number of at least 0, else the default 12.
int PosterSpacing(std::string_view text);

// 180 x 290 under the subtitle mode "不显示", else 180 x 310.
QSize PosterItemSize(std::string_view subtitleMode);

// What the painting reads from the settings, taken fresh at every repaint.
struct PosterLook {
    int radius = 8;
    std::optional<Qt::Alignment> titleAlign = Qt::AlignHCenter;
    std::string subtitleMode{kSubtitleFullDate};
};
PosterLook PosterLookFrom(const Settings& settings);

// Item geometry, relative to the item's top-left corner. Right and bottom edges follow the
// width and height (a 30-pixel button at x 75 spans 75 to 105).
QRect PosterFrameRect(QSize frameSize);
QRect PlayButtonRect(QSize buttonSize);
QRect TitleRect(const QRect& frame);
QRect SubtitleRect(const QRect& frame);
QRect RenameBoxRect(int itemWidth);

// Whether `point` hits the play button, its edges included. A button without size is not hit.
bool PlayButtonHit(const QRect& button, QPoint point);

}  // namespace cineshelf
