// The save shared by the metadata editor and `cineshelf-cli tmdb fetch`: NFO, thumbnail, row.
#include "online/film_save.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor_test_support.h"
#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "metadata/thumbnail.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

ThumbnailResult RealMaker(const std::filesystem::path& source,
                          const std::filesystem::path& target) {
    return TryMakePosterThumbnail(source, target);
}

PageData SmallPage() {
    PageData page;
    page.DwTitle = "Heat";
    page.DwGrade = "4.0";
    page.DwRunTime = "1995-12-15";
    page.DwTime = "170";
    page.DwPlot = "  Cops & robbers.\n";
    page.DwGenre = "Action,Crime";
    page.DwStudio = "Warner Bros. <Pictures>";
    page.DwCast = {{"Al Pacino", "Lt. Vincent Hanna"},
                   {"Robert De Niro", ""},
                   {"Val Kilmer", "Chris <Shiherlis> & co\r\nline"}};
    return page;
}

TEST(FilmNfoTest, DocumentHasTheEditorLayoutWithRolesAfterNames) {
    // The date and the minutes change places: the page's DwRunTime is the release date.
    EXPECT_EQ(FormatFilmNfo(SmallPage()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<movie>\r\n"
              "\t<title>Heat</title>\r\n"
              "\t<Runtime>170</Runtime>\r\n"
              "\t<plot>  Cops &amp; robbers.\r\n</plot>\r\n"
              "\t<Studio>Warner Bros. &lt;Pictures&gt;</Studio>\r\n"
              "\t<premiered>1995-12-15</premiered>\r\n"
              "\t<genre>Action,Crime</genre>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Al Pacino</name>\r\n"
              "\t\t<role>Lt. Vincent Hanna</role>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Robert De Niro</name>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Val Kilmer</name>\r\n"
              "\t\t<role>Chris &lt;Shiherlis&gt; &amp; co&#13;\r\nline</role>\r\n"
              "\t</actor>\r\n"
              "</movie>\r\n");
}

TEST(FilmNfoTest, WithoutCreditsTheDocumentIsTheReadersLayoutWithNoActors) {
    PageData page = SmallPage();
    page.DwCast.clear();
    page.DwStudio.clear();
    EXPECT_EQ(FormatFilmNfo(page), FormatNfo(NfoFromPage(page)));
    EXPECT_EQ(FormatFilmNfo(page).find("actor"), std::string::npos);
    EXPECT_NE(FormatFilmNfo(page).find("\t<Studio/>\r\n"), std::string::npos);
}

TEST(FilmNfoTest, WrittenDocumentReadsBackAndReplacesTheOldOne) {
    test::TempHome home;
    const auto nfo = home.path() / "films" / "Heat.Nfo";
    test::WriteFile(nfo,
                    "<movie><title>Old</title><studio>Old Studio</studio>"
                    "<actor><name>Somebody</name></actor></movie>");
    ASSERT_TRUE(WriteFilmNfo(SmallPage(), nfo));

    NfoData read;
    ASSERT_TRUE(ReadNfo(nfo, read));
    EXPECT_EQ(read.dwTitle, "Heat");
    EXPECT_EQ(read.DwTime, "1995-12-15");
    EXPECT_EQ(read.DwRuntime, "170");
    EXPECT_EQ(read.dwStudio, "Warner Bros. <Pictures>");
    EXPECT_EQ(read.dwGenre, "Action,Crime");
    EXPECT_THAT(read.dwActorList, ElementsAre("Al Pacino", "Robert De Niro", "Val Kilmer"));
    EXPECT_THAT(test::FileNames(nfo.parent_path()), ElementsAre("Heat.Nfo"));
    EXPECT_TRUE(std::filesystem::is_directory(NfoCacheFolder()));
}

TEST(FilmNfoTest, ANfoThatCannotBeReplacedIsKept) {
    test::TempHome home;
    // A folder in the NFO's place cannot be renamed over, even by root.
    const auto nfo = home.path() / "films" / "Heat.Nfo";
    test::WriteFile(nfo / "inside", "keep");
    EXPECT_FALSE(WriteFilmNfo(SmallPage(), nfo));
    EXPECT_EQ(test::ReadFile(nfo / "inside"), "keep");
    EXPECT_THAT(test::FileNames(nfo.parent_path()), ElementsAre("Heat.Nfo"));

    // Nor is anything written where the folder is missing.
    EXPECT_FALSE(WriteFilmNfo(SmallPage(), home.path() / "gone" / "Heat.Nfo"));
}

TEST(FilmColumnUpdatesTest, TitleFirstThenTheReleaseDate) {
    const auto updates = FilmColumnUpdates("/films/Heat.mkv", SmallPage());
    EXPECT_EQ(updates[0].dwFileName, "/films/Heat.mkv");
    EXPECT_EQ(updates[0].dwName, "name");
    EXPECT_EQ(updates[0].dwTxet, "Heat");
    EXPECT_EQ(updates[1].dwFileName, "/films/Heat.mkv");
    EXPECT_EQ(updates[1].dwName, "runtime");
    EXPECT_EQ(updates[1].dwTxet, "1995-12-15");
}

// A program folder with a film whose thumbnail is an old red poster.
class PreparedPosterTest : public testing::Test {
  protected:
    void SetUp() override {
        LoadSettings();
        test::WriteFile(video, "");
        test::WriteFile(thumbnail, test::PosterJpeg(Qt::red, {300, 450}));
        test::WriteFile(download, test::PosterJpeg(Qt::blue));
    }

    test::TempHome home;
    std::filesystem::path video = home.path() / "films" / "Heat.mkv";
    std::filesystem::path thumbnail = ThumbnailCachePath(video);
    std::filesystem::path download = TempFolder() / "temp.jpg";
};

TEST_F(PreparedPosterTest, ANewThumbnailWaitsBesideTheOldOneUntilApplied) {
    auto prepared = PreparedPoster::Make(download, video, RealMaker);
    ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
    EXPECT_EQ(prepared.target(), thumbnail);
    EXPECT_EQ(prepared.temporary().parent_path(), thumbnail.parent_path());
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red)) << "untouched until applied";
    EXPECT_TRUE(test::Near(test::CornerColour(prepared.temporary()), Qt::blue));

    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kReplaced);
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::blue));
    EXPECT_EQ(QImage(QString::fromStdString(thumbnail.string())).size(), QSize(300, 450));
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));
    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kKept) << "applied once only";
}

