#include "metadata/thumbnail.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;

// ---- helpers ------------------------------------------------------------------------------

QByteArray Encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

void WriteBytes(const fs::path& file, const QByteArray& bytes) {
    test::WriteFile(file,
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QImage ReadImage(const fs::path& file) {
    QImageReader reader(QString::fromStdString(file.string()));
    return reader.read();
}

// Files in `folder` other than `keep`: a failed or lost conversion must leave nothing behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::set<std::string>& keep = {}) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (!keep.contains(name)) names.push_back(name);
    }
    return names;
}

// Colours the test sources are painted with; a thumbnail pixel is named by the nearest one.
enum Paint { kOutside, kInside, kLeft, kRight, kTop, kBottom };
const std::array<QColor, 6> kPaints = {QColor(220, 20, 20),  QColor(20, 180, 20),
                                       QColor(240, 230, 20), QColor(20, 220, 230),
                                       QColor(200, 20, 200), QColor(250, 250, 250)};
const std::array<const char*, 6> kPaintNames = {"outside", "inside", "left",
                                                "right",   "top",    "bottom"};

std::string NearestPaint(QRgb pixel) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(kPaints.size()); ++i) {
        const int dr = qRed(pixel) - kPaints[i].red();
        const int dg = qGreen(pixel) - kPaints[i].green();
        const int db = qBlue(pixel) - kPaints[i].blue();
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return kPaintNames[best];
}

// A `size` image whose part `kept` is green with a coloured band along each of its edges
// (left yellow, right cyan, top magenta, bottom white), and red everywhere else. Its
// thumbnail shows the bands at its edges only if exactly `kept` was cut out.
QImage BandedSource(QSize size, QRect kept) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kPaints[kOutside]);
    QPainter painter(&image);
    painter.fillRect(kept, kPaints[kInside]);
    // At least 8 pixels, or the colours of a JPEG source bleed across the bands.
    const int across = std::max(8, kept.width() / 20);
    const int down = std::max(8, kept.height() / 20);
    painter.fillRect(QRect(kept.left(), kept.top(), kept.width(), down), kPaints[kTop]);
    painter.fillRect(QRect(kept.left(), kept.bottom() - down + 1, kept.width(), down),
                     kPaints[kBottom]);
    painter.fillRect(QRect(kept.left(), kept.top(), across, kept.height()), kPaints[kLeft]);
    painter.fillRect(QRect(kept.right() - across + 1, kept.top(), across, kept.height()),
                     kPaints[kRight]);
    return image;
}

// Checks the outermost pixels at the middle of each edge and the centre of a thumbnail of a
// BandedSource.
void ExpectBandsAtTheEdges(const QImage& thumbnail) {
    ASSERT_EQ(thumbnail.size(), QSize(300, 450));
    EXPECT_EQ(NearestPaint(thumbnail.pixel(150, 225)), "inside");
    EXPECT_EQ(NearestPaint(thumbnail.pixel(0, 225)), "left");
    EXPECT_EQ(NearestPaint(thumbnail.pixel(299, 225)), "right");
    EXPECT_EQ(NearestPaint(thumbnail.pixel(150, 0)), "top");
    EXPECT_EQ(NearestPaint(thumbnail.pixel(150, 449)), "bottom");
    // Just inside the bands the green shows again: the bands were not stretched.
    EXPECT_EQ(NearestPaint(thumbnail.pixel(75, 225)), "inside");
    EXPECT_EQ(NearestPaint(thumbnail.pixel(224, 225)), "inside");
}

// Inserts an EXIF block with `orientation` right after the start marker of a JPEG.
QByteArray WithExifOrientation(const QByteArray& jpeg, int orientation) {
    // clang-format off
    const char exif[] = {
        '\xFF', '\xE1', 0, 34,                    // APP1, 34 bytes
        'E', 'x', 'i', 'f', 0, 0,
        'M', 'M', 0, 42, 0, 0, 0, 8,              // big-endian TIFF header, IFD at 8
        0, 1,                                     // one entry:
        1, 0x12, 0, 3, 0, 0, 0, 1,                // Orientation, SHORT, count 1,
        0, static_cast<char>(orientation), 0, 0,  // its value
        0, 0, 0, 0};                              // no next IFD
    // clang-format on
    QByteArray out = jpeg.left(2);
    out.append(exif, sizeof(exif));
    out.append(jpeg.mid(2));
    return out;
}

