#pragma once

#include <QString>
#include <QWidget>

namespace cineshelf {

// The windows' parts keep the numeric ids of the layouts they were drawn from as object
// names: a widget with id N is named "element-N", which is how tests find it.
inline QString ElementName(int id) { return QStringLiteral("element-%1").arg(id); }

inline void SetElementId(QWidget* widget, int id) { widget->setObjectName(ElementName(id)); }

}  // namespace cineshelf
