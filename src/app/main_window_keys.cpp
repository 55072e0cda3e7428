// The main window's keys: its shortcuts, and the keys that reach the window itself.
#include "app/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>

#include "app/delete_follow.h"

namespace cineshelf {

void MainWindow::SetUpShortcuts() {
    const auto add = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (QLineEdit* field = searchEdit_->Field()) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
    });
    add(QKeySequence(Qt::Key_F5), [this] { Reload(); });
    // The search box takes Ctrl+Z for its own text while it has the focus.
    add(QKeySequence::Undo, [this] {
        if (deleteFollow_) deleteFollow_->Undo();
    });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { OpenFilterPanel(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { OpenSettings(SettingsPage::kLibrary); });
    if (QLineEdit* field = searchEdit_->Field()) field->setToolTip(QStringLiteral("搜索 (Ctrl+F)"));
}

// Keys that reach the window itself. A line edit passes Enter and Esc on to its parents, so
// keys typed into the search or rename box are left alone here.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    QWidget* focused = QApplication::focusWidget();
    const bool typing = qobject_cast<QLineEdit*>(focused) != nullptr ||
                        qobject_cast<QTextEdit*>(focused) != nullptr;
    // Esc in the search box gives the keyboard back to the wall, leaving the search results
    // too: the box still has the focus right after a search.
    if (typing && focused == searchEdit_->Field() && event->key() == Qt::Key_Escape &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (commands_ != nullptr && backButton_->isEnabled()) ListLibrary({}, ListingMode::kBack);
        if (focusSink_) focusSink_->setFocus(Qt::ShortcutFocusReason);
        event->accept();
        return;
    }
    if (commands_ == nullptr || typing || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Escape:
            if (backButton_->isEnabled()) ListLibrary({}, ListingMode::kBack);
            break;
        // The keys act on the film the panel shows (a listing selects one without a press).
        case Qt::Key_Return:
        case Qt::Key_Enter:
            wall_->AdoptSelection();
            commands_->PlayCurrent();
            break;
        case Qt::Key_F2:
            wall_->AdoptSelection();
            commands_->RenameCurrent();
            break;
        case Qt::Key_Delete:
            wall_->AdoptSelection();
            commands_->DeleteCurrent();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

}  // namespace cineshelf