// The stored pixels of `shown` for an EXIF orientation: what a camera writes so that a viewer
// that honours the tag shows `shown`. Each case says where stored row 0 and column 0 appear.
QImage StoredForOrientation(const QImage& shown, int orientation) {
    const bool turned = orientation >= 5;
    const int sw = turned ? shown.height() : shown.width();
    const int sh = turned ? shown.width() : shown.height();
    QImage stored(sw, sh, QImage::Format_RGB32);
    for (int sy = 0; sy < sh; ++sy) {
        auto* line = reinterpret_cast<QRgb*>(stored.scanLine(sy));
        for (int sx = 0; sx < sw; ++sx) {
            int dx = sx;
            int dy = sy;
            switch (orientation) {
                case 2:  // row 0 at the top, column 0 at the right
                    dx = sw - 1 - sx;
                    break;
                case 3:  // bottom, right
                    dx = sw - 1 - sx;
                    dy = sh - 1 - sy;
                    break;
                case 4:  // bottom, left
                    dy = sh - 1 - sy;
                    break;
                case 5:  // left, top
                    dx = sy;
                    dy = sx;
                    break;
                case 6:  // right, top
                    dx = sh - 1 - sy;
                    dy = sx;
                    break;
                case 7:  // right, bottom
                    dx = sh - 1 - sy;
                    dy = sw - 1 - sx;
                    break;
                case 8:  // left, bottom
                    dx = sy;
                    dy = sw - 1 - sx;
                    break;
                default:
                    break;
            }
            line[sx] = shown.pixel(dx, dy);
        }
    }
    return stored;
}

double MeanAbsoluteDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

QRgb MeanColour(const QImage& image) {
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const double n = double(image.width()) * image.height();
    return qRgb(int(std::lround(r / n)), int(std::lround(g / n)), int(std::lround(b / n)));
}

// ---- the centred cut ----------------------------------------------------------------------

struct CutCase {
    int width, height;
    PosterCut cut;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class CentredPosterCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(CentredPosterCutTest, CutsTheMiddleToTheFrameShape) {
    const auto& c = GetParam();
    EXPECT_EQ(CentredPosterCut(c.width, c.height, 300, 450), c.cut);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CentredPosterCutTest,
    testing::Values(CutCase{1000, 1500, {0, 0, 1000, 1500}},   // the frame's own shape: whole
                    CutCase{1920, 1080, {600, 0, 720, 1080}},  // wider: middle columns
                    CutCase{600, 1200, {0, 150, 600, 900}},    // taller: middle rows
                    CutCase{1000, 1000, {166, 0, 667, 1000}},  // cx = 166.5 rounds to even
                    CutCase{999, 1500, {0, 1, 999, 1498}},     // ch = 1498.5 rounds to even
                    CutCase{3, 100, {0, 48, 3, 4}},            // ch = 4.5 rounds to even
                    CutCase{256, 10, {124, 0, 7, 10}},         // cx = 124.5 rounds to even
                    CutCase{1, 1, {0, 0, 1, 1}},               // never an empty cut
                    CutCase{2, 1, {0, 0, 1, 1}}));

// ---- what gets drawn ----------------------------------------------------------------------

struct BandCase {
    QSize size;
    QRect kept;
    const char* format;
};

void PrintTo(const BandCase& c, std::ostream* out) {
    *out << c.size.width() << "x" << c.size.height() << " " << c.format;
}

class ThumbnailCutTest : public testing::TestWithParam<BandCase> {};

TEST_P(ThumbnailCutTest, KeepsTheCentredCutAndFillsTheFrame) {
    const auto& c = GetParam();
    test::TempDir dir;
    const auto source = dir.path() / (std::string("poster.") + c.format);
    WriteBytes(source, Encode(BandedSource(c.size, c.kept), c.format, 95));
    const auto target = dir.path() / "cache" / "thumb.jpg";

    ASSERT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kMade);
    EXPECT_EQ(QImageReader(QString::fromStdString(target.string())).format(), "jpeg");
    ExpectBandsAtTheEdges(ReadImage(target));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ThumbnailCutTest,
    testing::Values(BandCase{{1920, 1080}, {600, 0, 720, 1080}, "jpeg"},
                    BandCase{{1920, 1080}, {600, 0, 720, 1080}, "png"},
                    BandCase{{600, 1200}, {0, 150, 600, 900}, "jpeg"},
                    BandCase{{600, 1200}, {0, 150, 600, 900}, "png"},
                    BandCase{{1000, 1500}, {0, 0, 1000, 1500}, "jpeg"},
                    BandCase{{1000, 1500}, {0, 0, 1000, 1500}, "png"},
                    // cut edges off the grid the decoder shrinks on (by 1/2, 1/4)
                    BandCase{{1001, 1000}, {167, 0, 667, 1000}, "jpeg"},
                    BandCase{{3001, 2000}, {834, 0, 1333, 2000}, "jpeg"},
                    // shrunk by 1/8 while decoding
                    BandCase{{2600, 3900}, {0, 0, 2600, 3900}, "jpeg"},
                    // small, so scaled up; cx = 26.5 rounds to even: a cut from 27 shows red
                    BandCase{{120, 100}, {26, 0, 67, 100}, "jpeg"},
                    BandCase{{120, 100}, {26, 0, 67, 100}, "png"}),
    [](const auto& param) {
        return std::to_string(param.param.size.width()) + "x" +
               std::to_string(param.param.size.height()) + "_" + param.param.format;
    });

