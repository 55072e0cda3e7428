#pragma once

// Acting on a modal window from the test that opens it: the window's own event loop runs
// while the test's call that opened it waits, so the test hands over what to do with it
// beforehand.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "support/wait_until.h"

namespace cineshelf::test {

// Runs `act` on the next modal window as soon as it is up: looked for at every few
// milliseconds of the event loop, the modal window's own included, never after a guessed
// delay. Gives up after the wait limit (the window never came: the test's checks fail).
inline void WhenModalShown(std::function<void(QWidget*)> act) {
    auto* look = new QTimer(QCoreApplication::instance());
    QElapsedTimer since;
    since.start();
    QObject::connect(look, &QTimer::timeout, look, [look, since, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool up = modal != nullptr && modal->isVisible();
        if (!up && since.elapsed() < kWaitLimit.count()) return;
        look->stop();
        look->deleteLater();
        if (up) act(modal);
    });
    look->start(5);
}

}  // namespace cineshelf::test
