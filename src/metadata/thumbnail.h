#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace cineshelf {

// The frame every poster thumbnail fills.
inline constexpr int kThumbnailWidth = 300;
inline constexpr int kThumbnailHeight = 450;

// Sources with more pixels than this are refused before anything is decoded...
inline constexpr std::int64_t kMaxPosterPixels = 50'000'000;
// ...but a baseline JPEG, which the decoder shrinks by up to 1/8 while it reads it a row of
// blocks at a time, may have up to this many: 40,000 x 30,000, a poster of any size anyone has.
inline constexpr std::int64_t kMaxShrunkJpegPixels = 1'200'000'000;

// The part of an image that is scaled into the frame.
struct PosterCut {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PosterCut&) const = default;
};

// The middle of a `sourceWidth` x `sourceHeight` image cut to the shape of a
// `frameWidth` x `frameHeight` frame: the whole height of a wider image, the whole width of
// a taller one, rounded half to even. All four sizes must be positive.
PosterCut CentredPosterCut(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight);

enum class ThumbnailResult {
    kMade,          // `target` now holds the new thumbnail
    kTargetExists,  // `target` was there already (or another writer got there first)
    kNoFolder,      // the folder of `target` could not be made
    kNoSource,      // `source` is missing or not a regular file
    kUnreadable,    // not an image we decode, or a damaged or truncated one
    kTooLarge,      // more pixels than allowed (see kMaxPosterPixels), or too big to decode
    kWriteFailed,   // encoding or writing the JPEG failed
    kBadFrame,      // the frame size is not positive or absurdly large
};

// Makes the JPEG thumbnail of the poster `source` at `target`: the centred cut of the poster
// (upright as its EXIF orientation says), scaled to exactly `width` x `height`, transparent
// parts laid on black. An existing `target` is never replaced, and `target` is either the
// whole thumbnail or absent, even with several threads or processes writing it at once.
// Safe to call from several threads; needs no Qt application object. Never throws.
ThumbnailResult TryMakePosterThumbnail(const std::filesystem::path& source,
                                       const std::filesystem::path& target,
                                       int width = kThumbnailWidth, int height = kThumbnailHeight);

// The same, silent: true when `target` was made by this call.
// Makes the thumbnail of a poster. The Qt-free core takes it as a parameter (it links no image
// codecs); the programs pass DefaultThumbnailMaker().
using ThumbnailMaker = std::function<ThumbnailResult(const std::filesystem::path& source,
                                                     const std::filesystem::path& target)>;

// TryMakePosterThumbnail at the standard size.
ThumbnailMaker DefaultThumbnailMaker();

bool MakePosterThumbnail(const std::filesystem::path& source, const std::filesystem::path& target,
                         int width = kThumbnailWidth, int height = kThumbnailHeight);

}  // namespace cineshelf