class ThumbnailOrientationTest : public testing::TestWithParam<int> {};

// A photo stored sideways or mirrored with an EXIF orientation tag is cut and shown upright.
TEST_P(ThumbnailOrientationTest, CutsTheUprightImage) {
    const int orientation = GetParam();
    test::TempDir dir;
    const QImage shown = BandedSource({960, 540}, {300, 0, 360, 540});
    const QByteArray jpeg = Encode(StoredForOrientation(shown, orientation), "jpeg", 95);
    const auto source = dir.path() / "photo.jpg";
    WriteBytes(source, WithExifOrientation(jpeg, orientation));
    const auto target = dir.path() / "thumb.jpg";

    ASSERT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kMade);
    ExpectBandsAtTheEdges(ReadImage(target));
}

INSTANTIATE_TEST_SUITE_P(ExifOrientations, ThumbnailOrientationTest, testing::Range(1, 9));

// ---- inputs that are not plain RGB JPEGs ----------------------------------------------------

TEST(ThumbnailTest, TransparentPartsAreLaidOnBlack) {
    test::TempDir dir;
    QImage poster(200, 300, QImage::Format_ARGB32);
    poster.fill(qRgba(255, 255, 255, 0));  // invisible white: must not show
    for (int y = 150; y < 300; ++y) {
        for (int x = 0; x < 200; ++x) poster.setPixel(x, y, qRgba(240, 40, 40, 128));
    }
    const auto source = dir.path() / "alpha.png";
    WriteBytes(source, Encode(poster, "png"));
    const auto target = dir.path() / "thumb.jpg";

    ASSERT_TRUE(MakePosterThumbnail(source, target));
    const QImage thumbnail = ReadImage(target);
    ASSERT_EQ(thumbnail.size(), QSize(300, 450));
    const QRgb top = thumbnail.pixel(150, 100);
    const QRgb bottom = thumbnail.pixel(150, 350);
    EXPECT_LT(qRed(top) + qGreen(top) + qBlue(top), 20);
    EXPECT_NEAR(qRed(bottom), 120, 12);
    EXPECT_NEAR(qGreen(bottom), 20, 12);
    EXPECT_NEAR(qBlue(bottom), 20, 12);
}

struct OddImageCase {
    const char* name;
    std::function<QImage()> make;
    QRgb colour;  // the thumbnail's expected colour everywhere
};

