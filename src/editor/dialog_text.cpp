/*
 * Makes a plain-text label with an element id and the interface font, coloured through a copy of
 * its palette with the colour set as the WindowText role.
 */
#include "editor/dialog_text.h"

#include <QLabel>
#include <QPalette>

#include "platform/element_id.h"
#include "style/theme.h"

namespace cineshelf {

QLabel* MakeDialogText(QWidget* parent, int id, const QColor& colour, qreal pointSize,
                       QFont::Weight weight) {
    auto* label = new QLabel(parent);
    SetElementId(label, id);
    label->setFont(theme::UiFont(pointSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace cineshelf
