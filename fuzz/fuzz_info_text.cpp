// The INFO text parser and the display formatters on arbitrary texts. The input, cut at
// newlines, also gives the eight probe values: their INFO text must parse back to them.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "library/split_text.h"
#include "metadata/media_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cineshelf;
    const std::string_view text = fuzz::AsText(data, size);

    const TechnicalInfo info = ParseInfoText(text);
    (void)FormatFileSize(info.fileSize);
    (void)FormatFrameRate(info.frameRate);
    (void)ShortContainerName(info.containerFormat);
    (void)FormatFileSize(text);
    (void)FormatFrameRate(text);

    const auto lines = SplitText(text, "\n");
    MediaValues values;
    for (std::size_t i = 0; i < 8 && i < lines.size(); ++i) {
        if (lines[i].find(',') != std::string::npos) {
            return 0;  // the probe library never reports a comma in these values
        }
        values.values[i] = lines[i];
    }
    const TechnicalInfo back = ParseInfoText(BuildInfoText(values));
    FUZZ_CHECK(back.fileSize == values.values[2]);
    FUZZ_CHECK(back.containerFormat == values.values[3]);
    FUZZ_CHECK(back.frameRate == values.values[4]);
    FUZZ_CHECK(back.aspectRatio == values.values[5]);
    FUZZ_CHECK(back.audioFormat == values.values[6]);
    FUZZ_CHECK(back.videoBitRate.find_first_of(" /") == std::string::npos);
    FUZZ_CHECK(back.videoBitRate.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos);
    return 0;
}