void PrintTo(const OddImageCase& c, std::ostream* out) { *out << c.name; }

class ThumbnailOddImageTest : public testing::TestWithParam<OddImageCase> {};

TEST_P(ThumbnailOddImageTest, FillsTheFrameWithTheImage) {
    const auto& c = GetParam();
    test::TempDir dir;
    const auto source = dir.path() / "poster.png";
    WriteBytes(source, Encode(c.make(), "png"));
    const auto target = dir.path() / "thumb.jpg";

    ASSERT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kMade);
    const QImage thumbnail = ReadImage(target);
    ASSERT_EQ(thumbnail.size(), QSize(300, 450));
    for (const QPoint at : {QPoint(0, 0), QPoint(150, 225), QPoint(299, 449)}) {
        const QRgb p = thumbnail.pixel(at);
        EXPECT_NEAR(qRed(p), qRed(c.colour), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(qGreen(p), qGreen(c.colour), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(qBlue(p), qBlue(c.colour), 6) << at.x() << "," << at.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ThumbnailOddImageTest,
    testing::Values(OddImageCase{"OnePixel",
                                 [] {
                                     QImage image(1, 1, QImage::Format_RGB32);
                                     image.fill(qRgb(30, 90, 200));
                                     return image;
                                 },
                                 qRgb(30, 90, 200)},
                    OddImageCase{"SixteenBitsPerChannel",
                                 [] {
                                     QImage image(40, 60, QImage::Format_RGBA64);
                                     image.fill(QColor::fromRgba64(
                                         qRgba64(0x8000, 0x4000, 0xC000, 0xFFFF)));
                                     return image;
                                 },
                                 qRgb(128, 64, 192)},
                    OddImageCase{"Grey",
                                 [] {
                                     QImage image(90, 30, QImage::Format_Grayscale8);
                                     image.fill(qRgb(77, 77, 77));
                                     return image;
                                 },
                                 qRgb(77, 77, 77)},
                    OddImageCase{"Palette",
                                 [] {
                                     QImage image(33, 47, QImage::Format_Indexed8);
                                     image.setColorTable({qRgb(200, 150, 10)});
                                     image.fill(0);
                                     return image;
                                 },
                                 qRgb(200, 150, 10)}),
    test::CaseName());

// ---- bad inputs ---------------------------------------------------------------------------

QByteArray SmallJpeg() {
    QImage image(64, 96, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4, y * 2, 128));
    }
    return Encode(image, "jpeg");
}

