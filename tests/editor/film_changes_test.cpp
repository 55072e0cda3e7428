// The plan of a save: what changes, field by field, and what is checked by default.
#include "online/film_changes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/case_names.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;

// One field's case: set fills the film as it is now and the service's page, and kind and checked
// are what the plan must give for that field.
struct PlanCase {
    const char* name;
    FilmField field;
    std::function<void(CurrentFilm&, FilmDetails&)> set;
    ChangeKind kind;
    bool checked;  // by default
};

// Lets gtest print a failing parameter by its name.
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class PlanCases : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanCases, KindAndDefaultCheck) {
    CurrentFilm now;
    FilmDetails page;
    GetParam().set(now, page);
    // The poster offer kUnavailable keeps the poster row from affecting the field under test.
    const auto changes = PlanFilmChanges(now, page, PosterOffer::kUnavailable);
    // The plan has one entry per field in kFilmFields, in enum order, so a field's value indexes
    // its change.
    ASSERT_EQ(changes.size(), kFilmFields.size());
    const auto& change = changes[static_cast<std::size_t>(GetParam().field)];
    EXPECT_EQ(change.field, GetParam().field);
    EXPECT_EQ(change.kind, GetParam().kind);
    // A field counts as checked only when its change is choosable and checked by default, and
    // DefaultChoice must hold exactly those fields.
    EXPECT_EQ(change.Choosable() && change.checkedByDefault, GetParam().checked);
    EXPECT_EQ(DefaultChoice(changes).contains(GetParam().field), GetParam().checked);
    // The saves without the editor take every change but never an empty one.
    EXPECT_EQ(AutomaticChoice(changes).contains(GetParam().field), change.Choosable());
}

// Added or lengthened values are checked; shorter ones, counted in characters (热 to Heat is 1 to
// 4, Heat to 盗火线 is 4 to 3), fewer ones or less precise ones are offered unchecked; blank, zero or
// null values keep what is there.
INSTANTIATE_TEST_SUITE_P(
    Fields, PlanCases,
    testing::Values(PlanCase{"TitleAdded", FilmField::kTitle,
                             [](CurrentFilm&, FilmDetails& p) { p.title = "Heat"; },
                             ChangeKind::kAdded, true},
                    PlanCase{"TitleLonger", FilmField::kTitle,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.title = "热";
                                 p.title = "Heat";
                             },
                             ChangeKind::kReplaced, true},
                    PlanCase{"TitleShorterInCharactersNotBytes", FilmField::kTitle,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.title = "Heat";
                                 p.title = "盗火线";  // 9 bytes, 3 characters
                             },
                             ChangeKind::kReplaced, false},
                    PlanCase{"TitleSame", FilmField::kTitle,
                             [](CurrentFilm& n, FilmDetails& p) { n.nfo.title = p.title = "Heat"; },
                             ChangeKind::kSame, false},
                    PlanCase{"PlotEmptyKeeps", FilmField::kPlot,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.plot = "Long";
                                 // Whitespace-only text counts as empty, so the plot is kept.
                                 p.plot = " \r\n";
                             },
                             ChangeKind::kKept, false},
                    PlanCase{"DateLessPrecise", FilmField::kDate,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.premiered = "1995-12-15";
                                 // A bare year is less precise than a full date, so it is offered
                                 // but unchecked.
                                 p.releaseDate = "1995";
                             },
                             ChangeKind::kReplaced, false},
                    PlanCase{"RuntimeSmallerIsNoShorterText", FilmField::kRuntime,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 // 170 to 95 would be shorter text, yet the runtime is replaced
                                 // and checked, so text length does not decide this field.
                                 n.nfo.runtimeMinutes = "170";
                                 p.runtimeMinutes = "95";
                             },
                             ChangeKind::kReplaced, true},
                    PlanCase{"RuntimeZeroIsNone", FilmField::kRuntime,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.runtimeMinutes = "170";
                                 // Zero minutes is treated as no runtime, so 170 is kept.
                                 p.runtimeMinutes = "0";
                             },
                             ChangeKind::kKept, false},
                    PlanCase{"FewerGenres", FilmField::kGenres,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 // One genre against two is fewer, so the change is unchecked.
                                 n.nfo.genres = "Action,Crime";
                                 p.genres = "Drama";
                             },
                             ChangeKind::kReplaced, false},
                    PlanCase{"NoCastKeepsTheActors", FilmField::kActors,
                             [](CurrentFilm& n, FilmDetails&) {
                                 // An empty cast keeps both actors.
                                 n.nfo.actors = {"A", "B"};
                             },
                             ChangeKind::kKept, false},
                    PlanCase{"MoreActors", FilmField::kActors,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.nfo.actors = {"A"};
                                 p.cast = {{"A", ""}, {"B", ""}};
                             },
                             ChangeKind::kReplaced, true},
                    PlanCase{"StudioAdded", FilmField::kStudio,
                             [](CurrentFilm&, FilmDetails& p) { p.studio = "Warner Bros."; },
                             ChangeKind::kAdded, true},
                    PlanCase{"OriginalTitleNull", FilmField::kOriginalTitle,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.database.originalTitle = "Heat";
                                 // The text null from the service counts as no value, so Heat is
                                 // kept.
                                 p.originalTitle = "null";
                             },
                             ChangeKind::kKept, false},
                    PlanCase{"UnratedIsNoRating", FilmField::kRating,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.database.rating = "6.5";
                                 // A vote average of 0 counts as unrated, so 6.5 is kept.
                                 p.voteAverage = "0";
                             },
                             ChangeKind::kKept, false},
                    PlanCase{"RatingReplaced", FilmField::kRating,
                             [](CurrentFilm& n, FilmDetails& p) {
                                 n.database.rating = "6.5";
                                 p.voteAverage = "7.94";
                             },
                             ChangeKind::kReplaced, true}),
    test::CaseName());

