#include "views/fan_art.h"

#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QString>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "library/posix_file.h"
#include "metadata/film_layout.h"

namespace cineshelf {
namespace {

// The case-folded form of a UTF-8 name, or nothing for a name that is not UTF-8 (such a name
// is only ever found by its exact spelling).
std::optional<QString> FoldedName(const std::string& name) {
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (text.toUtf8() !=
        QByteArray::fromRawData(name.data(), static_cast<qsizetype>(name.size()))) {
        return std::nullopt;
    }
    return text.toCaseFolded();
}

// The regular files of one folder by folded name, listed when first needed. Where several
// names fold alike, the smallest in byte order stands for them, so the choice never depends on
// the order of the listing.
class FolderNames {
  public:
    explicit FolderNames(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::filesystem::path Find(const std::string& name) {
        const std::optional<QString> folded = FoldedName(name);
        if (!folded) return {};
        if (!listed_) List();
        const auto found = names_.find(*folded);
        return found == names_.end() ? std::filesystem::path() : folder_ / found->second;
    }

  private:
    void List() {
        listed_ = true;
        std::error_code error;
        const std::filesystem::path where = folder_.empty() ? "." : folder_;
        std::filesystem::directory_iterator it(where, error);
        for (const std::filesystem::directory_iterator end; !error && it != end;
             it.increment(error)) {
            std::string name = it->path().filename().string();
            const std::optional<QString> folded = FoldedName(name);
            if (!folded || !IsRegularFile(it->path())) continue;
            auto [slot, inserted] = names_.try_emplace(*folded, name);
            if (!inserted && name < slot->second) slot->second = std::move(name);
        }
    }

    struct Hash {
        std::size_t operator()(const QString& text) const { return qHash(text); }
    };

    std::filesystem::path folder_;
    bool listed_ = false;
    std::unordered_map<QString, std::string, Hash> names_;
};

}  // namespace

std::filesystem::path FindFanArt(const std::filesystem::path& video) {
    // A disc's folder or a film's parts share the film's names.
    const FilmLayout layout = FilmLayoutOf(video);
    const std::filesystem::path& folder = layout.folder;
    const std::string& name = layout.base;
    const std::array<std::string, 4> candidates = {name + "-fanart.jpg", name + "-thumb.jpg",
                                                   "fanart.jpg", "thumb.jpg"};
    FolderNames variants(folder);
    for (const std::string& candidate : candidates) {
        const std::filesystem::path exact = folder / candidate;
        if (IsRegularFile(exact)) return exact;
        if (std::filesystem::path other = variants.Find(candidate); !other.empty()) return other;
    }
    return {};
}

int RoundHalfEven(double value) {
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int>(whole);
}

QRect FitFanArt(QSize size) {
    const double width = size.width();
    const double height = size.height();
    if (width <= 0 || height <= 0) return {};
    const double rw = width / kFanArtBoxWidth;
    const double rh = height / kFanArtBoxHeight;
    if (rw >= rh) return {0, 0, kFanArtBoxWidth, RoundHalfEven(height / rw)};
    return {0, 0, RoundHalfEven(width / rh), kFanArtBoxHeight};
}

namespace {

// Opens `file` by its bytes (no name conversion) and without blocking on a FIFO or device;
// false unless it is a regular file.
bool OpenRegularFile(const std::filesystem::path& file, QFile& device) {
    FileReadStatus status = FileReadStatus::kOk;
    const int fd = cineshelf::OpenRegularFile(file, status);
    if (fd < 0) return false;
    if (!device.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace

QImage ReadImageFile(const std::filesystem::path& file) {
    QFile device;
    if (!OpenRegularFile(file, device)) return {};
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage ReadFittedImage(const std::filesystem::path& file, QSize& fullSize, qreal ratio) {
    fullSize = QSize();
    QFile device;
    if (!OpenRegularFile(file, device)) return {};
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid()) {
        // No size from the header: decode the whole picture and scale it.
        const QImage image = reader.read();
        if (image.isNull()) return {};
        fullSize = image.size();
        const QRect fitted = FitFanArt(fullSize);
        if (fitted.isEmpty()) return {};
        return image.scaled(fitted.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const bool turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    const QSize upright = turned ? stored.transposed() : stored;
    const QRect fitted = FitFanArt(upright);
    if (fitted.isEmpty()) return {};
    const QSize target = fitted.size() * ratio;
    // The decoder works in the stored orientation; the turn comes after it.
    reader.setScaledSize(turned ? target.transposed() : target);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    fullSize = upright;
    return image;
}

}  // namespace cineshelf
