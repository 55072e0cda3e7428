// Title comparison on any two texts (a release name's title against a reply's): never throws,
// stays within 0…1, is 1 for a title against itself, and takes no longer for a long title.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "online/film_match.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = cineshelf::fuzz::AsText(data, size);
    const auto split = input.find('\n');
    const std::string_view name = input.substr(0, split);
    const std::string_view other =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const double similarity = cineshelf::TitleSimilarity(name, other);
    FUZZ_CHECK(similarity >= 0.0 && similarity <= 1.0);
    if (!cineshelf::NormaliseTitle(name).empty()) {
        FUZZ_CHECK(cineshelf::TitleSimilarity(name, name) == 1.0);
    }
    for (const std::string& variant : cineshelf::TitleVariants(name)) {
        FUZZ_CHECK(cineshelf::TitleSimilarity(variant, other) <= 1.0);
    }
    const double year = cineshelf::YearAgreement(name.substr(0, 4), other.substr(0, 4));
    FUZZ_CHECK(year > 0.0 && year <= 1.0);
    return 0;
}
