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

// A listing and an import or the watcher may both show a film stored while the listing ran,
// in either order: it is shown once.
TEST(ShownFilmsTest, AFilmIsNeverAddedTwiceWhoeverAddsIt) {
    const FilmArrival arrivals[] = {FilmArrival::kListed, FilmArrival::kImported,
                                    FilmArrival::kWatched};
    for (const FilmArrival first : arrivals) {
        for (const FilmArrival second : arrivals) {
            test::RecordingView view;
            view.shown.Add(kLibraryGroup, Film("/f/a"), first);
            view.shown.Add(kLibraryGroup, Film("/f/b"), first);
            view.shown.Add(kLibraryGroup, Film("/f/a"), second);
            view.shown.Add(kSearchGroup, Film("/f/a"), second);  // the other group is its own
            EXPECT_EQ(view.shown.Count(kLibraryGroup), 2);
            EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("/f/a", "/f/b"));
            EXPECT_THAT(view.Titles(kSearchGroup), ElementsAre("/f/a"));
            // Once emptied (a new listing), the group takes it again.
            view.shown.Empty(kLibraryGroup);
            view.shown.Add(kLibraryGroup, Film("/f/a"), second);
            EXPECT_THAT(view.Titles(kLibraryGroup), ElementsAre("/f/a"));
        }
    }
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
