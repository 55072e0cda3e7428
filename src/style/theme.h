#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

// The one dark look of the program: its colours, fonts, palette and style sheet.
namespace cineshelf::theme {

// Surfaces.
inline const QColor kWindowBackground{30, 30, 30};
inline const QColor kPanelBackground{37, 37, 37};
inline const QColor kControlBackground{50, 50, 50};
inline const QColor kAccent{64, 158, 255};
inline const QColor kText{255, 255, 255, 220};
inline const QColor kDisabledText{255, 255, 255, 90};

// Popup menus.
inline const QColor kMenuBody{43, 43, 43, 255};
inline const QColor kMenuHover{255, 255, 255, 50};
inline const QColor kMenuText{255, 255, 255, 220};

// Buttons: the alpha of a white icon in each state.
inline constexpr int kIconAlphaNormal = 150;  // also while pressed
inline constexpr int kIconAlphaHover = 250;
inline constexpr int kIconAlphaDisabled = 60;
inline constexpr int kCheckIconAlphaUnchecked = 100;
inline constexpr int kCheckIconAlphaChecked = 200;
inline const QColor kTextButtonText{255, 255, 255, 255};

// Scroll bars.
inline constexpr int kScrollBarWidth = 7;
inline constexpr int kScrollSliderMinLength = 100;
inline constexpr int kSliderAlphaRest = 150;
inline constexpr int kSliderAlphaHover = 255;

// Poster wall.
inline const QColor kWallTitle{255, 255, 255, 190};
inline const QColor kWallSubtitle{255, 255, 255, 80};
inline const QColor kWallBarText{255, 255, 255, 160};
inline const QColor kRenameText{255, 255, 255, 255};
inline constexpr int kPlayPictureAlpha = 200;

// Detail panel.
inline const QColor kActorText{255, 255, 255, 185};
inline const QColor kActorFill{155, 155, 155, 30};
inline const QColor kPlotText{255, 255, 255, 120};
inline const QColor kPlotSelection{255, 255, 255, 0};

// Search box.
inline const QColor kSearchText{255, 255, 255, 160};
inline const QColor kSearchPlaceholder{255, 255, 255, 80};
inline const QColor kSearchCaret{255, 255, 255, 185};
inline const QColor kSearchSelection{0, 0, 0, 100};

// Metadata editor hit list.
inline const QColor kHitRowText{255, 255, 255, 170};
inline const QColor kHitRowHover{255, 255, 255, 20};
inline const QColor kHitRowSelected{255, 255, 255, 40};
inline const QColor kHitHeaderText{255, 255, 255, 210};
inline const QColor kHitHeaderFill{255, 255, 255, 80};

// Fonts: the UI font at `pointSize`; Chinese text falls back to an installed CJK sans-serif.
inline constexpr qreal kUiFontPointSize = 9;
QFont UiFont(qreal pointSize = kUiFontPointSize, QFont::Weight weight = QFont::Normal);

// `color` with another alpha.
QColor WithAlpha(QColor color, int alpha);

QPalette DarkPalette();
QString DarkStyleSheet();

}  // namespace cineshelf::theme

namespace cineshelf {

// Gives the whole program its dark look: Fusion style, dark palette, style sheet, UI font.
// Call once after the QApplication exists and before the first window is made.
void ApplyDarkTheme(QApplication& app);

}  // namespace cineshelf
