#include "metadata/thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QRect>
#include <QSize>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "library/atomic_file.h"
#include "library/posix_file.h"

namespace cineshelf {
namespace {

// A poster file larger than this is not read at all.
constexpr qint64 kMaxSourceBytes = 256 * 1024 * 1024;
// What one decode may allocate for its pixels: formats without scaled decoding decode whole,
// and kMaxPosterPixels in 32-bit RGB is 200 MB.
constexpr int kAllocationLimitMegabytes = 256;
constexpr int kMaxFrameSide = 10'000;
// Set once while the program starts, on its main thread, before any worker runs.
// - Qt takes the first thread that touches it for the program's main thread, and the image
//   codecs it loads on first use live in that thread. Without an application object a worker
//   making the first thumbnail would become that thread: once it ended, the codecs' objects
//   were left pointing at its freed thread data, and the heap broke when they were destroyed
//   at exit. The real main thread outlives every worker, so it is made Qt's main thread here.
// - Qt's cap on what one decode may allocate is process-wide: raised so that formats decoded
//   whole (PNG, BMP...) are allowed up to kMaxPosterPixels; a higher or disabled (0) cap the
//   program chose is kept.
const bool kImageCodecsReady = [] {
    QThread::currentThread();
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < kAllocationLimitMegabytes) {
        QImageReader::setAllocationLimit(kAllocationLimitMegabytes);
    }
    return true;
}();
// Buffers kept by a worker thread between posters, up to this size each.
constexpr qsizetype kKeptBytes = 32 * 1024 * 1024;

// The formats a poster comes in; vector formats are left out because they need fonts and a
// GUI application object to render.
constexpr const char* kPosterFormats[] = {"jpeg", "png", "bmp", "gif", "webp",
                                          "tiff", "ppm", "pgm", "pbm"};

double RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5) {
        return below;
    }
    if (fraction > 0.5) {
        return below + 1;
    }
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

enum class ReadStatus { kOk, kMissing, kTooLarge, kFailed };

// Reads a whole regular file into the thread's buffer; a FIFO named like a poster is refused
// without blocking.
ReadStatus ReadPosterFile(const std::filesystem::path& source, QByteArray& bytes) {
    FileReadStatus status = FileReadStatus::kOk;
    std::int64_t size = 0;
    FileDescriptor file(OpenRegularFile(source, status, &size));
    if (file.get() < 0) {
        return status == FileReadStatus::kFailed ? ReadStatus::kFailed : ReadStatus::kMissing;
    }
    if (size > kMaxSourceBytes) {
        return ReadStatus::kTooLarge;
    }
    bytes.resize(static_cast<qsizetype>(size));
    // A file that shrank while it was read is judged by what is there, like any other.
    const auto filled = ReadUpTo(file.get(), bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (filled < 0) {
        return ReadStatus::kFailed;
    }
    bytes.truncate(static_cast<qsizetype>(filled));
    return ReadStatus::kOk;
}

// True when the first JPEG stream in `bytes` runs on to its end-of-image marker. Decoders
// pad a stream that stops early with grey and call it a success; as thumbnails are never
// replaced, a half-downloaded poster would otherwise stay half grey for good.
bool JpegStreamIsComplete(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return false;
    }
    std::size_t at = 2;
    while (at < size) {
        // Anything between markers is entropy-coded data (or stray bytes decoders skip).
        const void* mark = std::memchr(data + at, 0xFF, size - at);
        if (mark == nullptr) {
            return false;
        }
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - data);
        while (at < size && data[at] == 0xFF) {
            ++at;  // fill bytes
        }
        if (at >= size) {
            return false;
        }
        const unsigned char marker = data[at++];
        if (marker == 0xD9) {
            return true;
        }
        // Stuffed zero, restart and TEM markers carry no length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;
        }
        if (size - at < 2) {
            return false;
        }
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        if (length < 2 || length > size - at) {
            return false;
        }
        at += length;
    }
    return false;
}

// Whether the first frame of the JPEG stream in `bytes` is progressive (or hierarchical or
// lossless): its decoder keeps the coefficients of the whole image, so its memory grows with
// the pixels however far the decode shrinks.
bool JpegFrameNeedsWholeImage(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    std::size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= size && data[at] == 0xFF) {
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // a fill byte
            continue;
        }
        // Frame headers: C0 to CF but for C4 (tables), C8 (reserved) and CC (arithmetic
        // conditioning). Only C0 (baseline) and C1 (extended sequential) decode row by row.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            return marker != 0xC0 && marker != 0xC1;
        }
        if (marker == 0xDA) return true;  // a scan before any frame: not a stream we trust
        at += 2 + ((std::size_t{data[at + 2]} << 8) | data[at + 3]);
    }
    return true;
}

