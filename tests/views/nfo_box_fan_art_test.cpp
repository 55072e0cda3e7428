// Which fan-art file a video gets, and the box it is fitted into.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/temp_home.h"
#include "views/fan_art.h"

namespace cineshelf::test {
namespace {

// One lookup: a video, the other entries made beside it, and the file FindFanArt should pick from
// among them.
struct LookupCase {
    const char* name;
    const char* video;
    std::vector<std::string> files;    // made in the video's folder
    std::vector<std::string> folders;  // likewise, as folders
    const char* expected;              // the file found, or "" for none
};

// Lets gtest show a case by its name in failure messages instead of dumping its fields.
void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class FanArtLookup : public ::testing::TestWithParam<LookupCase> {};

// Each case gets a fresh folder, so no case sees another case's files.
TEST_P(FanArtLookup, FindsTheFirstFanArtInOrder) {
    const LookupCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "films";
    std::filesystem::create_directories(folder);
    WriteFile(folder / c.video, "video");
    for (const auto& file : c.files) WriteFile(folder / file, "picture");
    for (const auto& sub : c.folders) std::filesystem::create_directories(folder / sub);

    const std::filesystem::path found = FindFanArt(folder / c.video);
    // An empty expected name means FindFanArt must return an empty path.
    if (std::string(c.expected).empty()) {
        EXPECT_TRUE(found.empty()) << found;
    } else {
        EXPECT_EQ(found, folder / c.expected);
    }
}

// Together the cases give this order: video stem plus -fanart, then video stem plus -thumb, then
// fanart, then thumb. The stem loses only its last extension, so Movie.2019.1080p.mkv wants
// Movie.2019.1080p-fanart.jpg. Letter case does not matter, but an exact-case name wins; otherwise
// the smallest name wins. FANART.jpg beats Fanart.jpg and fanart.JPG because upper-case letters
// sort first in byte order. Folders with fan-art names are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanArtLookup,
    ::testing::Values(
        LookupCase{"NamedFanArtBeatsFolderFanArt",
                   "Movie.mkv",
                   {"fanart.jpg", "Movie-fanart.jpg"},
                   {},
                   "Movie-fanart.jpg"},
        LookupCase{"NamedThumbBeatsFolderFanArt",
                   "Movie.mkv",
                   {"fanart.jpg", "Movie-thumb.jpg"},
                   {},
                   "Movie-thumb.jpg"},
        LookupCase{"NamedFanArtBeatsNamedThumb",
                   "Movie.mkv",
                   {"Movie-thumb.jpg", "Movie-fanart.jpg"},
                   {},
                   "Movie-fanart.jpg"},
        LookupCase{"FolderFanArtBeatsFolderThumb",
                   "Movie.mkv",
                   {"thumb.jpg", "fanart.jpg"},
                   {},
                   "fanart.jpg"},
        LookupCase{"OnlyThumb", "Movie.mkv", {"thumb.jpg"}, {}, "thumb.jpg"},
        LookupCase{"None", "Movie.mkv", {"Other-fanart.jpg", "poster.jpg", "Movie.jpg"}, {}, ""},
        LookupCase{"OnlyTheLastExtensionGoes",
                   "Movie.2019.1080p.mkv",
                   {"Movie-fanart.jpg", "Movie.2019.1080p-fanart.jpg"},
                   {},
                   "Movie.2019.1080p-fanart.jpg"},
        LookupCase{"AnyLetterCase",
                   "Movie.mkv",
                   {"MOVIE-FANART.JPG", "fanart.jpg"},
                   {},
                   "MOVIE-FANART.JPG"},
        LookupCase{"ExactNameBeforeOtherCases",
                   "Movie.mkv",
                   {"FANART.JPG", "fanart.jpg"},
                   {},
                   "fanart.jpg"},
        LookupCase{"SmallestNameAmongOtherCases",
                   "Movie.mkv",
                   {"Fanart.jpg", "FANART.jpg", "fanart.JPG"},
                   {},
                   "FANART.jpg"},
        LookupCase{"ChineseNameInOtherCase",
                   "星际穿越.mkv",
                   {"星际穿越-FanArt.Jpg"},
                   {},
                   "星际穿越-FanArt.Jpg"},
        LookupCase{"FoldersDoNotCount",
                   "Movie.mkv",
                   {"thumb.jpg"},
                   {"Movie-fanart.jpg", "FANART.JPG"},
                   "thumb.jpg"}),
    test::CaseName());

// A missing folder and an empty path both give an empty result.
TEST(FanArtLookup, VideoInAFolderThatIsGoneFindsNothing) {
    TempDir dir;
    EXPECT_TRUE(FindFanArt(dir.path() / "gone" / "Movie.mkv").empty());
    EXPECT_TRUE(FindFanArt({}).empty());
}

// The byte in these names is not valid UTF-8, yet the thumb file must still be found byte for
// byte.
TEST(FanArtLookup, NamesThatAreNotUtf8AreFoundByTheirExactName) {
    TempDir dir;
    const std::string video = "Film\xff.mkv";
    WriteFile(dir.path() / video, "video");
    WriteFile(dir.path() / "Film\xff-thumb.jpg", "picture");
    EXPECT_EQ(FindFanArt(dir.path() / video), dir.path() / "Film\xff-thumb.jpg");
}

struct FitCase {
    int width;
    int height;
    QRect fitted;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class FanArtFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(FanArtFit, KeepsTheShapeInsideTheBox) {
    const FitCase& c = GetParam();
    EXPECT_EQ(FitFanArt(QSize(c.width, c.height)), c.fitted);
}

// Each expected box fits inside 290 by 195 at the smaller of the two scales. 1920x1080 takes
// 290/1920, giving a height of 163.125, which becomes 163. 1000x1500 takes 195/1500, giving 130 by
// 195. 100x100 grows by 1.95 to 195 by 195. A zero side gives an empty rect.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanArtFit,
    ::testing::Values(FitCase{1920, 1080, {0, 0, 290, 163}},  // 163.125
                      FitCase{1000, 1500, {0, 0, 130, 195}}, FitCase{290, 195, {0, 0, 290, 195}},
                      FitCase{580, 327, {0, 0, 290, 164}},  // 163.5: up to the even 164
                      FitCase{580, 325, {0, 0, 290, 162}},  // 162.5: down to the even 162
                      FitCase{100, 100, {0, 0, 195, 195}},  // smaller pictures grow
                      FitCase{3000, 10, {0, 0, 290, 1}}, FitCase{0, 100, {}}));

// Halves go to the even neighbour (0.5 to 0, 1.5 to 2); other fractions round to the nearest whole
// number, so 129.9999 gives 130.
TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(163.125), 163);
    EXPECT_EQ(RoundHalfEven(163.5), 164);
    EXPECT_EQ(RoundHalfEven(162.5), 162);
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(129.9999), 130);
}

