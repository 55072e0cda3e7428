#pragma once

// Waiting in the tests without Qt: polls a condition that worker threads make true, never
// longer than a time limit, so a stuck worker fails the test instead of hanging it.

#include <chrono>
#include <thread>

namespace cineshelf::test {

// A bound for a fault, never the synchronisation: generous enough for a loaded machine (the
// tests run side by side on two cores, or under ThreadSanitizer).
inline constexpr std::chrono::milliseconds kPollLimit = std::chrono::seconds(60);

// Polls `done()` until it holds or `limit` has passed; whether it held.
template <typename Predicate>
[[nodiscard]] bool PollUntil(Predicate done, std::chrono::milliseconds limit = kPollLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace cineshelf::test
