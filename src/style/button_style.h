#pragma once

#include <QString>

class QAbstractButton;

// The four button looks. Each one takes over the button's painting (the layout's own look is
// not drawn), takes its keyboard focus away and gives it the hand cursor. Picture names are
// package names ("SysBtn\Btn_min_16.svg"); a missing picture leaves that state blank and
// the button usable. An empty tooltip leaves the tooltip as it was.
namespace cineshelf {

// A white SVG of width x height, centred: alpha 150 at rest and pressed, 250 under the
// mouse, 60 when disabled. The button's text is emptied.
void StyleIconButton(QAbstractButton* button, const QString& svgName, const QString& toolTip,
                     int width, int height);

// Picture buttons: `normalPicture` at rest and pressed, `hoverPicture` under the mouse, both
// centred at their own size (shrunk to fit). The button keeps its text, drawn over them.
void StyleImageButton(QAbstractButton* button, const QString& normalPicture,
                      const QString& hoverPicture, const QString& toolTip);

// A checkable icon button: the unchecked SVG at alpha 100, the checked one at alpha 200,
// each at its own size and centred; an empty name leaves that state blank. The button is
// made checkable and its text emptied.
void StyleCheckIconButton(QAbstractButton* button, const QString& uncheckedSvg,
                          const QString& checkedSvg, const QString& toolTip);

// A text button on "SysBtn\Button_normal.png" / "SysBtn\Button_hover.png" (stretched with
// 2-pixel borders) with the icon picture left of the white text; the text is its tooltip.
// False, and the button keeps its own look, text and tooltip, when a background is missing.
bool StyleTextButton(QAbstractButton* button, const QString& iconPicture, const QString& text);

// Which look a styled button has ("icon", "image", "check-icon", "text"), or empty.
QString ButtonLook(const QAbstractButton* button);

}  // namespace cineshelf
