#include "metadata/nfo_date.h"

#include <array>
#include <cstdio>
#include <optional>

namespace cineshelf {
namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

// The three numbers of "a<sep>b<sep>c" with one separator of `separators` used twice, and the
// digit count of each; nothing for any other text.
struct Fields {
    std::array<int, 3> value{};
    std::array<std::size_t, 3> digits{};
};

std::optional<Fields> SplitDate(std::string_view text, std::string_view separators) {
    Fields fields;
    char separator = 0;
    std::size_t field = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (fields.digits[field] == 4) return std::nullopt;
            fields.value[field] = fields.value[field] * 10 + (c - '0');
            ++fields.digits[field];
        } else if (separators.find(c) != std::string_view::npos && field < 2 &&
                   fields.digits[field] > 0 && (separator == 0 || separator == c)) {
            separator = c;
            ++field;
        } else {
            return std::nullopt;
        }
    }
    if (field != 2 || fields.digits[2] == 0) return std::nullopt;
    return fields;
}

std::string IsoDate(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

bool ValidDay(int month, int day) { return month >= 1 && month <= 12 && day >= 1 && day <= 31; }

}  // namespace

std::string NormalisedDate(std::string_view written) {
    const std::string_view text = Trimmed(written);
    if (const auto fields = SplitDate(text, "-./")) {
        const auto& [value, digits] = *fields;
        if (digits[2] == 4 && digits[0] <= 2 && digits[1] <= 2) {
            // Year last: day-first, unless the middle number cannot be a month.
            const bool monthFirst = value[1] > 12;
            const int day = monthFirst ? value[1] : value[0];
            const int month = monthFirst ? value[0] : value[1];
            if (ValidDay(month, day)) return IsoDate(value[2], month, day);
        }
    }
    if (const auto fields = SplitDate(text, "/")) {
        const auto& [value, digits] = *fields;
        if (digits[0] == 4 && digits[1] <= 2 && digits[2] <= 2 && ValidDay(value[1], value[2])) {
            return IsoDate(value[0], value[1], value[2]);
        }
    }
    return std::string(text);
}

std::string PremiereDate(std::string_view premiered, std::string_view releaseDate,
                         std::string_view aired, std::string_view year) {
    for (const std::string_view date : {premiered, releaseDate, aired}) {
        std::string normalised = NormalisedDate(date);
        if (!normalised.empty()) return normalised;
    }
    const std::string_view yearText = Trimmed(year);
    const bool fourDigits =
        yearText.size() == 4 && yearText.find_first_not_of("0123456789") == std::string_view::npos;
    return fourDigits ? std::string(yearText) : std::string();
}

}  // namespace cineshelf
