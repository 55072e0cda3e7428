#pragma once

#include <QPoint>

class QMenu;

// The dark popup-menu skin: a body of RGBA 43,43,43,255 inside a soft shadow frame
// ("menu_background.png", nine-part, 25-pixel borders), the entry under the mouse lit with
// RGBA 255,255,255,50, icons 10 pixels and texts 36 pixels from the entry's left edge, texts
// in RGBA 255,255,255,220.
namespace cineshelf {

// The frame around the entries that holds the shadow, and where the body starts.
inline constexpr int kMenuFrameLeftRight = 22;
inline constexpr int kMenuFrameTopBottom = 28;
inline constexpr int kMenuBodyInset = 24;
inline constexpr int kMenuShadowBorder = 25;
inline constexpr int kMenuIconLeft = 10;
inline constexpr int kMenuIconTop = 3;
inline constexpr int kMenuTextLeft = 36;
inline constexpr int kMenuEntryHeight = 22;

// Skins any QMenu (and the submenus added to it later are not touched: skin them too).
// The menu becomes a translucent frameless popup; when it is shown it moves up and left by
// the body inset, so its body's corner lands where popup()/exec() was asked to put it.
void ApplyMenuSkin(QMenu* menu);
bool HasMenuSkin(const QMenu* menu);

}  // namespace cineshelf