TEST_F(PreparedPosterTest, ADroppedPreparationLeavesNothingBehind) {
    {
        auto prepared = PreparedPoster::Make(download, video, RealMaker);
        ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
        auto moved = std::move(prepared);
        auto assigned = PreparedPoster::None(video);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.state(), PreparedPoster::State::kReady);
    }
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()));
    EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
}

TEST_F(PreparedPosterTest, APosterThatIsNoPictureKeepsTheOldThumbnail) {
    const std::string jpeg = test::PosterJpeg(Qt::blue);
    for (const std::string& body : {std::string("<html>502 Bad Gateway</html>"),
                                    jpeg.substr(0, jpeg.size() / 3), std::string()}) {
        test::WriteFile(download, body);
        auto prepared = PreparedPoster::Make(download, video, RealMaker);
        EXPECT_EQ(prepared.state(), PreparedPoster::State::kUnusable) << body.size();
        EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kKept);
        EXPECT_TRUE(test::Near(test::CornerColour(thumbnail), Qt::red));
        EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                    ElementsAre(thumbnail.filename().string()));
    }
}

TEST_F(PreparedPosterTest, AFilmWithoutAPosterLosesItsThumbnail) {
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kRemoved);
    EXPECT_FALSE(std::filesystem::exists(thumbnail));
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kRemoved) << "none to remove";
}