// A JPEG whose frame header claims `width` x `height`.
QByteArray JpegClaiming(int width, int height) {
    QByteArray jpeg = SmallJpeg();
    const auto sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// The same with a progressive frame header: its decoder keeps the whole image's coefficients.
QByteArray ProgressiveJpegClaiming(int width, int height) {
    QByteArray jpeg = JpegClaiming(width, height);
    jpeg[jpeg.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = char(0xC2);
    return jpeg;
}

// A baseline greyscale JPEG of `width` x `height` mid-grey pixels, written without the image in
// memory: each 8 x 8 block is "no DC difference" and "end of block", one bit each under
// Huffman tables of one code.
QByteArray UniformGreyJpeg(int width, int height) {
    QByteArray jpeg;
    const auto put = [&](std::initializer_list<int> bytes) {
        for (const int byte : bytes) jpeg += char(byte);
    };
    put({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00});
    jpeg += QByteArray(64, char(1));
    put({0xFF, 0xC0, 0x00, 0x0B, 0x08, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 0x01,
         0x01, 0x11, 0x00});
    for (const int tableClass : {0x00, 0x10}) {  // DC table 0, AC table 0
        put({0xFF, 0xC4, 0x00, 0x14, tableClass, 0x01});
        jpeg += QByteArray(15, '\0');
        put({0x00});
    }
    put({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    const qint64 bits = qint64{(width + 7) / 8} * ((height + 7) / 8) * 2;
    jpeg += QByteArray(bits / 8, '\0');
    if (bits % 8 != 0) jpeg += char(0xFF >> (bits % 8));  // the last byte padded with ones
    put({0xFF, 0xD9});
    return jpeg;
}

// A BMP header for a `width` x `height` 24-bit image with no pixel data after it.
QByteArray BmpClaiming(int width, int height) {
    QByteArray bmp(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    bmp[26] = 1;
    bmp[28] = 24;
    return bmp;
}

struct BadInputCase {
    const char* name;
    // Makes the source inside the folder and returns its path.
    std::function<fs::path(const fs::path& folder)> make;
    ThumbnailResult expected;
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.name; }

class ThumbnailBadInputTest : public testing::TestWithParam<BadInputCase> {};

TEST_P(ThumbnailBadInputTest, FailsAndLeavesNoFile) {
    const auto& c = GetParam();
    test::TempDir dir;
    const auto source = c.make(dir.path() / "in");
    const auto target = dir.path() / "out" / "thumb.jpg";

    EXPECT_EQ(TryMakePosterThumbnail(source, target), c.expected);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_EQ(Leftovers(dir.path() / "out"), std::vector<std::string>{});
    EXPECT_FALSE(MakePosterThumbnail(source, target));
}

fs::path Put(const fs::path& folder, const std::string& name, const QByteArray& bytes) {
    WriteBytes(folder / name, bytes);
    return folder / name;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ThumbnailBadInputTest,
    testing::Values(
        BadInputCase{
            "TextNamedJpg",
            [](const fs::path& f) { return Put(f, "poster.jpg", "This is not a picture.\n"); },
            ThumbnailResult::kUnreadable},
        BadInputCase{"EmptyFile", [](const fs::path& f) { return Put(f, "poster.jpg", ""); },
                     ThumbnailResult::kUnreadable},
        BadInputCase{"JpegCutInHalf",
                     [](const fs::path& f) {
                         const QByteArray jpeg = SmallJpeg();
                         return Put(f, "poster.jpg", jpeg.left(jpeg.size() / 2));
                     },
                     ThumbnailResult::kUnreadable},
        BadInputCase{"JpegWithoutEndMarker",
                     [](const fs::path& f) {
                         const QByteArray jpeg = SmallJpeg();
                         return Put(f, "poster.jpg", jpeg.left(jpeg.size() - 2));
                     },
                     ThumbnailResult::kUnreadable},
        BadInputCase{"JpegStartMarkerThenGarbage",
                     [](const fs::path& f) {
                         return Put(f, "poster.jpg",
                                    QByteArray("\xFF\xD8", 2) + QByteArray(500, 'x'));
                     },
                     ThumbnailResult::kUnreadable},
        BadInputCase{"PngCutInHalf",
                     [](const fs::path& f) {
                         QImage image(200, 300, QImage::Format_RGB32);
                         for (int y = 0; y < 300; ++y)
                             for (int x = 0; x < 200; ++x) image.setPixel(x, y, qRgb(x, y, x ^ y));
                         const QByteArray png = Encode(image, "png");
                         return Put(f, "poster.png", png.left(png.size() / 2));
                     },
                     ThumbnailResult::kUnreadable},
        BadInputCase{"Svg",
                     [](const fs::path& f) {
                         return Put(f, "poster.jpg",
                                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                                    "height=\"30\"><text x=\"1\" y=\"9\">A</text></svg>");
                     },
                     ThumbnailResult::kUnreadable},
        BadInputCase{
            "JpegClaimingHugeSize",
            [](const fs::path& f) { return Put(f, "poster.jpg", JpegClaiming(60000, 60000)); },
            ThumbnailResult::kTooLarge},
        BadInputCase{"ProgressiveJpegClaimingHugeSize",
                     [](const fs::path& f) {
                         return Put(f, "poster.jpg", ProgressiveJpegClaiming(10000, 10000));
                     },
                     ThumbnailResult::kTooLarge},
        BadInputCase{
            "BmpClaimingHugeSize",
            [](const fs::path& f) { return Put(f, "poster.bmp", BmpClaiming(9000, 9000)); },
            ThumbnailResult::kTooLarge},
        BadInputCase{"MissingSource", [](const fs::path& f) { return f / "nothing.jpg"; },
                     ThumbnailResult::kNoSource},
        BadInputCase{"FolderAsSource",
                     [](const fs::path& f) {
                         fs::create_directories(f / "poster.jpg");
                         return f / "poster.jpg";
                     },
                     ThumbnailResult::kNoSource},
        BadInputCase{"FifoAsSource",  // must not block waiting for a writer
                     [](const fs::path& f) {
                         fs::create_directories(f);
                         ::mkfifo((f / "poster.jpg").c_str(), 0644);
                         return f / "poster.jpg";
                     },
                     ThumbnailResult::kNoSource}),
    test::CaseName());

TEST(ThumbnailTest, TargetFolderThatCannotBeMadeFails) {
    test::TempDir dir;
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());
    test::WriteFile(dir.path() / "file", "a file, not a folder");
    EXPECT_EQ(TryMakePosterThumbnail(source, dir.path() / "file" / "sub" / "thumb.jpg"),
              ThumbnailResult::kNoFolder);
}

TEST(ThumbnailTest, MakesMissingFoldersOfTheTarget) {
    test::TempDir dir;
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());
    const auto target = dir.path() / "Data" / "海报" / "deep" / "thumb.jpg";
    EXPECT_TRUE(MakePosterThumbnail(source, target));
    EXPECT_EQ(ReadImage(target).size(), QSize(300, 450));
}

// Posters far beyond what a screen shows make thumbnails too: a baseline JPEG is shrunk by 1/8
// while it is decoded, so its memory stays small.
TEST(ThumbnailTest, HugeBaselineJpegPostersAreShrunkWhileDecoded) {
    for (const QSize size : {QSize(20000, 30000), QSize(36000, 24000)}) {
        SCOPED_TRACE(size.width());
        test::TempDir dir;
        const auto source =
            Put(dir.path(), "poster.jpg", UniformGreyJpeg(size.width(), size.height()));
        const auto target = dir.path() / "thumb.jpg";
        ASSERT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kMade);
        const QImage thumbnail = ReadImage(target);
        ASSERT_EQ(thumbnail.size(), QSize(300, 450));
        EXPECT_NEAR(qGray(thumbnail.pixel(150, 225)), 128, 3);
    }
}

TEST(ThumbnailTest, RefusesANonsenseFrame) {
    test::TempDir dir;
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());
    for (const auto& [w, h] : {std::pair{0, 450}, {300, 0}, {-300, 450}, {300, 1'000'000}}) {
        EXPECT_EQ(TryMakePosterThumbnail(source, dir.path() / "t.jpg", w, h),
                  ThumbnailResult::kBadFrame);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "t.jpg"));
}

