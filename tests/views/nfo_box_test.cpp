// The detail panel on real widgets, with real NFO, thumbnail and fan-art files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "style/pictures.h"
#include "support/case_names.h"
#include "views/fan_art_picture.h"
#include "views/nfo_box_fixture.h"

namespace cineshelf::test {
namespace {

using ::testing::ElementsAre;

// Comma-separated media info as ShowFilm receives it; the first two fields are the frame size and
// the third the size in bytes. 1610612736 is 1.5 × 1024³ and prints as 1.50GB, 23.976 rounds to
// 24FPS, and Matroska shows as MKV.
constexpr const char* kFullInfo = "1920,1080,1610612736,Matroska,23.976,16:9,AAC,5000KBS";

struct LinesCase {
    const char* name;
    std::optional<NfoText> nfo;
    std::string info;
    // Default file name; cases that test file-name parsing set their own.
    const char* video = "Movie.mkv";
    // Expected title and lines 751, 752, 753.
    const char* title;
    const char* dateLine;
    const char* techLine;
    const char* genreLine;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }

class DetailPanelLines : public PanelTest, public ::testing::WithParamInterface<LinesCase> {};

// A case without an NFO passes nullopt, so MakeVideo writes no sidecar and the panel falls back to
// the file name.
TEST_P(DetailPanelLines, ShowsTheFilmsLines) {
    const LinesCase& c = GetParam();
    Show(MakeVideo(c.video, c.nfo), c.info);
    EXPECT_EQ(Text(panel_id::kTitle), QString::fromUtf8(c.title));
    EXPECT_EQ(Text(panel_id::kDateLine), QString::fromUtf8(c.dateLine));
    EXPECT_EQ(Text(panel_id::kTechLine), QString::fromUtf8(c.techLine));
    EXPECT_EQ(Text(panel_id::kGenreLine), QString::fromUtf8(c.genreLine));
}

// Builds an NFO with a fixed title, no actors and a one-word plot, so only the date, runtime and
// genres vary.
NfoText Film(std::string premiered, std::string runtime,
             std::vector<std::string> genres = {"剧情", "科幻"}) {
    return {"星际穿越", std::move(premiered), std::move(runtime), std::move(genres), {}, "plot"};
}

// Worked sizes: 1073741824 is 1024³ and prints 1.00GB, 1536 is 1.5 × 1024 and prints 1.50KB, and
// 100352 / 1024 is 98, printed as 98.00KB. The tech line needs both width and height: a zero or
// missing height empties it even when the container and rate are known. 640,480 without a rate
// still gives AVI,640×480. Runtimes of 'null', '0' or empty drop the minutes from the brackets.
// Without an NFO the genre line stays empty instead of showing the no-genre text.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailPanelLines,
    ::testing::Values(
        LinesCase{"FullDateWithSize", Film("2014-11-12", "169"), kFullInfo, "Movie.mkv", "星际穿越",
                  "2014年11月12日  (169分钟 , 1.50GB)", "MKV,1920×1080,24FPS,5000 kb/s",
                  "剧情,科幻"},
        LinesCase{"DateWithOneDash", Film("2014-11", "169"), "", "Movie.mkv", "星际穿越",
                  "2014年11月  (169分钟)", "", "剧情,科幻"},
        LinesCase{"DateWithThreeDashes", Film("2014-11-12-01", "169"), "", "Movie.mkv", "星际穿越",
                  "2014-11-12-01  (169分钟)", "", "剧情,科幻"},
        LinesCase{"EmptyDate", Film("", "169"), "", "Movie.mkv", "星际穿越", "(169分钟)", "",
                  "剧情,科幻"},
        LinesCase{"EmptyRuntime", Film("2014-11-12", ""), "", "Movie.mkv", "星际穿越",
                  "2014年11月12日", "", "剧情,科幻"},
        LinesCase{"EmptyRuntimeWithSize", Film("2014-11-12", ""), "0,0,1073741824,,,,,",
                  "Movie.mkv", "星际穿越", "2014年11月12日  (1.00GB)", "", "剧情,科幻"},
        LinesCase{"NoGenre", Film("2014-11-12", "169", {}), "", "Movie.mkv", "星际穿越",
                  "2014年11月12日  (169分钟)", "", "暂无分类"},
        LinesCase{"SizeWithoutFrameSize", Film("2014", "90"), "0,0,1536,MPEG-4,25,,AAC,",
                  "Movie.mkv", "星际穿越", "2014年  (90分钟 , 1.50KB)", "", "剧情,科幻"},
        LinesCase{"WidthWithoutHeight", Film("2014", "90"), "1920,0,1536,MPEG-4,25,,AAC,",
                  "Movie.mkv", "星际穿越", "2014年  (90分钟 , 1.50KB)", "", "剧情,科幻"},
        LinesCase{"OtherContainerAndNoFrameRate", Film("2014", "90"), "640,480,,AVI,,4:3,,",
                  "Movie.mkv", "星际穿越", "2014年  (90分钟)", "AVI,640×480", "剧情,科幻"},
        // Unknown parts are left out with their separators.
        LinesCase{"NullRuntimeWithSize", Film("1984-09-05", "null"), "854,480,100352,MPEG-TS,,,,",
                  "Movie.mkv", "星际穿越", "1984年09月05日  (98.00KB)", "MPEG-TS,854×480",
                  "剧情,科幻"},
        LinesCase{"ZeroRuntimeNoDate", Film("", "0"), "", "Movie.mkv", "星际穿越", "", "",
                  "剧情,科幻"},
        LinesCase{"RuntimeWithUnit", Film("2014-11-12T00:00:00", "98 min"), "", "Movie.mkv",
                  "星际穿越", "2014年11月12日  (98分钟)", "", "剧情,科幻"},
        LinesCase{"DayFirstDateReadAsIso", Film("19-08-2009", "98"), "", "Movie.mkv", "星际穿越",
                  "2009年08月19日  (98分钟)", "", "剧情,科幻"},
        LinesCase{"OtherDateAsWritten", Film("August 2009", "98"), "", "Movie.mkv", "星际穿越",
                  "August 2009  (98分钟)", "", "剧情,科幻"},
        // Without an NFO the names give the title and the year.
        LinesCase{"NoNfo", std::nullopt, kFullInfo, "Some.Film.2019.mkv", "Some Film",
                  "2019年  (1.50GB)", "MKV,1920×1080,24FPS,5000 kb/s", ""},
        LinesCase{"NfoWithoutDateTakesTheYearOfTheName", Film("", "170"), "", "Heat.1995.mkv",
                  "星际穿越", "1995年  (170分钟)", "", "剧情,科幻"},
        LinesCase{"NoNfoNoInfo", std::nullopt, "", "霸王别姬.mp4", "霸王别姬", "", "", ""},
        // An NFO without a title keeps the file-name title rather than showing no name.
        LinesCase{"NfoWithoutTitle", NfoText{"", "2001-02-03", "88", {"动画"}, {}, ""}, "",
                  "Untitled Film.mkv", "Untitled Film", "2001年02月03日  (88分钟)", "", "动画"}),
    test::CaseName());

// A poster beside the video that gave no thumbnail (damaged, truncated, not an image) is said
// in words where the poster goes; a film without any poster shows nothing there.
TEST_F(PanelTest, APosterThatCouldNotBeReadIsSaid) {
    // Covers three states. An unreadable poster file with no thumbnail gives the message and no
    // poster path, and no poster file gives no message. With a thumbnail present, nothing is
    // reported even though the poster file beside it is no image.
    const auto broken = MakeVideo("Broken.mkv", std::nullopt);
    WriteFile(films / "Broken-poster.jpg", "not a picture");
    Show(broken);
    EXPECT_EQ(box.PosterNote(), "海报无法读取");
    EXPECT_TRUE(box.PosterPath().empty());

    Show(MakeVideo("Plain.mkv", std::nullopt));
    EXPECT_TRUE(box.PosterNote().empty()) << "no poster at all is no damaged poster";

    const auto good = MakeVideo("Good.mkv", std::nullopt, /*thumbnail=*/true);
    WriteFile(films / "Good-poster.jpg", "the thumbnail was made from it");
    Show(good);
    EXPECT_TRUE(box.PosterNote().empty());
    EXPECT_FALSE(box.PosterPath().empty());
}

TEST_F(PanelTest, ShowsTheActorsAsLabelsInNfoOrderSkippingEmptyNames) {
    Show(MakeVideo("Movie.mkv",
                   NfoText{"片名", "2020-01-01", "100", {}, {"张三", "", "李四", "王五"}, "简介"}));
    // The empty second name is dropped and the order of the others kept.
    EXPECT_THAT(LabelTexts(), ElementsAre("张三", "李四", "王五"));
    // Each label is a child of the actors element, 20 pixels high, takes no keyboard focus and
    // shows a pointing-hand cursor.
    for (QAbstractButton* label : box.ActorList().Labels()) {
        EXPECT_EQ(label->parentWidget(), Element(panel_id::kActors));
        EXPECT_EQ(label->sizeHint().height(), 20);
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(Plot(), "简介");
}

TEST_F(PanelTest, ClickingAnActorLabelAsksForThatActorsFilms) {
    window.show();
    Show(MakeVideo("Movie.mkv", NfoText{"片名", "2020", "1", {}, {"张三", "李四"}, ""}));
    // Processing events lays the labels out, so the click lands on a label with a real width; the
    // assertion guards against clicking a zero-sized widget.
    QCoreApplication::processEvents();
    QSignalSpy clicked(&box, &NfoBox::actorClicked);

    QAbstractButton* second = box.ActorList().Labels().at(1);
    ASSERT_GT(second->width(), 0);
    QTest::mouseClick(second, Qt::LeftButton);

    ASSERT_EQ(clicked.count(), 1);
    // QSignalSpy stores each emission's arguments; the first argument is the clicked actor's name.
    EXPECT_EQ(clicked.at(0).at(0).toString(), "李四");
}

TEST_F(PanelTest, AnActorSearchThatEmptiesThePanelFromTheClickIsSafe) {
    // The listing that runs on a click empties the panel, destroying the clicked label.
    window.show();
    Show(MakeVideo("Movie.mkv", NfoText{"片名", "2020", "1", {}, {"张三", "李四"}, ""}));
    QCoreApplication::processEvents();
    QStringList searched;
    // The handler empties the panel while the click on one of its labels is still being delivered.
    QObject::connect(&box, &NfoBox::actorClicked, [&](const QString& name) {
        searched << name;
        box.ShowFilm({}, {});
    });

    // The QPointer turns null once the label is destroyed, so the test can see the deletion
    // without touching freed memory.
    QPointer<QAbstractButton> first = box.ActorList().Labels().at(0);
    QTest::mouseClick(first, Qt::LeftButton);
    // Delivering DeferredDelete events completes any deleteLater made during the click before the
    // checks run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_THAT(searched, ElementsAre("张三"));
    EXPECT_TRUE(box.ActorList().Labels().isEmpty());
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(Element(panel_id::kActors)->findChildren<QAbstractButton*>().isEmpty());
}

TEST_F(PanelTest, EmptyFileNameLeavesEveryFieldEmptyAndTheFanArtHidden) {
    // Movie.nfo is written by MakeVideo and then overwritten; either way the panel starts full,
    // with a thumbnail and fan-art, so the clearing shows.
    const auto video = MakeVideo("Movie.mkv", Film("2014-11-12", "169"), true);
    WriteFile(films / "Movie.nfo",
              NfoXml(NfoText{"片名", "2014", "1", {"剧情"}, {"张三"}, "简介"}));
    WritePicture(films / "fanart.jpg", {1920, 1080}, Qt::blue);
    Show(video, kFullInfo);
    ASSERT_FALSE(Text(panel_id::kTitle).isEmpty());
    ASSERT_TRUE(box.FanArt().HasPicture());

    // An empty path and empty info must reset every text, the actor list, the poster path and the
    // fan-art.
    box.ShowFilm({}, {});

    for (int id :
         {panel_id::kTitle, panel_id::kDateLine, panel_id::kTechLine, panel_id::kGenreLine}) {
        EXPECT_EQ(Text(id), "") << id;
    }
    EXPECT_EQ(Plot(), "");
    EXPECT_TRUE(box.ActorList().Labels().isEmpty());
    EXPECT_EQ(box.PosterPath(), "");
    EXPECT_FALSE(box.FanArt().HasPicture());
    EXPECT_TRUE(Element(panel_id::kFanArt)->isHidden());
}

TEST_F(PanelTest, NothingOfThePreviousFilmSurvivesTheNextOne) {
    const auto first =
        MakeVideo("First.mkv",
                  NfoText{"第一部", "2014-11-12", "169", {"剧情"}, {"张三", "李四"}, "简介"}, true);
    WritePicture(films / "First-fanart.jpg", {1920, 1080}, Qt::blue);
    std::filesystem::create_directories(home.path() / "other");
    // The second video sits in another folder with no NFO, thumbnail or fan-art, so anything it
    // shows could only have come from the first film.
    const auto second = home.path() / "other" / "Second.mkv";
    WriteFile(second, "x");

    Show(first, kFullInfo);
    ASSERT_EQ(box.ActorList().Labels().size(), 2);
    Show(second, "");

    // With no NFO, the title falls back to the file stem.
    EXPECT_EQ(Text(panel_id::kTitle), "Second");
    EXPECT_EQ(Text(panel_id::kDateLine), "");
    EXPECT_EQ(Text(panel_id::kTechLine), "");
    EXPECT_EQ(Text(panel_id::kGenreLine), "");
    EXPECT_EQ(Plot(), "");
    EXPECT_TRUE(box.ActorList().Labels().isEmpty());
    EXPECT_EQ(box.PosterPath(), "");
    EXPECT_FALSE(box.FanArt().HasPicture());
    EXPECT_TRUE(Element(panel_id::kFanArt)->isHidden());
}

TEST_F(PanelTest, TheSameFilmShownAgainIsRebuiltNotDuplicated) {
    const auto video =
        MakeVideo("Movie.mkv", NfoText{"片名", "2020", "1", {}, {"张三", "李四"}, "简介"});
    Show(video);
    Show(video);
    // Showing the same path twice must replace the labels, not append to them, which would give
    // four.
    EXPECT_THAT(LabelTexts(), ElementsAre("张三", "李四"));
    EXPECT_EQ(Plot(), "简介");
}

TEST_F(PanelTest, PlotRowsAreFourteenPixelsWithTwoBetween) {
    Show(MakeVideo("Movie.mkv", NfoText{"片名", "2020", "1", {}, {}, "第一行\n第二行"}));
    auto* plot = FindElementAs<QTextEdit>(&window, panel_id::kPlot);
    EXPECT_FALSE(plot->isReadOnly());
    EXPECT_EQ(plot->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(plot->lineWrapMode(), QTextEdit::WidgetWidth);
    for (QTextBlock block = plot->document()->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
        // 16 is the 14-pixel row plus 2 pixels between rows, fixed for every block of the plot.
        // The plot stays editable but cannot scroll, and it wraps at the widget width.
        EXPECT_EQ(block.blockFormat().lineHeight(), 16);
    }
}

TEST_F(PanelTest, ReadsTheNfoFromTheCacheAfterTheFirstLookup) {
    // The first showing copies the sidecar NFO into the cache; later edits of the sidecar are
    // not seen while the cached copy is there.
    const auto video = MakeVideo("Movie.mkv", NfoText{"旧标题", "2020", "1", {}, {}, ""});
    Show(video);
    WriteFile(films / "Movie.nfo", NfoXml(NfoText{"新标题", "2020", "1", {}, {}, ""}));
    Show(video);
    // The second Show reads the cached copy, so the old title remains, and that copy must exist at
    // NfoCachePath.
    EXPECT_EQ(Text(panel_id::kTitle), "旧标题");
    EXPECT_TRUE(std::filesystem::exists(NfoCachePath(video)));
}

TEST_F(PanelTest, RealNfoFilesShowTheirTitleDateAndActors) {
    // RealFixtures is empty when the fixture files are absent, and the test then skips. Symlinks
    // reuse the fixture files under the names the panel looks for.
    const std::filesystem::path real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    const auto video = films / "Justice League.mkv";
    WriteFile(video, "x");
    std::filesystem::create_symlink(real / "nfo" / "jellyfin-Justice_League.nfo",
                                    films / "Justice League.nfo");
    Show(video);
    EXPECT_EQ(Text(panel_id::kTitle), "Justice League");
    EXPECT_EQ(Text(panel_id::kDateLine), "2017年11月15日  (120分钟)");
    EXPECT_EQ(box.ActorList().Labels().size(), 16);
    EXPECT_TRUE(LabelTexts().contains(QString::fromUtf8("Ciarán Hinds")));

    // Not XML at all: the file-name title, the file's size and nothing else.
    const auto links = films / "Radarr.mkv";
    WriteFile(links, "x");
    std::filesystem::create_symlink(real / "nfo" / "jellyfin-Radarr.nfo", films / "Radarr.nfo");
    Show(links, kFullInfo);
    EXPECT_EQ(Text(panel_id::kTitle), "Radarr");
    // With the NFO unusable, only the size from the info string is left for the date line, while
    // the tech line still comes from the info.
    EXPECT_EQ(Text(panel_id::kDateLine), "(1.50GB)");
    EXPECT_EQ(Text(panel_id::kTechLine), "MKV,1920×1080,24FPS,5000 kb/s");
}

TEST_F(PanelTest, TheTitlesLayoutMarginMovesItAndSurvivesRestyling) {
    // The view options move the title up to 60 pixels when the poster is switched off.
    window.show();
    auto* title = FindElementAs<TextShape>(&window, panel_id::kTitle);
    // The fixture starts with 6-pixel side margins and the with-poster top margin.
    EXPECT_EQ(title->contentsMargins(), QMargins(6, kTitleTopWithPoster, 6, 0));
    title->setContentsMargins(6, kTitleTopWithoutPoster, 0, 0);
    // Setting a style sheet makes Qt re-polish the widgets; the margins set by hand must still
    // hold afterwards.
    window.setStyleSheet(QStringLiteral("QToolTip { color: red; }"));
    QCoreApplication::processEvents();
    EXPECT_EQ(title->contentsMargins(), QMargins(6, kTitleTopWithoutPoster, 0, 0));
    EXPECT_EQ(title->contentsRect().top(), kTitleTopWithoutPoster);
}

TEST_F(PanelTest, ALongTitleWithoutBlanksWrapsInsideThePanel) {
    window.show();
    Show(MakeVideo(
        "Long.mkv",
        NfoText{"The.Very.Long.Film.Name.Without.Any.Blanks.In.It-GROUP", "", "", {}, {}, ""}));
    QCoreApplication::processEvents();
    auto* title = FindElementAs<TextShape>(&window, panel_id::kTitle);
    EXPECT_EQ(title->text(), "The.Very.Long.Film.Name.Without.Any.Blanks.In.It-GROUP");
    EXPECT_LE(title->width(), kDetailPanelWidth);
    // A width of 10000 fits the whole title on one row, so its height-for-width is the height of a
    // single row.
    const int oneRow = title->heightForWidth(10000);
    EXPECT_GT(title->height(), oneRow);  // more than one row
    // The laid-out height equals heightForWidth at the actual width, so no row is clipped.
    EXPECT_EQ(title->height(), title->heightForWidth(title->width()));
}

// ---- Fan-art ----

TEST_F(PanelTest, FanArtIsFittedIntoTheBoxAndTheElementIsAsHighAsThePicture) {
    WritePicture(films / "Movie-fanart.jpg", {1920, 1080}, QColor(30, 90, 200));
    window.show();
    Show(MakeVideo("Movie.mkv", std::nullopt));

    FanArtPicture& fanArt = box.FanArt();
    EXPECT_EQ(fanArt.FullRect(), QRect(0, 0, 1920, 1080));
    // 1920 × 1080 scaled to width 290 gives 290 × 1080 / 1920 = 163.125, kept as 163, and the
    // element's minimum and maximum heights are pinned to that.
    EXPECT_EQ(fanArt.FittedRect(), QRect(0, 0, 290, 163));
    QWidget* element = Element(panel_id::kFanArt);
    EXPECT_TRUE(element->isVisible());
    EXPECT_EQ(element->minimumHeight(), 163);
    EXPECT_EQ(element->maximumHeight(), 163);

    const QImage shot = element->grab().toImage();
    // Point 145, 80 lies near the centre of the 290 × 163 picture; the tolerance of 12 absorbs
    // JPEG loss around the colour 30, 90, 200.
    const QColor middle = shot.pixelColor(145, 80);
    EXPECT_NEAR(middle.blue(), 200, 12);
    EXPECT_NEAR(middle.red(), 30, 12);
}

TEST_F(PanelTest, FanArtThatIsNoPictureHidesTheElement) {
    WriteFile(films / "Movie-fanart.jpg", "this is not a JPEG");
    WritePicture(films / "fanart.jpg", {400, 300}, Qt::green);  // not taken: the first exists
    window.show();
    Show(MakeVideo("Movie.mkv", std::nullopt));
    // The candidate file exists but does not decode, so there is no picture and the element is
    // hidden.
    EXPECT_FALSE(box.FanArt().HasPicture());
    EXPECT_TRUE(Element(panel_id::kFanArt)->isHidden());
}

TEST_F(PanelTest, NoFanArtHidesTheElement) {
    window.show();
    Show(MakeVideo("Movie.mkv", std::nullopt));
    // With no candidate file at all, the element is hidden too.
    EXPECT_FALSE(box.FanArt().HasPicture());
    EXPECT_TRUE(Element(panel_id::kFanArt)->isHidden());
}

TEST_F(PanelTest, FanArtSwitchedOffStaysHiddenForLaterFilmsUntilSwitchedOn) {
    WritePicture(films / "fanart.jpg", {1000, 1500}, Qt::blue);
    window.show();
    QWidget* element = Element(panel_id::kFanArt);

    // Switching off before any film hides the element at once. Later films still load their
    // picture, 1000 × 1500 fitting as 130 × 195 at the same 2:3 ratio, but the element stays
    // hidden.
    box.FanArt().SetFanArtShown(false);
    EXPECT_TRUE(element->isHidden());
    Show(MakeVideo("Movie.mkv", std::nullopt));
    EXPECT_TRUE(box.FanArt().HasPicture());
    EXPECT_EQ(box.FanArt().FittedRect(), QRect(0, 0, 130, 195));
    EXPECT_TRUE(element->isHidden());
    Show(MakeVideo("Other.mkv", std::nullopt));
    EXPECT_TRUE(element->isHidden());

    // Switching back on shows the element, and the flag reads true.
    box.FanArt().SetFanArtShown(true);
    EXPECT_TRUE(element->isVisible());
    EXPECT_TRUE(box.FanArt().IsFanArtShown());
}

TEST_F(PanelTest, FanArtSwitchedOnWithoutAPictureShowsTheElementEmpty) {
    window.show();
    Show(MakeVideo("Movie.mkv", std::nullopt));
    QWidget* element = Element(panel_id::kFanArt);
    ASSERT_TRUE(element->isHidden());

    box.FanArt().SetFanArtShown(false);
    // Toggling off and then on shows the element even though no picture was found, leaving it
    // empty.
    box.FanArt().SetFanArtShown(true);

    EXPECT_TRUE(element->isVisible());
    EXPECT_FALSE(box.FanArt().HasPicture());
}

TEST_F(PanelTest, RealPicturesAsFanArt) {
    const std::filesystem::path real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures in this clone";
    window.show();
    std::filesystem::create_directories(films);
    // A 480 × 720 poster stands for the fan-art: 130 × 195.
    std::filesystem::create_symlink(real / "image" / "tmm-dummy-poster.jpg", films / "thumb.jpg");
    Show(MakeVideo("Movie.mkv", std::nullopt));
    EXPECT_EQ(box.FanArt().FullRect(), QRect(0, 0, 480, 720));
    EXPECT_EQ(box.FanArt().FittedRect(), QRect(0, 0, 130, 195));

    // A CMYK JPEG decodes like any other.
    std::filesystem::create_symlink(real / "image" / "pillow-pil_sample_cmyk.jpg",
                                    films / "Cmyk-fanart.jpg");
    Show(MakeVideo("Cmyk.mkv", std::nullopt));
    EXPECT_TRUE(box.FanArt().HasPicture());
    EXPECT_TRUE(Element(panel_id::kFanArt)->isVisible());
}

// ---- Poster painting and the show flags ----

class PosterPainting : public PanelTest {
  protected:
    // Skips when the resource archive has no mask. Otherwise it shows a full film with a red
    // thumbnail, so every test starts with the poster painted.
    void SetUp() override {
        if (LoadPicture(QStringLiteral("SysBtn\\mask.png")).isNull()) {
            GTEST_SKIP() << "the resource archive has no mask picture";
        }
        window.show();
        Show(MakeVideo("Movie.mkv", NfoText{"片名", "2020-01-02", "99", {"剧情"}, {"张三"}, "简介"},
                       true));
    }

    // The poster box's top middle, where the mask lets the poster through.
    QColor PosterPixel() {
        // Grabbing renders the poster box now; the pixel at 150, 40 is where the mask lets the
        // poster show through.
        return Element(panel_id::kPosterBox)->grab().toImage().pixelColor(150, 40);
    }
    bool PosterPainted() {
        const QColor pixel = PosterPixel();
        // Matches posterColor 220, 40, 40, with room for JPEG loss and blending with the mask.
        return pixel.red() > 150 && pixel.green() < 100;
    }
};

TEST_F(PosterPainting, PaintsThePosterThroughTheMask) {
    EXPECT_EQ(box.PosterPath(), ThumbnailCachePath(films / "Movie.mkv").string());
    EXPECT_TRUE(PosterPainted()) << PosterPixel().name().toStdString();
}

TEST_F(PosterPainting, PosterSwitchedOffIsNotPaintedButTheTextsAreFilled) {
    // Switching the poster off stops it being painted but still lets the texts be filled.
    box.SetPosterShown(false);
    EXPECT_FALSE(PosterPainted());
    EXPECT_EQ(Text(panel_id::kTitle), "片名");
    EXPECT_EQ(Text(panel_id::kDateLine), "2020年01月02日  (99分钟)");

    box.SetPosterShown(true);
    EXPECT_TRUE(PosterPainted());
}

TEST_F(PosterPainting, HiddenPanelIsHiddenAndPaintsNoPoster) {
    box.SetPanelShown(false);
    EXPECT_TRUE(Element(panel_id::kContainer)->isHidden());
    EXPECT_FALSE(box.IsPanelShown());
    EXPECT_FALSE(PosterPainted());
    // Showing a film while the panel is hidden still fills the texts.
    Show(films / "Movie.mkv");
    EXPECT_EQ(Text(panel_id::kTitle), "片名");

    box.SetPanelShown(true);
    EXPECT_TRUE(Element(panel_id::kContainer)->isVisible());
    EXPECT_TRUE(PosterPainted());
}

TEST_F(PosterPainting, APosterThatCannotBeLoadedPaintsNothing) {
    // The cached thumbnail is overwritten with bytes that are no image, so the red from SetUp must
    // not be painted.
    WriteFile(ThumbnailCachePath(films / "Movie.mkv"), "broken");
    Show(films / "Movie.mkv");
    EXPECT_FALSE(PosterPainted());
}

TEST_F(PosterPainting, TheThumbnailIsReadAtEachRepaint) {
    // A thumbnail rewritten in place (the metadata editor does so) shows at the next repaint.
    WritePicture(ThumbnailCachePath(films / "Movie.mkv"), {300, 450}, QColor(20, 200, 20));
    const QColor pixel = PosterPixel();
    EXPECT_GT(pixel.green(), 150);
    EXPECT_LT(pixel.red(), 100);
}

}  // namespace
}  // namespace cineshelf::test
