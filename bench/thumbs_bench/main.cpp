// Poster thumbnail benchmark helper, driven by bench/thumbs:
//   thumbs_bench generate DIR WxH COUNT   writes COUNT photo-like JPEG posters of WxH into DIR
//   thumbs_bench make SRC OUT              thumbnails of every *.jpg in SRC into OUT, one thread
//   thumbs_bench psnr SRC OUT...           PSNR of each OUT's thumbnails against a reference
// The reference is the poster decoded at full size, cut as the wall cuts it and scaled with a
// floating-point Lanczos-3 filter, with no JPEG loss.

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "metadata/thumbnail.h"

namespace {

namespace fs = std::filesystem;
using cineshelf::kThumbnailHeight;
using cineshelf::kThumbnailWidth;

// Only entries whose extension is exactly ".jpg" are taken. Sorting makes make and psnr walk the
// posters in the same order.
std::vector<fs::path> Posters(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

QImage Load(const fs::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    // Converting to RGB32 lets the scan lines be read as QRgb in Reference and Psnr.
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// Something like a poster: a graded background, soft and hard-edged shapes, fine texture and
// film grain, so that scaling and JPEG coding both have detail to lose.
QImage Poster(int width, int height, unsigned seed) {
    // Everything drawn comes from this seeded engine, so the same seed gives the same poster.
    std::mt19937 random(seed);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto colour = [&](int alpha) {
        return QColor(int(uniform(0, 255)), int(uniform(0, 255)), int(uniform(0, 255)), alpha);
    };

    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, uniform(0, width), height);
    background.setColorAt(0, colour(255));
    background.setColorAt(1, colour(255));
    painter.fillRect(image.rect(), background);
    // Sizes are taken relative to a 1000-pixel width, so shapes and strokes keep their proportions
    // at any poster size.
    const double scale = width / 1000.0;
    for (int i = 0; i < 120; ++i) {
        const QPointF centre(uniform(0, width), uniform(0, height));
        const double radius = uniform(10, 220) * scale;
        // Every third shape, 40 of the 120, is a radial glow fading to transparent. The rest are
        // filled, stroked polygons of the centre and five random points.
        if (i % 3 == 0) {
            QRadialGradient glow(centre, radius);
            glow.setColorAt(0, colour(220));
            glow.setColorAt(1, colour(0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(centre, radius, radius);
        } else {
            QPainterPath path;
            path.moveTo(centre);
            for (int k = 0; k < 5; ++k) {
                path.lineTo(centre + QPointF(uniform(-radius, radius), uniform(-radius, radius)));
            }
            path.closeSubpath();
            painter.setPen(QPen(colour(255), uniform(1, 4) * scale));
            painter.setBrush(colour(int(uniform(120, 255))));
            painter.drawPath(path);
        }
    }
    painter.end();

    std::normal_distribution<double> grain(0, 5);
    // Dividing by scale stretches the texture's period with the width, so a wider poster gets the
    // same pattern, not a finer one.
    const double fx = uniform(0.02, 0.2) / scale;
    const double fy = uniform(0.02, 0.2) / scale;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The texture swings by up to 10 and is added equally to the three channels. The grain
            // has standard deviation 5 and is drawn anew for each channel.
            const double texture = 10 * std::sin(x * fx) * std::cos(y * fy);
            auto channel = [&](int value) {
                return std::clamp(int(std::lround(value + texture + grain(random))), 0, 255);
            };
            line[x] =
                qRgb(channel(qRed(line[x])), channel(qGreen(line[x])), channel(qBlue(line[x])));
        }
    }
    return image;
}

int Generate(const fs::path& folder, const std::string& size, int count) {
    int width = 0;
    int height = 0;
    // A size such as "1000x1500" reads as width 1000 and height 1500. Anything else, or a size
    // that is not positive, returns 2.
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "thumbs_bench: bad size %s\n", size.c_str());
        return 2;
    }
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "poster%03d.jpg", i);
        QImageWriter writer(QString::fromStdString((folder / name).string()), "jpeg");
        writer.setQuality(90);  // as posters are usually saved
        // The seed differs per poster and per width. For example, width 1000 and poster 7 give
        // seed 1000007.
        if (!writer.write(Poster(width, height, 1000u * unsigned(width) + unsigned(i)))) {
            std::fprintf(stderr, "thumbs_bench: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}

int Make(const fs::path& sources, const fs::path& out) {
    fs::create_directories(out);
    int failed = 0;
    const auto posters = Posters(sources);
    const auto started = std::chrono::steady_clock::now();
    for (const auto& poster : posters) {
        // Each thumbnail keeps its poster's file name in OUT, which is how psnr pairs them later.
        // Any failure makes the exit status 1.
        if (!cineshelf::MakePosterThumbnail(poster, out / poster.filename())) ++failed;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu thumbnails in %.3f s inside the process (%.1f per second)\n", posters.size(),
                seconds, double(posters.size()) / seconds);
    return failed == 0 ? 0 : 1;
}

// ---- the reference ------------------------------------------------------------------------

double Lanczos3(double x) {
    // Lanczos3 is sinc(x)·sinc(x/3), written as 3·sin(πx)·sin(πx/3)/(πx)². Very small x returns 1,
    // the limit, instead of dividing zero by zero.
    x = std::abs(x);
    if (x < 1e-9) return 1;
    if (x >= 3) return 0;
    const double px = std::numbers::pi * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// One output sample's filter: the index of its first source sample and its weights for consecutive
// samples, which sum to 1.
struct Tap {
    int first = 0;
    std::vector<double> weights;
};

// Filter taps for resampling `in` samples to `out`, widened when shrinking so that every
// source sample contributes.
std::vector<Tap> Taps(int in, int out) {
    // For example, 1000 samples to 200 gives scale 0.2 and a support of 15 samples each side.
    // Output 0 centres on source 2, spans −12 to 17 and so has 30 weights.
    const double scale = double(out) / in;
    const double stretch = std::min(scale, 1.0);
    const double support = 3 / stretch;
    std::vector<Tap> taps(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Pixel centres, not edges, are mapped onto each other, which is why the half-pixel shifts
        // appear.
        const double centre = (i + 0.5) / scale - 0.5;
        Tap& tap = taps[static_cast<std::size_t>(i)];
        // The first index may fall before 0, and the last may fall past the end. Reference clamps
        // indices when it reads.
        tap.first = int(std::floor(centre - support)) + 1;
        const int last = int(std::floor(centre + support));
        double sum = 0;
        for (int j = tap.first; j <= last; ++j) {
            tap.weights.push_back(Lanczos3((j - centre) * stretch));
            sum += tap.weights.back();
        }
        // Normalising keeps a flat area flat, since the sampled kernel's weights do not sum to
        // exactly 1.
        for (double& w : tap.weights) w /= sum;
    }
    return taps;
}

using Plane = std::vector<double>;  // interleaved RGB

// The cut comes from CentredPosterCut, the same one the wall uses. The filter is then applied in
// two passes: across each row into a plane thumbnail-wide and full-height, then down the columns
// of that plane.
Plane Reference(const QImage& poster) {
    const auto cut = cineshelf::CentredPosterCut(poster.width(), poster.height(), kThumbnailWidth,
                                                 kThumbnailHeight);
    const QImage part = poster.copy(cut.x, cut.y, cut.width, cut.height);
    const int w = part.width();
    const int h = part.height();
    const auto across = Taps(w, kThumbnailWidth);
    const auto down = Taps(h, kThumbnailHeight);
    Plane rows(std::size_t(kThumbnailWidth) * h * 3);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < kThumbnailWidth; ++x) {
            const Tap& tap = across[std::size_t(x)];
            double r = 0, g = 0, b = 0;
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                // Clamping repeats the edge pixel for taps that fall outside the cut.
                const QRgb p = line[std::clamp(tap.first + int(k), 0, w - 1)];
                r += tap.weights[k] * qRed(p);
                g += tap.weights[k] * qGreen(p);
                b += tap.weights[k] * qBlue(p);
            }
            double* out = &rows[(std::size_t(y) * kThumbnailWidth + x) * 3];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
    Plane result(std::size_t(kThumbnailWidth) * kThumbnailHeight * 3);
    for (int y = 0; y < kThumbnailHeight; ++y) {
        const Tap& tap = down[std::size_t(y)];
        for (int x = 0; x < kThumbnailWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                    const int row = std::clamp(tap.first + int(k), 0, h - 1);
                    v += tap.weights[k] * rows[(std::size_t(row) * kThumbnailWidth + x) * 3 + c];
                }
                // Lanczos lobes can overshoot, so values are clamped to 0–255 but left as
                // unrounded doubles.
                result[(std::size_t(y) * kThumbnailWidth + x) * 3 + c] = std::clamp(v, 0.0, 255.0);
            }
        }
    }
    return result;
}

