// The wall driven by the real import and listing over a real library store: what a scan and
// the listing modes leave on the wall.
#include <QSignalSpy>

#include "library/video_db.h"
#include "metadata/thumbnail.h"
#include "scan/library_listing.h"
#include "scan/library_scanner.h"
#include "support/recording_view.h"
#include "views/image_list_fixture.h"
#include "views/wall_film_events.h"

namespace cineshelf {
namespace {

using test::WaitUntil;

// Members are built in the order they are declared, and each takes the ones above it: view needs
// the fixture's wall (the base is built first), shownFilms needs view, scanner needs store and
// shownFilms, and listing needs all three. Moving a field above one it uses would hand a
// constructor an object that does not exist yet.
class ImageListListingTest : public test::WallFixture {
  protected:
    // The base SetUp must run first so the window and layout exist before anything can reach the
    // wall. The store is created before any scan. Alpha gets a 600 x 900 red poster beside it,
    // while Beta has none, so one film takes the placeholder path.
    void SetUp() override {
        WallFixture::SetUp();
        store.Create();
        films = home.path() / "films";
        test::WriteFile(films / "Alpha.mkv", "video");
        test::WriteThumbnail(films / "Alpha-poster.jpg", Qt::red, {600, 900});
        test::WriteFile(films / "Beta.mkv", "video");
        scanner.SetProbeAfterImport(false);
        shownFilms.Subscribe(controls);
    }

    // The library store the scanner writes to and the listing reads from.
    VideoDatabase store;
    std::filesystem::path films;
    // Each counts a call to WallFilmEvents' first callback.
    int cleared = 0;
    // Holds the first text of each notice WallFilmEvents reports.
    std::vector<std::string> notices;
    WallFilmEvents view{
        wall, [this] { ++cleared; },
        [this](const std::string& text, const std::string&) { notices.push_back(text); }};
    ShownFilms shownFilms{view};
    LibraryScanner scanner{store, shownFilms, {}, DefaultThumbnailMaker()};
    test::RecordingView controls;
    LibraryListing listing{store, scanner, shownFilms};
};

// The scan runs to completion inside ScanFolder, so both films are on group 0 as soon as it
// returns. The selection it makes is posted, however, and needs the event loop before filmSelected
// is seen.
TEST_F(ImageListListingTest, AScanPutsTheFilmsWithTheirThumbnailsOnTheWall) {
    Show();
    QSignalSpy shown(&wall, &ImageList::filmSelected);
    scanner.ScanFolder(films.string());
    ASSERT_EQ(wall.Count(0), 2);
    const int alpha = wall.FindItem(0, (films / "Alpha.mkv").string());
    const int beta = wall.FindItem(0, (films / "Beta.mkv").string());
    ASSERT_GE(alpha, 0);
    ASSERT_GE(beta, 0);
    // Alpha has no date from the scan, so its record carries the text asserted below.
    const WallItem* alphaRecord = wall.ItemData(0, alpha);
    EXPECT_EQ(alphaRecord->date, "暂无信息");
    ASSERT_TRUE(std::filesystem::exists(alphaRecord->thumbnail));
    EXPECT_TRUE(wall.ItemData(0, beta)->thumbnail.empty());  // no poster: the placeholder
    EXPECT_EQ(wall.BarText()->text().toStdString(), ImportingText(2, 2));

    // The scan selected its last film; the wall shows Alpha's thumbnail once in view.
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    const QString thumbnail = QString::fromStdString(alphaRecord->thumbnail);
    // The poster is read only once the item is in view and painted, so this waits on the cache
    // rather than on the scan.
    ASSERT_TRUE(
        WaitUntil([&] { return View().Cache().Lookup(thumbnail) == PosterCache::State::kReady; }));
    QPixmap picture;
    View().Cache().Lookup(thumbnail, &picture);
    // At a device pixel ratio of 1 the decoded picture is 180 x 270, the hover size, so (90, 135)
    // is its middle.
    EXPECT_GT(qRed(picture.toImage().pixel(90, 135)), 200);
}

// The scan runs before Show, so the listing below fills a wall that already has a window.
TEST_F(ImageListListingTest, TheListingShowsOneGroupAtATime) {
    scanner.ScanFolder(films.string());
    Show();
    QSignalSpy shown(&wall, &ImageList::filmSelected);
    // An empty text with title sorting lists the whole library into group 0. Group 0 is expanded
    // and group 1 collapsed, so only one group reaches the view at a time.
    listing.ListLibrary("", ListingMode::kSortTitle);
    EXPECT_EQ(wall.Count(0), 2);
    EXPECT_EQ(wall.ItemData(0, 0)->title, "Alpha");
    EXPECT_TRUE(wall.IsGroupExpanded(0));
    EXPECT_FALSE(wall.IsGroupExpanded(1));
    EXPECT_TRUE(wall.BarText()->text().startsWith("共2个结果,耗时"));
    ASSERT_TRUE(WaitUntil([&] { return shown.count() == 1; }));
    EXPECT_EQ(shown.at(0).at(0).toString().toStdString(), (films / "Alpha.mkv").string());

    // The search result goes to group 1, and group 0 keeps its two items. The model shows one row
    // because only the expanded search group is in it.
    listing.ListLibrary("Beta", ListingMode::kSearch);
    EXPECT_EQ(wall.Count(1), 1);
    EXPECT_EQ(wall.Count(0), 2);  // the library group is kept
    EXPECT_TRUE(WaitUntil([&] { return View().model()->rowCount() == 1; }));
    EXPECT_EQ(View().model()->index(0, 0).data().toString(), "Beta");

    // Going back empties group 1, and the model again shows group 0's two films.
    listing.ListLibrary("", ListingMode::kBack);
    EXPECT_EQ(wall.Count(1), 0);
    EXPECT_TRUE(WaitUntil([&] { return View().model()->rowCount() == 2; }));
    EXPECT_TRUE(wall.BarText()->text().startsWith("共2个结果"));
}

}  // namespace
}  // namespace cineshelf
