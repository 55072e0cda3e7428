// The side files of films that are more than one video file: a disc's folder reads the NFO
// and poster media centres read for it and never has anything written inside the disc; a
// film in parts reads the first part's or the film's NFO.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/settings.h"
#include "metadata/film_layout.h"
#include "metadata/sidecars.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using test::TempHome;
using test::WriteFile;

std::string Nfo(std::string_view title) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>" + std::string(title) +
           "</title></movie>\n";
}

class FilmSidecarsTest : public testing::Test {
  protected:
    void SetUp() override { LoadSettings(); }
    fs::path Library() const { return home_.path() / "library"; }

    // The files of a disc folder (no NFO, no poster).
    fs::path MakeBluRay(const std::string& name) {
        const fs::path folder = Library() / name;
        WriteFile(folder / "BDMV" / "index.bdmv", "INDX0200");
        WriteFile(folder / "BDMV" / "MovieObject.bdmv", "MOBJ0200");
        WriteFile(folder / "BDMV" / "STREAM" / "00000.m2ts", "stream");
        return folder / "BDMV" / "index.bdmv";
    }

    TempHome home_;
};

TEST_F(FilmSidecarsTest, ADiscIsNamedAfterItsFolder) {
    const auto entry = MakeBluRay("Inception (2010)");
    const Sidecars film = LookupSidecars(entry);
    EXPECT_EQ(film.title, "Inception");
    EXPECT_EQ(film.date, "2010");
    EXPECT_EQ(film.nfo, (Library() / "Inception (2010)" / "movie.nfo").string());
    EXPECT_FALSE(fs::exists(film.nfo));
}

// Which NFO a disc's film reads when several lie about: the folder's movie.nfo first, then
// the one named after the folder, then the disc's own.
struct DiscNfoCase {
    std::vector<std::string> present;  // below the film folder
    std::string read;                  // the one whose title is shown
};

TEST_F(FilmSidecarsTest, ADiscReadsTheNfoMediaCentresReadForIt) {
    const std::vector<DiscNfoCase> cases = {
        {{"BDMV/index.nfo"}, "BDMV/index.nfo"},
        {{"BDMV/index.nfo", "Disc.nfo"}, "Disc.nfo"},
        {{"BDMV/index.nfo", "Disc.nfo", "movie.nfo"}, "movie.nfo"},
        {{"BDMV/INDEX.NFO"}, "BDMV/INDEX.NFO"},
        {{"Movie.NFO"}, "Movie.NFO"},
    };
    for (const auto& c : cases) {
        fs::remove_all(Library());
        fs::remove_all(home_.path() / "Data");
        const auto entry = MakeBluRay("Disc");
        for (const auto& name : c.present) WriteFile(Library() / "Disc" / name, Nfo(name));
        EXPECT_EQ(LookupSidecars(entry).title, c.read) << c.read;
    }
}

TEST_F(FilmSidecarsTest, ADvdReadsVideoTsNfo) {
    const fs::path folder = Library() / "Heat (1995)";
    WriteFile(folder / "VIDEO_TS" / "VIDEO_TS.IFO", "DVDVIDEO-VMG");
    WriteFile(folder / "VIDEO_TS" / "VIDEO_TS.nfo", Nfo("Heat"));
    WriteFile(folder / "folder.jpg", "jpeg");
    const Sidecars film = LookupSidecars(folder / "VIDEO_TS" / "VIDEO_TS.IFO");
    EXPECT_EQ(film.title, "Heat");
    EXPECT_EQ(film.poster, (folder / "folder.jpg").string());
    // A save goes beside the disc, never into it.
    EXPECT_EQ(SidecarNfoPath(folder / "VIDEO_TS" / "VIDEO_TS.IFO"), folder / "movie.nfo");
}

TEST_F(FilmSidecarsTest, ASaveForADiscGoesToTheFolderItUses) {
    const auto entry = MakeBluRay("Inception (2010)");
    const fs::path folder = Library() / "Inception (2010)";
    WriteFile(folder / "BDMV" / "index.nfo", Nfo("Inside"));
    EXPECT_EQ(SidecarNfoPath(entry), folder / "movie.nfo");
    WriteFile(folder / "Inception (2010).nfo", Nfo("Named"));
    EXPECT_EQ(SidecarNfoPath(entry), folder / "Inception (2010).nfo");
    WriteFile(folder / "movie.nfo", Nfo("Folder"));
    EXPECT_EQ(SidecarNfoPath(entry), folder / "movie.nfo");
    // A poster in the folder holding the disc is the film's.
    WriteFile(folder / "poster.jpg", "jpeg");
    EXPECT_EQ(LookupSidecars(entry).poster, (folder / "poster.jpg").string());
}

TEST_F(FilmSidecarsTest, NothingIsWrittenInsideTheDisc) {
    const auto entry = MakeBluRay("Inception (2010)");
    WriteFile(Library() / "Inception (2010)" / "BDMV" / "index.nfo", Nfo("Inside"));
    std::vector<fs::path> before;
    for (const auto& item : fs::recursive_directory_iterator(Library() / "Inception (2010)")) {
        before.push_back(item.path());
    }
    LookupSidecars(entry);
    RefreshNfoCache(entry);
    std::vector<fs::path> after;
    for (const auto& item : fs::recursive_directory_iterator(Library() / "Inception (2010)")) {
        after.push_back(item.path());
    }
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(FilmSidecarsTest, PartsReadTheFirstPartsOrTheFilmsNfo) {
    const fs::path folder = Library() / "Kill Bill";
    const fs::path first = folder / "Kill.Bill.Vol.1.2003.CD1.mkv";
    WriteFile(first, "video");
    WriteFile(folder / "Kill.Bill.Vol.1.2003.CD2.mkv", "video");
    EXPECT_EQ(LookupSidecars(first).title, "Kill Bill Vol 1");
    EXPECT_EQ(SidecarNfoPath(first), folder / "Kill.Bill.Vol.1.2003.nfo");

    WriteFile(folder / "Kill.Bill.Vol.1.2003.nfo", Nfo("Kill Bill: Vol. 1"));
    WriteFile(folder / "Kill.Bill.Vol.1.2003-poster.jpg", "jpeg");
    const Sidecars film = LookupSidecars(first);
    EXPECT_EQ(film.title, "Kill Bill: Vol. 1");
    EXPECT_EQ(film.poster, (folder / "Kill.Bill.Vol.1.2003-poster.jpg").string());

    // The first part's own NFO, as older saves wrote it, comes first.
    WriteFile(folder / "Kill.Bill.Vol.1.2003.CD1.nfo", Nfo("Own"));
    EXPECT_EQ(SidecarNfoPath(first), folder / "Kill.Bill.Vol.1.2003.CD1.nfo");
}

}  // namespace
}  // namespace cineshelf