// Each of these must come back as a null QImage: no file, text that is not a picture, a folder,
// and a FIFO.
TEST(ReadImageFile, MissingBrokenAndSpecialFilesGiveNoPicture) {
    TempDir dir;
    EXPECT_TRUE(ReadImageFile(dir.path() / "missing.jpg").isNull());
    WriteFile(dir.path() / "broken.jpg", "not a picture");
    EXPECT_TRUE(ReadImageFile(dir.path() / "broken.jpg").isNull());
    EXPECT_TRUE(ReadImageFile(dir.path()).isNull());
    // A FIFO never blocks the reader.
    const auto fifo = dir.path() / "fifo.jpg";
    // 0600 lets only the owner read and write; ASSERT stops the test if the FIFO cannot be made,
    // since the last check would mean nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ReadImageFile(fifo).isNull());
}

// The mean difference of two pictures of the same size, per channel (0 to 255).
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    // Dividing by three channels times the pixel count keeps the result between 0 and 255; b is
    // read at a's coordinates, so b must be at least as large as a.
    return sum / (3.0 * a.width() * a.height());
}

class FittedRead : public ::testing::TestWithParam<const char*> {};

TEST_P(FittedRead, DecodesStraightToTheFittedUprightPicture) {
    // Tests that need real pictures are skipped when RealFixtures gives an empty path.
    const std::filesystem::path real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    const std::filesystem::path file = real / "image" / GetParam();
    const QImage whole = ReadImageFile(file);
    ASSERT_FALSE(whole.isNull());

    // ReadFittedImage fills fullSize with the picture's full size while it decodes the fitted one.
    QSize fullSize;
    const QImage fitted = ReadFittedImage(file, fullSize);
    ASSERT_FALSE(fitted.isNull());
    EXPECT_EQ(fullSize, whole.size());  // upright, as the EXIF orientation says
    // The fitted picture must have exactly the size FitFanArt gives for the whole one.
    EXPECT_EQ(fitted.size(), FitFanArt(whole.size()).size());
    const QImage expected =
        whole.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling the whole picture is the reference; decoding straight to the small size may differ a
    // little, so a mean of up to 12 out of 255 per channel passes.
    EXPECT_LT(MeanDifference(fitted.convertToFormat(QImage::Format_RGB32),
                             expected.convertToFormat(QImage::Format_RGB32)),
              12.0);

    QSize doubled;
    // The third argument scales the fitted size, so 2.0 must give twice FitFanArt's box.
    EXPECT_EQ(ReadFittedImage(file, doubled, 2.0).size(), FitFanArt(whole.size()).size() * 2);
}

INSTANTIATE_TEST_SUITE_P(RealPictures, FittedRead,
                         ::testing::Values("pillow-orientation_rectangle.jpg",
                                           "pillow-hopper_orientation_6.jpg",
                                           "pillow-pil_sample_cmyk.jpg", "pillow-hopper.jpg",
                                           "pillow-test_direction_ttb.png",
                                           "tmm-dummy-poster.jpg"));

TEST(FittedRead, MissingAndBrokenFilesGiveNothing) {
    TempDir dir;
    // fullSize starts out valid so the checks can see that a failed read resets it.
    QSize fullSize(1, 1);
    EXPECT_TRUE(ReadFittedImage(dir.path() / "missing.jpg", fullSize).isNull());
    EXPECT_FALSE(fullSize.isValid());
    // Unlike the plain-text broken file, this one begins with raw bytes before the text; it must
    // still give no picture and no size.
    WriteFile(dir.path() / "broken.jpg", "\xff\xd8\xff\xe0 not really");
    EXPECT_TRUE(ReadFittedImage(dir.path() / "broken.jpg", fullSize).isNull());
    EXPECT_FALSE(fullSize.isValid());
}

}  // namespace
}  // namespace cineshelf::test
