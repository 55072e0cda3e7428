#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace cineshelf::test {

// A film library as people keep them: discs copied to folders, films in parts, samples,
// extras and trash folders among the films. Small files made on the spot; the real
// audio-only video is linked in where the shared fixtures are.
struct LibraryFixtureFilm {
    std::string path;   // below the library folder
    std::string title;  // the title the wall shows (no NFO)
};

// The films a scan stores with samples, extras and trash left out (the default).
inline const std::vector<LibraryFixtureFilm>& FixtureFilms() {
    static const std::vector<LibraryFixtureFilm> films = {
        {"Inception (2010)/BDMV/index.bdmv", "Inception"},
        {"Heat (1995)/VIDEO_TS/VIDEO_TS.IFO", "Heat"},
        {"Ronin (1998)/VIDEO_TS.IFO", "Ronin"},
        {"Kill Bill/Kill.Bill.Vol.1.2003.CD1.mkv", "Kill Bill Vol 1"},
        {"Parts/Movie part1.avi", "Parts"},  // "Movie" says little: the folder names it
        {"Alien (1979)/Alien.mkv", "Alien"},
        {"Samples of Life (2004)/Samples of Life.mkv", "Samples of Life"},
        {"Resampled (2015).mkv", "Resampled"},
    };
    return films;
}

// What the library holds besides: taken in only with "忽略样片花絮" off.
inline const std::vector<std::string>& FixtureExtras() {
    static const std::vector<std::string> extras = {
        ".Trash-1000/files/Deleted.Film.mkv", "$RECYCLE.BIN/old.mkv",
        "@eaDir/Alien.mkv/preview.mkv",       "Alien (1979)/Sample/alien-sample.mkv",
        "Alien (1979)/alien sample.mkv",      "Alien (1979)/Extras/Making Of.mkv",
        "Alien (1979)/Alien-trailer.mkv",     "Alien (1979)/Behind The Scenes/Crew.mkv",
    };
    return extras;
}

// The files of the discs and parts that are never films of their own.
inline const std::vector<std::string>& FixtureDiscAndPartFiles() {
    static const std::vector<std::string> files = {
        "Inception (2010)/BDMV/MovieObject.bdmv",  "Inception (2010)/BDMV/STREAM/00000.m2ts",
        "Inception (2010)/BDMV/STREAM/00001.m2ts", "Inception (2010)/BDMV/BACKUP/index.bdmv",
        "Heat (1995)/VIDEO_TS/VIDEO_TS.VOB",       "Heat (1995)/VIDEO_TS/VTS_01_1.VOB",
        "Heat (1995)/VIDEO_TS/VTS_01_1.IFO",       "Ronin (1998)/VTS_01_1.VOB",
        "Kill Bill/Kill.Bill.Vol.1.2003.CD2.mkv",  "Parts/Movie part2.avi",
    };
    return files;
}

// Makes the library below `folder`. Returns the path of the linked audio-only file ("" when
// the shared fixtures are missing).
inline std::filesystem::path MakeFixtureLibrary(const std::filesystem::path& folder) {
    for (const auto& film : FixtureFilms()) WriteFile(folder / film.path, "video");
    for (const auto& extra : FixtureExtras()) WriteFile(folder / extra, "video");
    for (const auto& file : FixtureDiscAndPartFiles()) WriteFile(folder / file, "video");
    WriteFile(folder / "Kill Bill/Kill.Bill.Vol.1.2003.CD1.srt", "1\n");
    const auto real = RealFixtures();
    if (real.empty()) return {};
    const auto soundtrack = folder / "Inception Soundtrack.mp4";
    std::filesystem::create_symlink(real / "video" / "androidx-mp4_sample_audio_only.mp4",
                                    soundtrack);
    return soundtrack;
}

}  // namespace cineshelf::test