TEST_F(PreparedPosterTest, AThumbnailThatCannotBeReplacedIsBusy) {
    std::filesystem::remove(thumbnail);
    test::WriteFile(thumbnail / "inside", "x");  // a folder cannot be replaced by a file
    auto prepared = PreparedPoster::Make(download, video, RealMaker);
    ASSERT_EQ(prepared.state(), PreparedPoster::State::kReady);
    EXPECT_EQ(prepared.Apply(), ThumbnailOutcome::kBusy);
    EXPECT_EQ(PreparedPoster::None(video).Apply(), ThumbnailOutcome::kBusy);
    EXPECT_THAT(test::FileNames(thumbnail.parent_path()),
                ElementsAre(thumbnail.filename().string()))
        << "the prepared file is gone too";
}

// Records what a save asks of the window, in order.
class RecordingSink : public FilmSaveSink {
  public:
    void ThumbnailSaved(const FileData& sidecars, const PageData& page,
                        ThumbnailOutcome outcome) override {
        calls.push_back("thumbnail " + std::to_string(static_cast<int>(outcome)) + " " +
                        page.DwTitle + " " +
                        std::filesystem::path(sidecars.dwSmallImg).filename().string());
    }
    void UpdateColumn(const SetDBData& request) override {
        calls.push_back("1212 " + request.dwName + "=" + request.dwTxet);
    }
    void Notice(std::string_view text, std::string_view caption) override {
        calls.push_back("notice " + std::string(caption) + ":" + std::string(text));
    }
    std::vector<std::string> calls;
};

TEST_F(PreparedPosterTest, SaveGoesThumbnailRowThenNfo) {
    RecordingSink sink;
    const auto outcome = SaveFilm(video.string(), SmallPage(),
                                  PreparedPoster::Make(download, video, RealMaker), sink);
    const std::string digestName = thumbnail.filename().string();
    EXPECT_THAT(sink.calls, ElementsAre("thumbnail 0 Heat " + digestName, "1212 name=Heat",
                                        "1212 runtime=1995-12-15"));
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kReplaced);
    EXPECT_TRUE(outcome.nfoWritten);
    // No NFO anywhere yet: the new one goes beside the video.
    EXPECT_EQ(outcome.sidecars.dwInIpath, (home.path() / "films" / "Heat.Nfo").string());
    EXPECT_EQ(test::ReadFile(outcome.sidecars.dwInIpath), FormatFilmNfo(SmallPage()));
}

TEST_F(PreparedPosterTest, SaveReportsBusyFilesAndGoesOn) {
    std::filesystem::remove(thumbnail);
    test::WriteFile(thumbnail / "inside", "x");
    test::WriteFile(home.path() / "films" / "Heat.Nfo" / "inside", "x");
    RecordingSink sink;
    const auto outcome = SaveFilm(video.string(), SmallPage(),
                                  PreparedPoster::Make(download, video, RealMaker), sink);
    EXPECT_THAT(sink.calls,
                ElementsAre("notice 文件占用:海报文件占用,请稍后再试",
                            "thumbnail 3 Heat " + thumbnail.filename().string(), "1212 name=Heat",
                            "1212 runtime=1995-12-15", "notice :NFO被占用"));
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kBusy);
    EXPECT_FALSE(outcome.nfoWritten);
}

TEST_F(PreparedPosterTest, SaveEditsTheCachedNfoWhenThereIsOne) {
    // The sidecar beside the video is copied into the cache by the lookup; the cached copy is
    // the one edited from then on.
    test::WriteFile(home.path() / "films" / "Heat.nfo",
                    "<movie><title>Old</title><actor><name>Somebody</name></actor></movie>");
    RecordingSink sink;
    PageData page = SmallPage();
    page.DwCast.clear();
    page.DwStudio.clear();
    const auto outcome = SaveFilm(video.string(), page, PreparedPoster::None(video), sink);
    EXPECT_EQ(outcome.sidecars.dwInIpath, NfoCachePath(video).string());
    NfoData read;
    ASSERT_TRUE(ReadNfo(NfoCachePath(video), read));
    EXPECT_EQ(read.dwTitle, "Heat");
    EXPECT_THAT(read.dwActorList, IsEmpty());
    EXPECT_EQ(read.dwStudio, "");
    EXPECT_EQ(outcome.thumbnail, ThumbnailOutcome::kRemoved);
}

}  // namespace
}  // namespace cineshelf
