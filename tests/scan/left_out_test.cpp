#include "scan/left_out.h"

#include <gtest/gtest.h>

#include <vector>

namespace cineshelf {
namespace {

struct NameCase {
    const char* name;
    bool leftOut;
};

TEST(LeftOut, FolderNames) {
    const std::vector<NameCase> cases = {
        {".Trash-1000", true},
        {".trash-0", true},
        {".Trash", true},
        {"$RECYCLE.BIN", true},
        {"$Recycle.Bin", true},
        {".@__thumb", true},
        {"@eaDir", true},
        {"lost+found", true},
        {"Extras", true},
        {"featurettes", true},
        {"Behind The Scenes", true},
        {"deleted scenes", true},
        {"Interviews", true},
        {"scenes", true},
        {"Shorts", true},
        {"Trailers", true},
        {"other", true},
        {"Sample", true},
        {"SAMPLES", true},
        {"Trash", false},
        {"Trashy Movies", false},
        {"Extras (2009)", false},
        {"Other People's Money (1991)", false},
        {"Samples of Life", false},
        {"Short Cuts (1993)", false},
        {"BDMV", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLeftOutFolderName(c.name), c.leftOut) << c.name;
}

TEST(LeftOut, FileNames) {
    const std::vector<NameCase> cases = {
        {"Heat.1995.1080p-sample.mkv", true},
        {"Heat 1995 sample.mkv", true},
        {"sample.mkv", true},
        {"SAMPLE-heat.mkv", true},
        {"Heat.Sample.1080p.mkv", true},
        {"heat_sample01.mkv", true},
        {"Samples of Life (2004).mkv", false},
        {"Resampled (2015).mkv", false},
        {"Sampler.mkv", false},
        {"样片sample片.mkv", false},  // letters of any script make one word with it
        {"Heat-trailer.mkv", true},
        {"Heat-TRAILER.mp4", true},
        {"Heat-featurette.mkv", true},
        {"Heat-behindthescenes.mkv", true},
        {"Heat-deleted.mkv", true},
        {"Heat-interview.mkv", true},
        {"Heat-scene.mkv", true},
        {"Heat-short.mkv", true},
        {"Heat-other.mkv", true},
        {"-trailer.mkv", false},  // the ending alone is a name, not an ending
        {"Heat trailer.mkv", false},
        {"Trailer Park Boys.mkv", false},
        {"Short Term 12 (2013).mkv", false},
        {"The Other Guys (2010).mkv", false},
        {"Heat.mkv", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLeftOutFileName(c.name), c.leftOut) << c.name;
}

struct PathCase {
    const char* root;
    const char* path;
    bool leftOut;
};

TEST(LeftOut, OnlyFoldersBelowTheLibraryFolderCount) {
    const std::vector<PathCase> cases = {
        {"/media/films", "/media/films/.Trash-1000/files/Heat.mkv", true},
        {"/media/films/", "/media/films/Heat (1995)/Sample/heat.mkv", true},
        {"/media/films", "/media/films/Heat (1995)/Extras/Making Of.mkv", true},
        {"/media/films", "/media/films/Heat (1995)/Heat-trailer.mkv", true},
        {"/media/films", "/media/films/Heat (1995)/Heat.mkv", false},
        // The library folder itself may have any name.
        {"/media/other", "/media/other/Heat.mkv", false},
        {"/media/trailers/", "/media/trailers/Heat.mkv", false},
        {"/media/Extras", "/media/Extras/Sub/Heat.mkv", false},
        // Outside the library folder: the file name alone.
        {"/elsewhere", "/media/Extras/Heat.mkv", false},
        {"/elsewhere", "/media/Extras/Heat-sample.mkv", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLeftOutBelow(c.root, c.path), c.leftOut) << c.path;
}

}  // namespace
}  // namespace cineshelf
