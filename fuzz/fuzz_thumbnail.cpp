// The poster thumbnail maker on arbitrary files, and the centred cut on arbitrary sizes.
// A made thumbnail must be a JPEG of exactly the frame size, and no call may leave a
// temporary file behind.

#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>

#include "fuzz_files.h"
#include "metadata/thumbnail.h"

namespace {

using namespace cineshelf;

// A positive int from four bytes.
int PositiveSize(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    value &= 0x7FFFFFFFu;
    return value == 0 ? 1 : static_cast<int>(value);
}

void CheckCut(const std::uint8_t* data, std::size_t size) {
    if (size < 16) return;
    const int sw = PositiveSize(data), sh = PositiveSize(data + 4);
    const int fw = PositiveSize(data + 8), fh = PositiveSize(data + 12);
    const PosterCut cut = CentredPosterCut(sw, sh, fw, fh);
    FUZZ_CHECK(cut.width >= 1 && cut.height >= 1);
    FUZZ_CHECK(cut.x >= 0 && cut.y >= 0);
    FUZZ_CHECK(cut.width <= sw - cut.x && cut.height <= sh - cut.y);
    FUZZ_CHECK(cut.width == sw || cut.height == sh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckCut(data, size);

    static const auto folder = fuzz::ScratchFolder();
    static const auto source = folder / "poster";
    static const auto target = folder / "thumbs" / "poster.jpg";
    fuzz::WriteBytes(source, fuzz::AsText(data, size));

    static constexpr int kFrames[][2] = {{300, 450}, {450, 300}, {1, 1}, {7, 1000}};
    const int width = kFrames[size % 4][0];
    const int height = kFrames[size % 4][1];
    const ThumbnailResult result = TryMakePosterThumbnail(source, target, width, height);
    if (result == ThumbnailResult::kMade) {
        QImageReader reader(QString::fromStdString(target.string()));
        FUZZ_CHECK(reader.format() == "jpeg");
        const QImage thumbnail = reader.read();
        FUZZ_CHECK(thumbnail.width() == width && thumbnail.height() == height);
    } else {
        FUZZ_CHECK(!std::filesystem::exists(target));
    }
    std::filesystem::remove(target);
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder / "thumbs")) {
        ++left;
    }
    FUZZ_CHECK(left == 0);
    return 0;
}