double Psnr(const Plane& reference, const QImage& thumbnail) {
    // A thumbnail of the wrong size scores 0, including an empty image from a file that could not
    // be read.
    if (thumbnail.width() != kThumbnailWidth || thumbnail.height() != kThumbnailHeight) return 0;
    double squares = 0;
    for (int y = 0; y < kThumbnailHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(thumbnail.constScanLine(y));
        for (int x = 0; x < kThumbnailWidth; ++x) {
            const double* want = &reference[(std::size_t(y) * kThumbnailWidth + x) * 3];
            const double dr = qRed(line[x]) - want[0];
            const double dg = qGreen(line[x]) - want[1];
            const double db = qBlue(line[x]) - want[2];
            squares += dr * dr + dg * dg + db * db;
        }
    }
    // The mean squared error is taken over every channel of every pixel.
    const double mse = squares / (3.0 * kThumbnailWidth * kThumbnailHeight);
    // The floor on the error caps identical images at about 168 dB, since 10·log10(65025/1e-12) ≈
    // 168.1, instead of dividing by zero.
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-12));
}

int CompareQuality(const fs::path& sources, const std::vector<fs::path>& outputs) {
    std::vector<double> sum(outputs.size());
    // Starting at 1e9 lets the first score replace it.
    std::vector<double> worst(outputs.size(), 1e9);
    const auto posters = Posters(sources);
    for (const auto& poster : posters) {
        // The reference is computed once per poster and shared by every output folder.
        const Plane reference = Reference(Load(poster));
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            const double psnr = Psnr(reference, Load(outputs[i] / poster.filename()));
            sum[i] += psnr;
            worst[i] = std::min(worst[i], psnr);
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        std::printf("%s: mean PSNR %.2f dB, lowest %.2f dB over %zu posters\n",
                    outputs[i].filename().c_str(), sum[i] / double(posters.size()), worst[i],
                    posters.size());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The argument count and first word pick the mode. Anything that fits none of them prints the
    // usage and returns 2.
    if (args.size() == 4 && args[0] == "generate") {
        return Generate(args[1], args[2], std::stoi(args[3]));
    }
    if (args.size() == 3 && args[0] == "make") {
        return Make(args[1], args[2]);
    }
    if (args.size() >= 3 && args[0] == "psnr") {
        return CompareQuality(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
    }
    std::fprintf(stderr,
                 "usage: thumbs_bench generate DIR WxH COUNT | make SRC OUT | psnr SRC OUT...\n");
    return 2;
}
