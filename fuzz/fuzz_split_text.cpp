// SplitText on arbitrary texts and delimiter sets: the input's first byte says how many of the
// following bytes are delimiters (0 to 7); the rest is the text. The pieces, joined again with
// the delimiters they were cut at, must give the text back.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "library/split_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cineshelf;
    std::string_view input = fuzz::AsText(data, size);
    if (input.empty()) {
        return 0;
    }
    const std::size_t count = static_cast<unsigned char>(input[0]) % 8;
    input.remove_prefix(1);
    const std::string_view delimiters = input.substr(0, count);
    const std::string_view text = input.substr(delimiters.size());

    const auto pieces = SplitText(text, delimiters);
    if (text.empty()) {
        FUZZ_CHECK(pieces.empty());
        return 0;
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        FUZZ_CHECK(pieces[i].find_first_of(delimiters) == std::string::npos);
        FUZZ_CHECK(text.substr(at, pieces[i].size()) == pieces[i]);
        at += pieces[i].size();
        if (i + 1 < pieces.size()) {
            FUZZ_CHECK(at < text.size() && delimiters.find(text[at]) != std::string_view::npos);
            ++at;
        }
    }
    FUZZ_CHECK(at == text.size());
    return 0;
}
