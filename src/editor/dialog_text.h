#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace cineshelf {

// A text of the metadata editor and the match review window: the interface font at
// `pointSize`, drawn in `colour`, always plain text (titles and names come from the movie
// database and from file names), with the element id `id` (0 for none).
QLabel* MakeDialogText(QWidget* parent, int id, const QColor& colour, qreal pointSize = 9,
                       QFont::Weight weight = QFont::Normal);

}  // namespace cineshelf
