/*
 * Reads the poster settings into a PosterLook and turns item sizes into rectangles. The numeric
 * settings go through ParseWholeNumber and fall back to 0 or the default gap on bad text. The
 * geometry functions work relative to the item's top-left corner, around the fixed centre (90,
 * 135).
 */
#include "views/poster_look.h"

#include <charconv>

#include "library/split_text.h"

namespace cineshelf {

std::optional<int> ParseWholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars also accepts a leading minus and reports overflow as an error. So " +12 " gives
    // 12, "-3" gives -3, and "12px" or a number beyond the int range gives nothing.
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::string PosterSubtitle(std::string_view runtime, std::string_view mode) {
    // A missing date gives the no-date text even under the none mode.
    if (runtime.empty()) return std::string(kNoDateSubtitle);
    if (mode == kSubtitleNone) return {};
    if (mode == kSubtitleFullDate) return std::string(runtime);
    // The year mode keeps the first piece of the date split on "-". A mode that matches none of
    // the three gives no subtitle.
    if (mode == kSubtitleYear) return SplitText(runtime, "-").front();
    return {};
}

std::optional<Qt::Alignment> PosterTitleAlignment(std::string_view align) {
    if (align == "左") return Qt::AlignLeft;
    if (align == "中") return Qt::AlignHCenter;
    if (align == "右") return Qt::AlignRight;
    return std::nullopt;
}

int PosterCornerRadius(std::string_view text) {
    std::optional<int> radius = ParseWholeNumber(text);
    // Negative numbers and bad text both become 0, which means square corners.
    return radius && *radius > 0 ? *radius : 0;
}

int PosterSpacing(std::string_view text) {
    std::optional<int> spacing = ParseWholeNumber(text);
    return spacing && *spacing >= 0 ? *spacing : kDefaultPosterSpacing;
}

QSize PosterItemSize(std::string_view subtitleMode) {
    return {kPosterItemWidth,
            subtitleMode == kSubtitleNone ? kPosterItemHeightNoSubtitle : kPosterItemHeight};
}

PosterLook PosterLookFrom(const Settings& settings) {
    PosterLook look;
    look.radius = PosterCornerRadius(settings.cornerRadius);
    look.titleAlign = PosterTitleAlignment(settings.titleAlign);
    look.subtitleMode = settings.dateStyle;
    return look;
}

QRect PosterFrameRect(QSize frameSize) {
    // Integer halving centres the frame on (90, 135). The rest size gives (10, 15, 160, 240) and
    // the hover size gives (0, 0, 180, 270).
    return {kPosterCentreX - frameSize.width() / 2, kPosterCentreY - frameSize.height() / 2,
            frameSize.width(), frameSize.height()};
}

QRect PlayButtonRect(QSize buttonSize) {
    return {kPosterCentreX - buttonSize.width() / 2, kPosterCentreY - buttonSize.height() / 2,
            buttonSize.width(), buttonSize.height()};
}

QRect TitleRect(const QRect& frame) {
    // For the enlarged frame the title spans y 274 to 293, and the subtitle line starts at 293.
    return {frame.left(), frame.top() + frame.height() + kTitleGap, frame.width(), kTextLineHeight};
}

QRect SubtitleRect(const QRect& frame) { return TitleRect(frame).translated(0, kSubtitleOffset); }

QRect RenameBoxRect(int itemWidth) { return {0, kRenameBoxTop, itemWidth, kRenameBoxHeight}; }

bool PlayButtonHit(const QRect& button, QPoint point) {
    if (button.width() <= 0 || button.height() <= 0) return false;
    // Uses left plus width instead of QRect::right, so the far edge counts: a 30-wide button at x
    // 75 is still hit at x 105.
    return point.x() >= button.left() && point.x() <= button.left() + button.width() &&
           point.y() >= button.top() && point.y() <= button.top() + button.height();
}

}  // namespace cineshelf
