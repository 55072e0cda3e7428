#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "scan/library_scanner.h"
#include "support/poll_until.h"

namespace cineshelf::test {

// Waits until the scanner's workers are through; a scan still running past the poll limit
// fails the test.
inline void WaitUntilIdle(const LibraryScanner& scanner) {
    EXPECT_TRUE(PollUntil([&] { return !scanner.IsBusy(); })) << "the scanner is still busy";
}

}  // namespace cineshelf::test
