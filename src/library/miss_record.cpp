/*
 * Keeps the owner lock's miss count and its time in one INI section. Numbers must parse whole, or
 * the record counts as empty. The count is capped, and it is forgotten once the last change is
 * older than kMissesForgottenAfter. Both keys are written with one WriteIniValues call, so the
 * file never holds one without the other.
 */
#include "library/miss_record.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "library/ini_file.h"
#include "library/program_folder.h"

namespace cineshelf {
namespace {

constexpr std::string_view kSection = "解锁";
constexpr std::string_view kMissesKey = "连续失败次数";
constexpr std::string_view kUpdatedKey = "更新时间";  // milliseconds since 1970

std::optional<long long> ReadNumber(const std::filesystem::path& file, std::string_view key) {
    const auto text = ReadIniValue(file, kSection, key);
    if (!text) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Trailing text fails the parse: "3x" gives nothing, and so an empty record.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

std::filesystem::path MissRecordPath() { return ProgramFolder() / "解锁记录.ini"; }

MissRecord ReadMissRecord(const std::filesystem::path& file, MissRecord::Clock::time_point now) {
    const auto misses = ReadNumber(file, kMissesKey);
    const auto updated = ReadNumber(file, kUpdatedKey);
    // A missing key or a negative count yields the default record: no misses.
    if (!misses || !updated || *misses < 0) return {};
    MissRecord record;
    // A count beyond a day of waiting is not ours; it stays a long wait rather than a reset.
    record.missesInARow = static_cast<int>(std::min<long long>(*misses, 24 * 60 * 60));
    record.updated = MissRecord::Clock::time_point(std::chrono::milliseconds(*updated));
    // A time after `now` comes from a clock set back; it is treated as `now`.
    if (record.updated > now) record.updated = now;
    // Example: a last miss 20 minutes ago is past 15 minutes, so the count drops to 0.
    if (now - record.updated > kMissesForgottenAfter) record.missesInARow = 0;
    return record;
}

bool WriteMissRecord(const std::filesystem::path& file, const MissRecord& record) {
    const std::string misses = std::to_string(record.missesInARow);
    const std::string updated = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(record.updated.time_since_epoch())
            .count());
    try {
        WriteIniValues(file, {{kSection, kMissesKey, misses}, {kSection, kUpdatedKey, updated}});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace cineshelf
