// What the library watcher's film events do to the wall through WallFilmEvents: films that
// leave, move or change on disk, in both groups.
#include "scan/shown_films.h"
#include "views/image_list_fixture.h"
#include "views/wall_film_events.h"

namespace cineshelf {
namespace {

// Starts every test with the same wall (a library group and a search group), both filled through
// ShownFilms so each change reaches the wall the way the watcher's would.
class ImageListWatchTest : public test::WallFixture {
  protected:
    void SetUp() override {
        WallFixture::SetUp();
        // The library, and a search that found "b" and "c".
        for (const char* path : {"/f/a.mkv", "/f/b.mkv", "/f/c.mkv"}) {
            // The library order is a, b, c, so b sits at index 1 and c at index 2.
            shown.Add(kLibraryGroup, {path, path, "", "暂无信息", ""}, FilmArrival::kListed);
        }
        // The search lists b at index 0 and c at index 1; a is only in the library.
        for (const char* path : {"/f/b.mkv", "/f/c.mkv"}) {
            shown.Add(kSearchGroup, {path, path, "", "暂无信息", ""}, FilmArrival::kListed);
        }
    }
    // Reads the paths of one group in wall order, so a test can compare a whole group with one
    // vector.
    std::vector<std::string> Paths(int group) {
        std::vector<std::string> paths;
        for (int index = 0; index < wall.Count(group); ++index) {
            paths.push_back(wall.ItemData(group, index)->path);
        }
        return paths;
    }

    // view must be declared before shown, because members are built in declaration order and shown
    // is constructed from view.
    WallFilmEvents view{wall, {}, {}};
    ShownFilms shown{view};
};

// A removed path leaves every group that lists it, and paths the wall does not list are ignored.
TEST_F(ImageListWatchTest, ARemovedFilmLeavesBothGroups) {
    shown.Remove("/f/b.mkv");
    EXPECT_EQ(Paths(kLibraryGroup), (std::vector<std::string>{"/f/a.mkv", "/f/c.mkv"}));
    EXPECT_EQ(Paths(kSearchGroup), (std::vector<std::string>{"/f/c.mkv"}));
    shown.Remove("/f/a.mkv");  // only in the library
    EXPECT_EQ(Paths(kLibraryGroup), (std::vector<std::string>{"/f/c.mkv"}));
    shown.Remove("/f/unknown.mkv");
    // A path the wall never listed changes nothing: c is still in both groups, so 1 + 1 = 2.
    EXPECT_EQ(wall.Count(kLibraryGroup) + wall.Count(kSearchGroup), 2);
}

TEST_F(ImageListWatchTest, AMovedFilmKeepsItsPlaceAndTitleAndTakesItsNewThumbnail) {
    const std::string thumbnail =
        test::WriteThumbnail(home.path() / "Data" / "海报" / "moved.jpg", Qt::blue);
    // The title is set before the move so the test can see that the move keeps it.
    shown.Change("/f/b.mkv", "我的标题", "2001-01-01");
    shown.Move("/f/b.mkv", "/g/b (2001).mkv", thumbnail);
    for (int group : {kLibraryGroup, kSearchGroup}) {
        SCOPED_TRACE(group);
        const int index = wall.FindItem(group, "/g/b (2001).mkv");
        // These are b's old places: index 1 in the library (a, b, c) and index 0 in the search (b,
        // c).
        ASSERT_EQ(index, group == kLibraryGroup ? 1 : 0);
        EXPECT_EQ(wall.ItemData(group, index)->title, "我的标题");
        EXPECT_EQ(wall.ItemData(group, index)->thumbnail, thumbnail);
        EXPECT_EQ(wall.FindItem(group, "/f/b.mkv"), -1);
    }
}

TEST_F(ImageListWatchTest, AWatchedFilmIsNeverListedTwice) {
    // A watched add of a path already listed must not replace it; the last check shows that a
    // keeps the title it got in SetUp.
    shown.Add(kLibraryGroup, {"/f/a.mkv", "again", "", "", ""}, FilmArrival::kWatched);
    shown.Add(kLibraryGroup, {"/f/d.mkv", "d", "", "", ""}, FilmArrival::kWatched);
    // Told directly, as a listing on the UI thread may have shown it after the watcher's add.
    view.FilmAdded(kLibraryGroup, {"/f/d.mkv", "d", "", "", ""}, FilmArrival::kWatched);
    // d appears once, at the end, though it arrived twice.
    EXPECT_EQ(Paths(kLibraryGroup),
              (std::vector<std::string>{"/f/a.mkv", "/f/b.mkv", "/f/c.mkv", "/f/d.mkv"}));
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 0)->title, "/f/a.mkv");
}

TEST_F(ImageListWatchTest, ARefreshedFilmTakesItsThumbnailInBothGroups) {
    const std::string thumbnail =
        test::WriteThumbnail(home.path() / "Data" / "海报" / "new.jpg", Qt::green);
    shown.Refresh("/f/c.mkv", thumbnail);
    // c is index 2 in the library and index 1 in the search.
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 2)->thumbnail, thumbnail);
    EXPECT_EQ(wall.ItemData(kSearchGroup, 1)->thumbnail, thumbnail);
    // Only c takes the new picture; b at library index 1 keeps the empty thumbnail it got in
    // SetUp.
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 1)->thumbnail, "");
}

}  // namespace
}  // namespace cineshelf
