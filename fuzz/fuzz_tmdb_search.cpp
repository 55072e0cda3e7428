// The movie database's search reply reader on arbitrary bodies, and the poster address made
// from each hit's poster path.

#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "online/tmdb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cineshelf;
    static const TmdbSettings settings{"key", "https://api.example", "https://img.example"};
    const SearchHits hits = ReadSearchReply(fuzz::AsText(data, size));
    for (const auto& hit : hits) {
        FUZZ_CHECK(hit.year.find('-') == std::string::npos);
        const std::string address = PosterAddress(hit.posterPath, settings);
        if (!address.empty()) {
            // Only a plain path below the poster base is ever requested.
            FUZZ_CHECK(address.starts_with(PosterBase(settings) + "/"));
            FUZZ_CHECK(address.find("..") == std::string::npos);
            FUZZ_CHECK(address.find_first_of("?#@\\ %") == std::string::npos);
        }
    }
    return 0;
}
