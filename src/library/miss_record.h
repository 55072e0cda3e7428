#pragma once

#include <chrono>
#include <filesystem>

namespace cineshelf {

// The owner lock's misses in a row, kept in a small file of the data folder so that the
// window and every run of cineshelf-cli share them: a wrong password costs a longer wait
// each time, also when each try is a new process.
struct MissRecord {
    using Clock = std::chrono::system_clock;

    int missesInARow = 0;
    // When the count last changed: the last miss, or the success that ended the series.
    Clock::time_point updated{};
};

// A series of misses is forgotten this long after its last miss.
inline constexpr std::chrono::minutes kMissesForgottenAfter{15};

// "解锁记录.ini" in the program folder.
std::filesystem::path MissRecordPath();

// The record as `file` holds it at `now`: no misses when the file is missing or unreadable,
// or its last miss is older than kMissesForgottenAfter; a time after `now` (a clock set
// back) counts as `now`, so the wait never exceeds the count's.
MissRecord ReadMissRecord(const std::filesystem::path& file, MissRecord::Clock::time_point now);

// Writes the record (mode 0600, through a temporary file and a rename). False when the
// write is refused; the caller keeps the record in memory then.
bool WriteMissRecord(const std::filesystem::path& file, const MissRecord& record);

}  // namespace cineshelf
