#include "scan/shown_films.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/recording_view.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;

WallItem Film(const std::string& path) { return {path, path, "", "暂无信息", ""}; }

TEST(ShownFilmsTest, CountsFollowEveryChangeInBothGroups) {
    test::RecordingView view;
    ShownFilms& shown = view.shown;
    for (const char* path : {"/f/a", "/f/b", "/f/c"}) {
        shown.Add(kLibraryGroup, Film(path), FilmArrival::kListed);
    }
    shown.Add(kSearchGroup, Film("/f/b"), FilmArrival::kListed);
    EXPECT_EQ(shown.Count(kLibraryGroup), 3);
    EXPECT_EQ(shown.Count(kSearchGroup), 1);

    shown.Move("/f/b", "/g/b", "");
    EXPECT_TRUE(shown.Holds(kLibraryGroup, "/g/b"));
    EXPECT_TRUE(shown.Holds(kSearchGroup, "/g/b"));
    EXPECT_FALSE(shown.Holds(kLibraryGroup, "/f/b"));

    shown.Remove("/g/b");  // leaves both groups
    EXPECT_EQ(shown.Count(kLibraryGroup), 2);
    EXPECT_EQ(shown.Count(kSearchGroup), 0);
    shown.Remove("/f/unknown");
    EXPECT_EQ(shown.Count(kLibraryGroup), 2);

    shown.Empty(kLibraryGroup);
    EXPECT_EQ(shown.Count(kLibraryGroup), 0);
    // The subscriber saw the same films.
    EXPECT_TRUE(view.Items(kLibraryGroup).empty());
}

TEST(ShownFilmsTest, AFilmTheWatcherStoredIsNeverAddedTwice) {
    test::RecordingView view;
    view.shown.Add(kLibraryGroup, Film("/f/a"), FilmArrival::kListed);
    view.shown.Add(kLibraryGroup, Film("/f/a"), FilmArrival::kWatched);
    view.shown.Add(kLibraryGroup, Film("/f/b"), FilmArrival::kWatched);
    view.shown.Add(kLibraryGroup, Film("/f/b"), FilmArrival::kWatched);
    EXPECT_EQ(view.shown.Count(kLibraryGroup), 2);
    EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("/f/a", "/f/b"));
}

TEST(ShownFilmsTest, EverySubscriberHearsEachEventUntilItLeaves) {
    test::RecordingView first;
    test::RecordingView second;
    ShownFilms shown;
    shown.Subscribe(first);
    shown.Subscribe(second);
    shown.SetStatus("one");
    shown.Unsubscribe(first);
    shown.SetStatus("two");
    EXPECT_THAT(first.BarTexts(), ElementsAre("one"));
    EXPECT_THAT(second.BarTexts(), ElementsAre("one", "two"));
}

// A subscriber that answers an event by changing the films again on the same thread (as a
// window's handler may) does not dead-lock.
class Relisting : public FilmEvents {
  public:
    explicit Relisting(ShownFilms& shown) : shown_(shown) {}
    void FilmRemoved(const std::string&) override {
        shown_.Add(kLibraryGroup, Film("/f/next"), FilmArrival::kListed);
    }

  private:
    ShownFilms& shown_;
};

TEST(ShownFilmsTest, ASubscriberMayChangeTheFilmsFromItsHandler) {
    ShownFilms shown;
    Relisting relisting(shown);
    shown.Subscribe(relisting);
    shown.Add(kLibraryGroup, Film("/f/a"), FilmArrival::kListed);
    shown.Remove("/f/a");
    EXPECT_TRUE(shown.Holds(kLibraryGroup, "/f/next"));
    EXPECT_EQ(shown.Count(kLibraryGroup), 1);
}

}  // namespace
}  // namespace cineshelf
