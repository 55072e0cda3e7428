// A library kept as people keep it, through `cineshelf-cli scan` and `list`: each disc folder
// and each film in parts is one film, samples, extras and trash stay out (unless the setting
// says otherwise), a file without a video track is stored but off the wall, and nothing is
// written inside a disc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/library_fixture.h"
#include "support/run_cli.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// The films `list --json <arguments>` shows: path -> title.
std::map<std::string, std::string> Listed(const fs::path& home, const std::string& arguments) {
    const auto result = RunCli(home, "--json list " + arguments);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    std::map<std::string, std::string> films;
    const auto document = nlohmann::json::parse(result.out, nullptr, false);
    if (document.is_discarded()) {
        ADD_FAILURE() << result.out;
        return films;
    }
    for (const auto& item : document["items"]) {
        films[item["path"].get<std::string>()] = item["title"].get<std::string>();
    }
    return films;
}

int StoredRows(const fs::path& home) {
    sqlite3* db = nullptr;
    sqlite3_open((home / "Data" / "Video.db").c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM testTable", -1, &statement, nullptr);
    const int rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        files.push_back(item.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class LibraryLayoutCliTest : public testing::Test {
  protected:
    void SetUp() override { soundtrack_ = test::MakeFixtureLibrary(library_.path()); }

    void UseLibrary(const std::string& extraSettings = "") {
        test::WriteFile(home_.path() / "设置.ini",
                        "[过滤]\n媒体库=" + library_.path().string() + "\n" + extraSettings);
    }

    std::map<std::string, std::string> ExpectedFilms() const {
        std::map<std::string, std::string> films;
        for (const auto& film : test::FixtureFilms()) {
            films[(library_.path() / film.path).string()] = film.title;
        }
        return films;
    }

    test::TempDir home_;
    test::TempDir library_;
    fs::path soundtrack_;
};

TEST_F(LibraryLayoutCliTest, ScanStoresOneFilmPerDiscAndPartsAndLeavesExtrasOut) {
    UseLibrary();
    const auto before = FilesBelow(library_.path() / "Inception (2010)");
    const auto scan = RunCli(home_.path(), "scan");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;

    EXPECT_EQ(Listed(home_.path(), ""), ExpectedFilms());
    // One row per film (the first part stands for its film); the soundtrack is stored too.
    EXPECT_EQ(StoredRows(home_.path()),
              static_cast<int>(test::FixtureFilms().size() + (soundtrack_.empty() ? 0 : 1)));
    EXPECT_EQ(FilesBelow(library_.path() / "Inception (2010)"), before)
        << "nothing is written inside a disc";

    // A rescan stores nothing more.
    const auto again = RunCli(home_.path(), "scan");
    EXPECT_THAT(again.out, testing::HasSubstr("扫描完毕,没有新的影片"));
}

TEST_F(LibraryLayoutCliTest, AFileWithoutAVideoTrackIsNamedOnceAndListedWhenAskedFor) {
    if (soundtrack_.empty()) GTEST_SKIP() << "the real-world fixtures are not in this clone";
    UseLibrary();
    const auto scan = RunCli(home_.path(), "scan");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    EXPECT_THAT(scan.out,
                testing::HasSubstr("未放上海报墙: 1 个文件没有视频轨道: Inception Soundtrack.mp4"));
    EXPECT_FALSE(Listed(home_.path(), "").contains(soundtrack_.string()));
    const auto withoutVideo = Listed(home_.path(), "--filter missing=video");
    EXPECT_EQ(withoutVideo.size(), 1u);
    EXPECT_TRUE(withoutVideo.contains(soundtrack_.string()));

    // Named once: the next scan probes nothing and says nothing of it.
    const auto again = RunCli(home_.path(), "scan");
    EXPECT_THAT(again.out, testing::Not(testing::HasSubstr("没有视频轨道")));
}

TEST_F(LibraryLayoutCliTest, RealFilesWithoutVideoGivenByPathStayOffTheWall) {
    const auto real = test::RealFixtures();
    if (real.empty()) GTEST_SKIP() << "the real-world fixtures are not in this clone";
    const fs::path videos = real / "video";
    const std::vector<std::string> withoutVideo = {
        "androidx-mp4_sample_audio_only.mp4", "androidx-mkv_bbb_1ch_12kHz_q10_vorbis.webm",
        "pymediainfo-sample-subs-only.mkv", "androidx-mkv_full_blocks.mkv"};
    std::string arguments = "scan";
    for (const auto& name : withoutVideo) arguments += " '" + (videos / name).string() + "'";
    arguments += " '" + (videos / "androidx-mp4_sample.mp4").string() + "'";
    const auto scan = RunCli(home_.path(), arguments);
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    EXPECT_THAT(scan.out, testing::HasSubstr("未放上海报墙: 4 个文件没有视频轨道"));
    const auto wall = Listed(home_.path(), "");
    EXPECT_EQ(wall.size(), 1u);
    EXPECT_TRUE(wall.contains((videos / "androidx-mp4_sample.mp4").string()));
    std::set<std::string> listed;
    for (const auto& [path, title] : Listed(home_.path(), "--filter missing=video")) {
        listed.insert(fs::path(path).filename().string());
    }
    EXPECT_EQ(listed, std::set<std::string>(withoutVideo.begin(), withoutVideo.end()));
}

TEST_F(LibraryLayoutCliTest, WithTheSettingOffExtrasAndTrashComeIn) {
    UseLibrary("忽略样片花絮=0\n");
    ASSERT_EQ(RunCli(home_.path(), "scan --no-probe").exitCode, 0);
    auto expected = ExpectedFilms();
    for (const auto& extra : test::FixtureExtras()) {
        expected[(library_.path() / extra).string()] = "";
    }
    if (!soundtrack_.empty()) expected[soundtrack_.string()] = "";  // not probed
    const auto listed = Listed(home_.path(), "");
    std::set<std::string> listedPaths, expectedPaths;
    for (const auto& [path, title] : listed) listedPaths.insert(path);
    for (const auto& [path, title] : expected) expectedPaths.insert(path);
    EXPECT_EQ(listedPaths, expectedPaths);
}

TEST_F(LibraryLayoutCliTest, ADroppedFileOfADiscOrAPartImportsItsFilm) {
    const auto scan =
        RunCli(home_.path(),
               "scan --no-probe '" +
                   (library_.path() / "Inception (2010)/BDMV/STREAM/00001.m2ts").string() + "' '" +
                   (library_.path() / "Kill Bill/Kill.Bill.Vol.1.2003.CD2.mkv").string() + "'");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;
    const auto listed = Listed(home_.path(), "");
    const std::map<std::string, std::string> expected = {
        {(library_.path() / "Inception (2010)/BDMV/index.bdmv").string(), "Inception"},
        {(library_.path() / "Kill Bill/Kill.Bill.Vol.1.2003.CD1.mkv").string(), "Kill Bill Vol 1"}};
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace cineshelf