// ---- never replacing, and concurrent writers ------------------------------------------------

TEST(ThumbnailTest, NeverReplacesAnExistingTarget) {
    test::TempDir dir;
    const auto target = dir.path() / "thumb.jpg";
    test::WriteFile(target, "an older thumbnail");
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());

    EXPECT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kTargetExists);
    EXPECT_EQ(test::ReadFile(target), "an older thumbnail");
    EXPECT_EQ(Leftovers(dir.path(), {"thumb.jpg", "poster.jpg"}), std::vector<std::string>{});
}

TEST(ThumbnailTest, ADanglingLinkAtTheTargetIsNotReplacedEither) {
    test::TempDir dir;
    const auto target = dir.path() / "thumb.jpg";
    fs::create_symlink(dir.path() / "nowhere", target);
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());
    EXPECT_EQ(TryMakePosterThumbnail(source, target), ThumbnailResult::kTargetExists);
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
}

TEST(ThumbnailTest, ASecondRunKeepsTheFirstThumbnailEvenIfThePosterChanged) {
    test::TempDir dir;
    const auto source = dir.path() / "poster.png";
    const auto target = dir.path() / "thumb.jpg";
    QImage red(20, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    WriteBytes(source, Encode(red, "png"));
    ASSERT_TRUE(MakePosterThumbnail(source, target));
    const std::string first = test::ReadFile(target);

    QImage blue(20, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    WriteBytes(source, Encode(blue, "png"));
    EXPECT_FALSE(MakePosterThumbnail(source, target));
    EXPECT_EQ(test::ReadFile(target), first);
}

// Many threads race to make one thumbnail from differently coloured posters: exactly one
// wins, the file is a whole thumbnail of one poster, and no temporary file is left.
TEST(ThumbnailTest, ConcurrentWritersOfOneTargetLeaveOneWholeThumbnail) {
    test::TempDir dir;
    constexpr int kWriters = 6;
    std::vector<fs::path> sources;
    std::vector<QRgb> colours;
    for (int i = 0; i < kWriters; ++i) {
        colours.push_back(qRgb(40 * i, 255 - 40 * i, 100));
        QImage poster(1000, 1500, QImage::Format_RGB32);
        poster.fill(colours.back());
        sources.push_back(
            Put(dir.path() / "posters", std::to_string(i) + ".jpg", Encode(poster, "jpeg")));
    }
    for (int round = 0; round < 5; ++round) {
        const auto target = dir.path() / "out" / ("thumb" + std::to_string(round) + ".jpg");
        std::atomic<int> made{0};
        std::atomic<int> existed{0};
        std::atomic<bool> go{false};
        {
            std::vector<std::jthread> writers;
            for (int i = 0; i < kWriters; ++i) {
                writers.emplace_back([&, i] {
                    while (!go) std::this_thread::yield();
                    const auto result = TryMakePosterThumbnail(sources[i], target);
                    if (result == ThumbnailResult::kMade) ++made;
                    if (result == ThumbnailResult::kTargetExists) ++existed;
                });
            }
            go = true;
        }
        EXPECT_EQ(made, 1);
        EXPECT_EQ(existed, kWriters - 1);
        const QImage thumbnail = ReadImage(target);
        ASSERT_EQ(thumbnail.size(), QSize(300, 450));
        const QRgb mean = MeanColour(thumbnail);
        EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [&](QRgb c) {
            return std::abs(qRed(c) - qRed(mean)) + std::abs(qGreen(c) - qGreen(mean)) +
                       std::abs(qBlue(c) - qBlue(mean)) <
                   12;
        }));
    }
    EXPECT_EQ(Leftovers(dir.path() / "out").size(), 5u);
}

