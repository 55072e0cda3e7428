// What the library watcher does to the wall through ImageListLibraryView: films that leave,
// move or change on disk, in both groups.
#include "views/image_list_fixture.h"
#include "views/image_list_library_view.h"

namespace cineshelf {
namespace {

class ImageListWatchTest : public test::WallFixture {
  protected:
    void SetUp() override {
        WallFixture::SetUp();
        // The library, and a search that found "b" and "c".
        for (const char* path : {"/f/a.mkv", "/f/b.mkv", "/f/c.mkv"}) {
            view.AppendItem(kLibraryGroup, {path, path, "", "暂无信息", ""});
        }
        for (const char* path : {"/f/b.mkv", "/f/c.mkv"}) {
            view.AppendItem(kSearchGroup, {path, path, "", "暂无信息", ""});
        }
    }
    std::vector<std::string> Paths(int group) {
        std::vector<std::string> paths;
        for (int index = 0; index < wall.Count(group); ++index) {
            paths.push_back(wall.ItemData(group, index)->path);
        }
        return paths;
    }

    ImageListLibraryView view{wall, {}, {}};
};

TEST_F(ImageListWatchTest, ARemovedFilmLeavesBothGroups) {
    view.RemoveItemsOf("/f/b.mkv");
    EXPECT_EQ(Paths(kLibraryGroup), (std::vector<std::string>{"/f/a.mkv", "/f/c.mkv"}));
    EXPECT_EQ(Paths(kSearchGroup), (std::vector<std::string>{"/f/c.mkv"}));
    view.RemoveItemsOf("/f/a.mkv");  // only in the library
    EXPECT_EQ(Paths(kLibraryGroup), (std::vector<std::string>{"/f/c.mkv"}));
    view.RemoveItemsOf("/f/unknown.mkv");
    EXPECT_EQ(wall.Count(kLibraryGroup) + wall.Count(kSearchGroup), 2);
}

TEST_F(ImageListWatchTest, AMovedFilmKeepsItsPlaceAndTitleAndTakesItsNewThumbnail) {
    const std::string thumbnail =
        test::WriteThumbnail(home.path() / "Data" / "海报" / "moved.jpg", Qt::blue);
    view.UpdateItemTexts("/f/b.mkv", "我的标题", "2001-01-01");
    view.MoveItemsOf("/f/b.mkv", "/g/b (2001).mkv", thumbnail);
    for (int group : {kLibraryGroup, kSearchGroup}) {
        SCOPED_TRACE(group);
        const int index = wall.FindItem(group, "/g/b (2001).mkv");
        ASSERT_EQ(index, group == kLibraryGroup ? 1 : 0);
        EXPECT_EQ(wall.ItemData(group, index)->title, "我的标题");
        EXPECT_EQ(wall.ItemData(group, index)->thumbnail, thumbnail);
        EXPECT_EQ(wall.FindItem(group, "/f/b.mkv"), -1);
    }
}

TEST_F(ImageListWatchTest, AppendItemOnceNeverListsAFilmTwice) {
    view.AppendItemOnce(kLibraryGroup, {"/f/a.mkv", "again", "", "", ""});
    view.AppendItemOnce(kLibraryGroup, {"/f/d.mkv", "d", "", "", ""});
    EXPECT_EQ(Paths(kLibraryGroup),
              (std::vector<std::string>{"/f/a.mkv", "/f/b.mkv", "/f/c.mkv", "/f/d.mkv"}));
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 0)->title, "/f/a.mkv");
}

TEST_F(ImageListWatchTest, ARefreshedFilmTakesItsThumbnailInBothGroups) {
    const std::string thumbnail =
        test::WriteThumbnail(home.path() / "Data" / "海报" / "new.jpg", Qt::green);
    view.RefreshItemsOf("/f/c.mkv", thumbnail);
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 2)->thumbnail, thumbnail);
    EXPECT_EQ(wall.ItemData(kSearchGroup, 1)->thumbnail, thumbnail);
    EXPECT_EQ(wall.ItemData(kLibraryGroup, 1)->thumbnail, "");
}

}  // namespace
}  // namespace cineshelf
