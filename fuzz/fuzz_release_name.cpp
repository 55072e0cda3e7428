// ReadReleaseName on arbitrary paths: the input's first byte up to a line break is the ignored
// keywords, the rest the path. It must never throw, and a non-empty path always gives a title
// and a year that is empty or four digits.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "metadata/release_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cineshelf;
    std::string_view input = fuzz::AsText(data, size);
    std::string_view ignored;
    if (const std::size_t line = input.find('\n'); line != std::string_view::npos) {
        ignored = input.substr(0, line);
        input.remove_prefix(line + 1);
    }
    const std::string path(input);
    const ReleaseName name = ReadReleaseName(path, ignored, 2027);
    if (!path.empty()) FUZZ_CHECK(!name.title.empty());
    FUZZ_CHECK(
        name.year.empty() ||
        (name.year.size() == 4 && name.year.find_first_not_of("0123456789") == std::string::npos));
    FUZZ_CHECK(name.part >= 0 && name.part <= 99);
    return 0;
}