// Both import workers convert different posters at once.
TEST(ThumbnailTest, TwoThreadsMakeDifferentThumbnailsAtOnce) {
    test::TempDir dir;
    const auto source = Put(dir.path(), "poster.jpg",
                            Encode(BandedSource({1920, 1080}, {600, 0, 720, 1080}), "jpeg", 95));
    std::atomic<int> made{0};
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < 2; ++t) {
            workers.emplace_back([&, t] {
                for (int i = 0; i < 12; ++i) {
                    const auto target =
                        dir.path() / "out" / (std::to_string(t) + "-" + std::to_string(i) + ".jpg");
                    if (MakePosterThumbnail(source, target)) ++made;
                }
            });
        }
    }
    EXPECT_EQ(made, 24);
    ExpectBandsAtTheEdges(ReadImage(dir.path() / "out" / "1-11.jpg"));
}

TEST(ThumbnailTest, WorksWithoutAnApplicationObject) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("jpeg"));
    test::TempDir dir;
    const auto source = Put(dir.path(), "poster.jpg", SmallJpeg());
    EXPECT_TRUE(MakePosterThumbnail(source, dir.path() / "thumb.jpg"));
}

// ---- real-world files ---------------------------------------------------------------------

struct RealCase {
    const char* file;
    ThumbnailResult expected;
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

class ThumbnailRealFixtureTest : public testing::TestWithParam<RealCase> {};

TEST_P(ThumbnailRealFixtureTest, ConvertsOrRefuses) {
    const auto fixtures = test::RealFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    const auto& c = GetParam();
    test::TempDir dir;
    const auto target = dir.path() / "thumb.jpg";
    EXPECT_EQ(TryMakePosterThumbnail(fixtures / "image" / c.file, target), c.expected);
    if (c.expected == ThumbnailResult::kMade) {
        EXPECT_EQ(ReadImage(target).size(), QSize(300, 450));
    } else {
        EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(Leftovers(dir.path(), {"thumb.jpg"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailRealFixtureTest,
    testing::Values(RealCase{"tmm-dummy-poster.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-hopper.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-app13-multiple.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-hopper_16bit_qtables.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-hopper_orientation_6.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-orientation_rectangle.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-pil_sample_cmyk.jpg", ThumbnailResult::kMade},
                    RealCase{"pillow-pil123rgba.png", ThumbnailResult::kMade},
                    RealCase{"pillow-bw_gradient.png", ThumbnailResult::kMade},
                    RealCase{"pillow-test_direction_ttb.png", ThumbnailResult::kMade},
                    // ends without its end marker
                    RealCase{"pillow-truncated_jpeg.jpg", ThumbnailResult::kUnreadable},
                    // the main picture stops right after its scan header: all grey if decoded
                    RealCase{"pillow-ultrahdr.jpg", ThumbnailResult::kUnreadable}),
    [](const auto& param) {
        std::string name = param.param.file;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

TEST(ThumbnailRealTest, TheFrameShapedPosterIsScaledWhole) {
    const auto fixtures = test::RealFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    test::TempDir dir;
    const auto source = fixtures / "image" / "tmm-dummy-poster.jpg";
    ASSERT_TRUE(MakePosterThumbnail(source, dir.path() / "thumb.jpg"));
    const QImage poster = ReadImage(source);
    const QImage thumbnail = ReadImage(dir.path() / "thumb.jpg");
    const auto scaled = [](const QImage& image) {
        return image.scaled(300, 450, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const double toWhole = MeanAbsoluteDifference(thumbnail, scaled(poster));
    // Cutting as little as 24 of its 720 rows away shows plainly.
    const double toCut = MeanAbsoluteDifference(thumbnail, scaled(poster.copy(8, 12, 464, 696)));
    EXPECT_LT(toWhole, 5.0);
    EXPECT_GT(toCut, toWhole + 3.0) << toWhole;
}

TEST(ThumbnailRealTest, AnOrientationTaggedPhotoComesOutUpright) {
    const auto fixtures = test::RealFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    test::TempDir dir;
    // The same portrait, once stored upright and once stored turned with orientation 6.
    ASSERT_TRUE(
        MakePosterThumbnail(fixtures / "image" / "pillow-hopper.jpg", dir.path() / "a.jpg"));
    ASSERT_TRUE(MakePosterThumbnail(fixtures / "image" / "pillow-hopper_orientation_6.jpg",
                                    dir.path() / "b.jpg"));
    const QImage upright = ReadImage(dir.path() / "a.jpg");
    const QImage tagged = ReadImage(dir.path() / "b.jpg");
    EXPECT_LT(MeanAbsoluteDifference(upright, tagged), 12.0);

    // What ignoring the tag would give is plainly different, so the check above means something.
    QImageReader reader(
        QString::fromStdString((fixtures / "image" / "pillow-hopper_orientation_6.jpg").string()));
    reader.setAutoTransform(false);
    const QImage stored = reader.read();
    const QImage ignored = stored.copy(21, 0, 85, 128)
                               .scaled(300, 450, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(MeanAbsoluteDifference(upright, ignored), 25.0);
}

TEST(ThumbnailRealTest, CmykPosterKeepsItsColours) {
    const auto fixtures = test::RealFixtures();
    if (fixtures.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    test::TempDir dir;
    // Red letters on black: read with inverted ink it would come out light blue on white.
    ASSERT_TRUE(MakePosterThumbnail(fixtures / "image" / "pillow-pil_sample_cmyk.jpg",
                                    dir.path() / "thumb.jpg"));
    const QImage thumbnail = ReadImage(dir.path() / "thumb.jpg");
    const QRgb mean = MeanColour(thumbnail);
    EXPECT_LT(qGreen(mean), 40);
    EXPECT_GT(qRed(mean), qGreen(mean) + 20);
    EXPECT_LT(qGray(thumbnail.pixel(150, 400)), 30);  // the background below the letters
}

}  // namespace
}  // namespace cineshelf
