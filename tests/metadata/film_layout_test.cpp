#include "metadata/film_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace cineshelf {
namespace {

struct PartCase {
    const char* stem;
    std::optional<std::string> base;  // none: no part
    int number = 0;
};

TEST(SplitPartName, ReadsTheMarkersMediaCentresStack) {
    const std::vector<PartCase> cases = {
        {"Kill.Bill.Vol.1.2003.CD1", "Kill.Bill.Vol.1.2003", 1},
        {"Kill.Bill.Vol.1.2003.cd2", "Kill.Bill.Vol.1.2003", 2},
        {"Movie - part1", "Movie", 1},
        {"Movie part 2", "Movie", 2},
        {"Movie_PART.3", "Movie", 3},
        {"Movie-pt1", "Movie", 1},
        {"Movie.disc2", "Movie", 2},
        {"Movie Disk 1", "Movie", 1},
        {"Movie.DVD1", "Movie", 1},
        {"Movie (2003)CD2", "Movie (2003)", 2},
        {"Movie CD12", "Movie", 12},
        // Not parts: the end of a longer word, no number, no name, a zero, a long number.
        {"Apart1", std::nullopt},
        {"The Script 2", std::nullopt},
        {"Concept 2", std::nullopt},
        {"Movie.CD", std::nullopt},
        {"CD1", std::nullopt},
        {"Movie.CD0", std::nullopt},
        {"Movie.part2019", std::nullopt},
        {"Movie 2", std::nullopt},
        {"Movie.2003", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto part = SplitPartName(c.stem);
        ASSERT_EQ(part.has_value(), c.base.has_value()) << c.stem;
        if (!part) continue;
        EXPECT_EQ(part->base, *c.base) << c.stem;
        EXPECT_EQ(part->number, c.number) << c.stem;
    }
}

TEST(PartKeyOf, BringsPartsOfOneNameAndExtensionTogether) {
    const auto first = PartKeyOf("Kill.Bill.CD1.mkv");
    const auto second = PartKeyOf("kill.bill.cd2.MKV");
    const auto otherExtension = PartKeyOf("Kill.Bill.CD2.avi");
    ASSERT_TRUE(first && second && otherExtension);
    EXPECT_EQ(first->key, second->key);
    EXPECT_NE(first->key, otherExtension->key);
    EXPECT_EQ(second->number, 2);
    EXPECT_FALSE(PartKeyOf("Kill.Bill.mkv"));
}

struct DiscCase {
    const char* path;
    DiscKind kind;
    bool insideDisc;
};

TEST(DiscEntryKind, KnowsTheEntryFilesAndTheFilesInsideDiscs) {
    const std::vector<DiscCase> cases = {
        {"/m/Inception (2010)/BDMV/index.bdmv", DiscKind::kBluRay, true},
        {"/m/Inception (2010)/bdmv/INDEX.BDMV", DiscKind::kBluRay, true},
        {"/m/Inception (2010)/BDMV/MovieObject.bdmv", DiscKind::kNone, true},
        {"/m/Inception (2010)/BDMV/STREAM/00000.m2ts", DiscKind::kNone, true},
        {"/m/Inception (2010)/BDMV/BACKUP/index.bdmv", DiscKind::kNone, true},
        {"/m/Heat (1995)/VIDEO_TS/VIDEO_TS.IFO", DiscKind::kDvd, true},
        {"/m/Heat (1995)/VIDEO_TS/VTS_01_1.VOB", DiscKind::kNone, true},
        {"/m/Heat (1995)/video_ts.ifo", DiscKind::kDvd, false},
        {"/m/index.bdmv", DiscKind::kNone, false},
        {"/m/BDMV.Rip.2010/film.mkv", DiscKind::kNone, false},
        {"/m/Film/film.mkv", DiscKind::kNone, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiscEntryKind(c.path), c.kind) << c.path;
        EXPECT_EQ(IsInsideDiscFolder(c.path), c.insideDisc) << c.path;
    }
}

struct LayoutCase {
    const char* video;
    const char* folder;
    const char* base;
    DiscKind disc;
    const char* discFolder;
    int part;
    const char* playable;
};

TEST(FilmLayoutOf, NamesDiscsAfterTheirFolderAndPartsWithoutTheMarker) {
    const std::vector<LayoutCase> cases = {
        {"/m/Inception (2010)/BDMV/index.bdmv", "/m/Inception (2010)", "Inception (2010)",
         DiscKind::kBluRay, "/m/Inception (2010)/BDMV", 0, "/m/Inception (2010)"},
        {"/m/Heat (1995)/VIDEO_TS/VIDEO_TS.IFO", "/m/Heat (1995)", "Heat (1995)", DiscKind::kDvd,
         "/m/Heat (1995)/VIDEO_TS", 0, "/m/Heat (1995)"},
        {"/m/Heat (1995)/VIDEO_TS.IFO", "/m/Heat (1995)", "Heat (1995)", DiscKind::kDvd,
         "/m/Heat (1995)", 0, "/m/Heat (1995)"},
        {"/m/Kill.Bill.Vol.1.2003.CD1.mkv", "/m", "Kill.Bill.Vol.1.2003", DiscKind::kNone, "", 1,
         "/m/Kill.Bill.Vol.1.2003.CD1.mkv"},
        {"/m/Alien (1979)/Alien.mkv", "/m/Alien (1979)", "Alien", DiscKind::kNone, "", 0,
         "/m/Alien (1979)/Alien.mkv"},
    };
    for (const auto& c : cases) {
        const FilmLayout layout = FilmLayoutOf(c.video);
        EXPECT_EQ(layout.folder, c.folder) << c.video;
        EXPECT_EQ(layout.base, c.base) << c.video;
        EXPECT_EQ(layout.disc, c.disc) << c.video;
        EXPECT_EQ(layout.discFolder, c.discFolder) << c.video;
        EXPECT_EQ(layout.part, c.part) << c.video;
        EXPECT_EQ(SideFileFolder(c.video), std::string_view(c.folder)) << c.video;
        EXPECT_EQ(PlayablePath(c.video), c.playable) << c.video;
    }
    EXPECT_EQ(SideFileFolder("/film.mkv"), "/");
}

TEST(FilmPartsOf, ListsThePartsOfOneFilmInOrder) {
    test::TempDir dir;
    const auto folder = dir.path();
    for (const char* name : {"Kill.Bill.CD2.mkv", "Kill.Bill.CD1.mkv", "kill.bill.cd3.mkv",
                             "Kill.Bill.CD1.srt", "Other.CD1.mkv", "Kill.Bill.mkv"}) {
        test::WriteFile(folder / name, "x");
    }
    const std::vector<std::filesystem::path> expected = {
        folder / "Kill.Bill.CD1.mkv", folder / "Kill.Bill.CD2.mkv", folder / "kill.bill.cd3.mkv"};
    EXPECT_EQ(FilmPartsOf(folder / "Kill.Bill.CD2.mkv"), expected);
    EXPECT_EQ(FilmPartsOf(folder / "Kill.Bill.mkv"),
              std::vector<std::filesystem::path>{folder / "Kill.Bill.mkv"});
    // A part gone from disk is still its film's own file.
    std::filesystem::remove(folder / "Kill.Bill.CD1.mkv");
    EXPECT_EQ(FilmPartsOf(folder / "Kill.Bill.CD1.mkv"), expected);
}

}  // namespace
}  // namespace cineshelf
