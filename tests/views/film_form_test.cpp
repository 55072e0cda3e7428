// The detail panel's word on films that are more than one file: a disc's folder, or the
// number of parts a film is cut into.
#include <gtest/gtest.h>

#include "library/settings.h"
#include "support/temp_home.h"
#include "views/nfo_box_lines.h"

namespace cineshelf {
namespace {

TEST(FilmFormText, SaysWhatKindOfDiscOrHowManyParts) {
    test::TempHome home;
    LoadSettings();
    const auto folder = home.path() / "films";
    for (const char* name :
         {"Kill.Bill.CD1.mkv", "Kill.Bill.CD2.mkv", "Movie part1.avi", "Movie part2.avi",
          "Movie part3.avi", "Alien.mkv", "Lone.CD1.mkv", "Heat (1995)/VIDEO_TS/VIDEO_TS.IFO",
          "Inception (2010)/BDMV/index.bdmv"}) {
        test::WriteFile(folder / name, "video");
    }
    EXPECT_EQ(FilmFormText(folder / "Kill.Bill.CD1.mkv"), "共2个部分");
    EXPECT_EQ(FilmFormText(folder / "Movie part1.avi"), "共3个部分");
    EXPECT_EQ(FilmFormText(folder / "Alien.mkv"), "");
    EXPECT_EQ(FilmFormText(folder / "Lone.CD1.mkv"), "") << "one part alone is the whole film";
    EXPECT_EQ(FilmFormText(folder / "Heat (1995)/VIDEO_TS/VIDEO_TS.IFO"), "DVD 原盘");
    EXPECT_EQ(FilmFormText(folder / "Inception (2010)/BDMV/index.bdmv"), "蓝光原盘");

    // The panel's date line carries it, after the date when there is one.
    EXPECT_EQ(ReadDetailTexts(folder / "Kill.Bill.CD1.mkv", "").dateLine, "共2个部分");
    EXPECT_EQ(ReadDetailTexts(folder / "Inception (2010)/BDMV/index.bdmv", "").title, "Inception");
}

}  // namespace
}  // namespace cineshelf