// The rectangle of the stored (not yet turned) image that shows as `shown` once the
// orientation `transformation` is applied. The reader mirrors/flips first, then turns a
// quarter clockwise.
QRect StoredRect(QRect shown, QSize stored, QImageIOHandler::Transformations transformation) {
    QRect rect = shown;
    if (transformation & QImageIOHandler::TransformationRotate90) {
        rect = QRect(shown.y(), stored.height() - shown.x() - shown.width(), shown.height(),
                     shown.width());
    }
    if (transformation & QImageIOHandler::TransformationMirror) {
        rect.moveLeft(stored.width() - rect.x() - rect.width());
    }
    if (transformation & QImageIOHandler::TransformationFlip) {
        rect.moveTop(stored.height() - rect.y() - rect.height());
    }
    return rect;
}

// Opaque RGB32 in sRGB; transparent parts end up on black, the colour of an empty frame.
QImage OpaqueSrgb(QImage image) {
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    // Unmarked JPEGs are read as sRGB anyway; an embedded profile would only add bytes.
    image.setColorSpace(QColorSpace());
    if (alpha) {
        // A premultiplied pixel is already that colour laid on black: make it opaque.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] |= 0xFF000000u;
            }
        }
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return image;
}

// How far the JPEG decoder may shrink `clip` (1, 2, 4 or 8) while it still covers `frame`.
int JpegReduction(QSize clip, QSize frame) {
    for (const int reduction : {8, 4, 2}) {
        if (clip.width() / reduction >= frame.width() &&
            clip.height() / reduction >= frame.height()) {
            return reduction;
        }
    }
    return 1;
}

// `rect` with its edges moved to the nearest multiples of `step` inside `bounds`: the decoder
// clips while it shrinks only on such edges. The shift is under half a shrunk pixel, which the
// frame cannot show.
QRect AlignedTo(QRect rect, int step, QSize bounds) {
    const auto align = [step](int edge) { return (edge + step / 2) / step * step; };
    const auto span = [&](int first, int end, int limit) {
        const int last = limit / step * step;
        const int to = std::clamp(align(end), step, last);
        const int from = std::clamp(align(first), 0, to - step);
        return std::pair{from, to};
    };
    const auto [left, right] = span(rect.x(), rect.x() + rect.width(), bounds.width());
    const auto [top, bottom] = span(rect.y(), rect.y() + rect.height(), bounds.height());
    return QRect(left, top, right - left, bottom - top);
}

// Decodes the poster in `bytes` into `scratch` (kept by the caller between calls, so the same
// pixel buffer serves poster after poster) and makes the frame-sized thumbnail from it.
ThumbnailResult Decode(const QByteArray& bytes, int width, int height, QImage& scratch,
                       QImage& thumbnail) {
    QBuffer device;
    device.setData(bytes);
    if (!device.open(QIODevice::ReadOnly)) {
        return ThumbnailResult::kUnreadable;
    }
    QImageReader reader(&device);  // a buffer has no name: the format is judged by content
    const QByteArray format = reader.format();
    if (std::none_of(std::begin(kPosterFormats), std::end(kPosterFormats),
                     [&](const char* known) { return format == known; })) {
        return ThumbnailResult::kUnreadable;
    }
    const bool jpeg = format == "jpeg";
    if (jpeg && !JpegStreamIsComplete(bytes)) {
        return ThumbnailResult::kUnreadable;
    }
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        return ThumbnailResult::kUnreadable;
    }
    const qint64 pixels = qint64{stored.width()} * stored.height();
    const bool shrunkWhileRead = jpeg && !JpegFrameNeedsWholeImage(bytes);
    if (pixels > (shrunkWhileRead ? kMaxShrunkJpegPixels : kMaxPosterPixels)) {
        return ThumbnailResult::kTooLarge;
    }
    // Each 8 x 8 block of a sequential stream takes at least two bits (its DC difference and
    // the end of its block): fewer bytes cannot hold the frame the header claims, and the
    // decoder would pad the rest with grey for good.
    if (shrunkWhileRead &&
        bytes.size() < (qint64{stored.width() + 7} / 8) * ((stored.height() + 7) / 8) / 4) {
        return ThumbnailResult::kUnreadable;
    }

    // Posters are shown upright, the way every viewer shows a photo with an orientation tag.
    const auto transformation = reader.transformation();
    const bool turned = transformation & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? stored.transposed() : stored;
    const QSize frame = turned ? QSize(height, width) : QSize(width, height);
    const PosterCut cut = CentredPosterCut(shown.width(), shown.height(), width, height);
    const QRect clip =
        StoredRect(QRect(cut.x, cut.y, cut.width, cut.height), stored, transformation);
    if (jpeg) {
        // The decoder shrinks by 1/2, 1/4 or 1/8 as it decodes, which is far cheaper than
        // decoding whole; the rest of the way is a smooth scale. Its own choice for a
        // frame-sized request (3/8 and such) measured both slower and blurrier.
        const int reduction = JpegReduction(clip.size(), frame);
        const QRect decoded = reduction > 1 ? AlignedTo(clip, reduction, stored) : clip;
        reader.setClipRect(decoded);
        reader.setScaledSize(decoded.size() / reduction);
    } else {
        if (clip != QRect(QPoint(0, 0), stored)) {
            reader.setClipRect(clip);
        }
        reader.setScaledSize(frame);
    }
    reader.setAutoTransform(true);

    if (!reader.read(&scratch) || scratch.isNull()) {
        return ThumbnailResult::kUnreadable;
    }
    QImage image =
        scratch.size() == QSize(width, height)
            ? scratch.copy()
            : scratch.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    thumbnail = OpaqueSrgb(std::move(image));
    return thumbnail.isNull() ? ThumbnailResult::kUnreadable : ThumbnailResult::kMade;
}

