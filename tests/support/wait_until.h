#pragma once

// Waiting in the Qt tests: the event loop runs until a condition holds, and never longer than
// a time limit, so a fault shows as a failed expectation instead of a test that hangs.

#include <QTest>
#include <chrono>

namespace cineshelf::test {

// A bound for a fault, never the synchronisation: generous enough for a loaded machine (the
// tests run side by side on two cores, or under ThreadSanitizer).
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

// Runs the event loop until `done()` holds or `limit` has passed; whether it held.
template <typename Predicate>
[[nodiscard]] bool WaitUntil(Predicate done, std::chrono::milliseconds limit = kWaitLimit) {
    return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

}  // namespace cineshelf::test
