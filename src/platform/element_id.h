#pragma once

#include <QString>
#include <QWidget>

namespace cineshelf {

// Every window keeps the numeric ids of its elements: a widget with id N has the object
// name "element-N", so code and tests find an element by its id.
inline QString ElementName(int id) { return QStringLiteral("element-%1").arg(id); }

inline void SetElementId(QWidget* widget, int id) { widget->setObjectName(ElementName(id)); }

// The element with `id` inside `window` (or the window itself), or nullptr.
inline QWidget* FindElement(QWidget* window, int id) {
    if (window == nullptr) return nullptr;
    if (window->objectName() == ElementName(id)) return window;
    return window->findChild<QWidget*>(ElementName(id));
}

template <typename T>
T* FindElementAs(QWidget* window, int id) {
    return qobject_cast<T*>(FindElement(window, id));
}

}  // namespace cineshelf
