#pragma once

#include <QWidget>

#include "platform/element_id.h"

namespace cineshelf {

// The part named by `id` inside `window` (or the window itself), or nullptr.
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