// One poster case: the paths of the poster beside the video and of the thumbnail, what the service
// offers, and the expected kind and check.
struct PosterCase {
    const char* name;
    std::string beside, thumbnail;
    PosterOffer offer;
    ChangeKind kind;
    bool checked;  // by default, and by the automatic choice
};

void PrintTo(const PosterCase& c, std::ostream* out) { *out << c.name; }

class PosterPlanCases : public testing::TestWithParam<PosterCase> {};

TEST_P(PosterPlanCases, TheUsersPosterIsNeverTakenByDefault) {
    CurrentFilm now;
    now.posterBeside = GetParam().beside;
    now.thumbnail = GetParam().thumbnail;
    // Empty details with the case's poster offer and a path; the poster is the last change in the
    // plan.
    const auto changes = PlanFilmChanges(now, {}, GetParam().offer, "/tmp/temp.jpg");
    const auto& poster = changes.back();
    EXPECT_EQ(poster.field, FilmField::kPoster);
    EXPECT_EQ(poster.kind, GetParam().kind);
    EXPECT_EQ(DefaultChoice(changes).contains(FilmField::kPoster), GetParam().checked);
    // Default and automatic choice agree on the poster: a downloaded one fills an empty slot or
    // replaces a downloaded thumbnail, but never the user's own file unless chosen.
    EXPECT_EQ(AutomaticChoice(changes).contains(FilmField::kPoster), GetParam().checked);
    // posterBeside on the change records whether the user has a poster file beside the video.
    EXPECT_EQ(poster.posterBeside, !GetParam().beside.empty());
}

// kNone and kUnavailable both keep what is there, whether or not a poster exists.
INSTANTIATE_TEST_SUITE_P(
    Posters, PosterPlanCases,
    testing::Values(PosterCase{"NoneYet", "", "", PosterOffer::kDownloaded, ChangeKind::kAdded,
                               true},
                    PosterCase{"DownloadedOverDownloaded", "", "/h/Data/海报/x.jpg",
                               PosterOffer::kDownloaded, ChangeKind::kReplaced, true},
                    PosterCase{"DownloadedOverTheUsers", "/films/poster.jpg", "/h/Data/海报/x.jpg",
                               PosterOffer::kDownloaded, ChangeKind::kReplaced, false},
                    PosterCase{"ServiceHasNone", "", "/h/Data/海报/x.jpg", PosterOffer::kNone,
                               ChangeKind::kKept, false},
                    PosterCase{"DownloadFailed", "/films/poster.jpg", "", PosterOffer::kUnavailable,
                               ChangeKind::kKept, false}),
    test::CaseName());

// ChosenPage empties fields outside the set, keeps filmId, and drops cast entries with no name, so
// of two entries only A remains.
TEST(ChosenPageTest, FieldsNotChosenAreEmptiedAndTheIdStays) {
    FilmDetails page;
    page.filmId = "949";
    page.title = "Heat";
    page.plot = "Plot";
    page.voteAverage = "7.9";
    page.cast = {{"A", "a"}, {"", "nameless"}};
    const FilmDetails chosen = ChosenPage(page, {FilmField::kTitle, FilmField::kActors});
    EXPECT_EQ(chosen.filmId, "949");
    EXPECT_EQ(chosen.title, "Heat");
    EXPECT_EQ(chosen.plot, "");
    EXPECT_EQ(chosen.voteAverage, "");
    ASSERT_EQ(chosen.cast.size(), 1u);
    EXPECT_EQ(chosen.cast[0].name, "A");
}

}  // namespace
}  // namespace cineshelf
