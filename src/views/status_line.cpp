/*
 * Implements the line's three states: free text replaces the label, held text keeps brief asides
 * beside it, and a pinned summary lasts until the next key or mouse press anywhere in the
 * application. The application-wide filter is installed only while pinned.
 */
#include "views/status_line.h"

#include <QApplication>
#include <QEvent>

namespace cineshelf {

StatusLine::StatusLine(QLabel* label, int asideMilliseconds) : label_(label) {
    asideTimer_.setSingleShot(true);
    asideTimer_.setInterval(asideMilliseconds);
    // On expiry the aside is dropped and a held or pinned line is redrawn without it; a free line
    // is left as it is.
    connect(&asideTimer_, &QTimer::timeout, this, [this] {
        aside_.clear();
        if (IsHeld()) ShowHeld();
    });
}

void StatusLine::Show(const QString& text) {
    if (!IsHeld()) {
        Put(text);
        return;
    }
    aside_ = text;
    asideTimer_.start();
    ShowHeld();
}

void StatusLine::Hold(const QString& text) {
    if (state_ == State::kPinned) qApp->removeEventFilter(this);
    state_ = State::kHeld;
    held_ = text;
    ShowHeld();
}

void StatusLine::Release(const QString& summary) {
    // Installed only when entering the pinned state, so a second Release never adds the filter
    // twice.
    if (state_ != State::kPinned) qApp->installEventFilter(this);
    state_ = State::kPinned;
    held_ = summary;
    aside_.clear();
    asideTimer_.stop();
    ShowHeld();
}

bool StatusLine::eventFilter(QObject*, QEvent* event) {
    const auto type = event->type();
    if (state_ == State::kPinned &&
        (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
        // Seen: the next text takes the line as usual.
        state_ = State::kFree;
        aside_.clear();
        asideTimer_.stop();
        qApp->removeEventFilter(this);
        ShowHeld();
    }
    // Returns false so the key or click still reaches its target.
    return false;
}

void StatusLine::ShowHeld() {
    Put(aside_.isEmpty() ? held_ : held_ + QStringLiteral("    ·  ") + aside_);
}

void StatusLine::Put(const QString& text) {
    if (label_) label_->setText(text);
    emit textChanged(text);
}

}  // namespace cineshelf