// Writes `jpeg` beside `target` and publishes it only if `target` is still absent, so a
// reader never sees half a thumbnail and the first of two writers wins.
ThumbnailResult Publish(const QByteArray& jpeg, const std::filesystem::path& target) {
    const auto temporary = TemporarySibling(target);
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file.get() < 0) {
        return ThumbnailResult::kWriteFailed;
    }
    // Flushed before it gets its name: an existing thumbnail is never redone, so one left
    // empty by a crash would stay empty.
    bool ok = WriteAll(file.get(), jpeg.constData(), static_cast<std::size_t>(jpeg.size())) &&
              ::fsync(file.get()) == 0;
    ok = ::close(file.release()) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return ThumbnailResult::kWriteFailed;
    }
    if (PublishIfAbsent(temporary, target)) {
        return ThumbnailResult::kMade;
    }
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(target, ignored))
               ? ThumbnailResult::kTargetExists
               : ThumbnailResult::kWriteFailed;
}

bool TargetExists(const std::filesystem::path& target, bool& failed) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(target, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    failed = static_cast<bool>(error);
    return !failed;
}

ThumbnailResult MakeThumbnail(const std::filesystem::path& source,
                              const std::filesystem::path& target, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) {
        return ThumbnailResult::kBadFrame;
    }
    bool statFailed = false;
    if (TargetExists(target, statFailed)) {
        return ThumbnailResult::kTargetExists;
    }
    if (statFailed) {
        return ThumbnailResult::kNoFolder;
    }
    const auto folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder, error)) {
            return ThumbnailResult::kNoFolder;
        }
    }

    // The poster's bytes and its decoded pixels stay with the thread for the next poster:
    // fresh multi-megabyte buffers on every call cost more in page faults than the decoding
    // itself saves by shrinking. Only large ones are let go.
    thread_local QByteArray bytes;
    thread_local QImage scratch;
    struct Release {
        ~Release() {
            if (bytes.capacity() > kKeptBytes) bytes = QByteArray();
            if (scratch.sizeInBytes() > kKeptBytes) scratch = QImage();
        }
    } release;

    switch (ReadPosterFile(source, bytes)) {
        case ReadStatus::kOk:
            break;
        case ReadStatus::kMissing:
            return ThumbnailResult::kNoSource;
        case ReadStatus::kTooLarge:
            return ThumbnailResult::kTooLarge;
        case ReadStatus::kFailed:
            return ThumbnailResult::kUnreadable;
    }

    QImage thumbnail;
    if (const auto decoded = Decode(bytes, width, height, scratch, thumbnail);
        decoded != ThumbnailResult::kMade) {
        return decoded;
    }

    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly)) {
        return ThumbnailResult::kWriteFailed;
    }
    QImageWriter writer(&output, "jpeg");  // quality left at the encoder's default
    if (!writer.write(thumbnail)) {
        return ThumbnailResult::kWriteFailed;
    }
    output.close();
    return Publish(jpeg, target);
}

}  // namespace

PosterCut CentredPosterCut(int sourceWidth, int sourceHeight, int frameWidth, int frameHeight) {
    const double rs = static_cast<double>(sourceWidth) / sourceHeight;
    const double rt = static_cast<double>(frameWidth) / frameHeight;
    PosterCut cut;
    if (rs > rt) {
        const double width = RoundHalfToEven(sourceWidth * rt / rs);
        cut.width = std::clamp(static_cast<int>(width), 1, sourceWidth);
        cut.height = sourceHeight;
        cut.x = static_cast<int>(RoundHalfToEven((sourceWidth - cut.width) / 2.0));
    } else {
        const double height = RoundHalfToEven(sourceHeight * rs / rt);
        cut.width = sourceWidth;
        cut.height = std::clamp(static_cast<int>(height), 1, sourceHeight);
        cut.y = static_cast<int>(RoundHalfToEven((sourceHeight - cut.height) / 2.0));
    }
    return cut;
}

ThumbnailResult TryMakePosterThumbnail(const std::filesystem::path& source,
                                       const std::filesystem::path& target, int width, int height) {
    // Nothing is published before the last step, so an exception leaves nothing behind.
    try {
        return MakeThumbnail(source, target, width, height);
    } catch (const std::bad_alloc&) {
        return ThumbnailResult::kTooLarge;
    } catch (...) {
        return ThumbnailResult::kWriteFailed;
    }
}

ThumbnailMaker DefaultThumbnailMaker() {
    return [](const std::filesystem::path& source, const std::filesystem::path& target) {
        return TryMakePosterThumbnail(source, target);
    };
}

bool MakePosterThumbnail(const std::filesystem::path& source, const std::filesystem::path& target,
                         int width, int height) {
    return TryMakePosterThumbnail(source, target, width, height) == ThumbnailResult::kMade;
}

}  // namespace cineshelf
