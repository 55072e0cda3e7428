#include "scan/folder_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "library/settings.h"
#include "support/case_names.h"
#include "support/library_fixture.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

// The folder rules of the settings as the tests wrote them.
LibraryRules Rules() { return LibraryRules::From(GetSettings()); }

using test::TempDir;
using test::TempHome;
using test::WriteFile;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

struct PatternCase {
    std::string patterns;
    std::string path;
    bool video;
};

void PrintTo(const PatternCase& c, std::ostream* out) {
    *out << test::Quoted(c.path) << " against " << test::Quoted(c.patterns);
}

class VideoPatternsTest : public testing::TestWithParam<PatternCase> {};

TEST_P(VideoPatternsTest, MatchesByExtension) {
    const auto& c = GetParam();
    EXPECT_EQ(VideoPatterns(c.patterns).Matches(c.path), c.video) << c.patterns << " / " << c.path;
}

const std::string kDefaults(kDefaultVideoPatterns.substr(0, kDefaultVideoPatterns.size() - 1));

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPatternsTest,
    testing::Values(PatternCase{"*.mkv", "/f/README", false},
                    PatternCase{"*.mkv;", "/f/README",
                                true},  // an empty entry accepts no-dot names
                    PatternCase{"", "/f/a.mkv", false}, PatternCase{"", "/f/README", false},
                    PatternCase{".mkv", "/f/a.mkv", false},  // loses its dot: never matches
                    PatternCase{"*.Mkv", "/f/a.mKV", true},
                    PatternCase{"?.mp4", "/f/a.mp4", true},  // any first character is dropped
                    PatternCase{"*.mkv", "/f/a.mkv.part", false},
                    PatternCase{"*.mkv", "/f/.mkv", true}));

// Which names count as videos under the default pattern list: the known containers in any
// letter case, never a file without an extension.
struct DefaultCase {
    const char* path;
    bool video;
};

void PrintTo(const DefaultCase& c, std::ostream* out) { *out << test::Quoted(c.path); }

class DefaultPatternsTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultPatternsTest, KnownVideoExtensionsOnly) {
    const VideoPatterns defaults(kDefaults);
    EXPECT_EQ(defaults.Matches(GetParam().path), GetParam().video) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, DefaultPatternsTest,
    testing::Values(
        // Files without an extension are not films.
        DefaultCase{"/f/README", false}, DefaultCase{"/f/LICENSE", false},
        DefaultCase{"/f.d/Makefile", false},  // a dot in a folder name only
        DefaultCase{"/f/film", false},
        // Neither are other files that sit in film folders.
        DefaultCase{"/f/app.desktop", false}, DefaultCase{"/f/movie.nfo", false},
        DefaultCase{"/f/poster.jpg", false}, DefaultCase{"/f/movie.srt", false},
        DefaultCase{"/f/movie.mkv.part", false}, DefaultCase{"/f/notes.txt", false},
        // The containers listed before.
        DefaultCase{"/f/Film.MKV", true}, DefaultCase{"/f/a.mp4", true},
        DefaultCase{"/f/a.avi", true}, DefaultCase{"/f/a.wmv", true},
        DefaultCase{"/f/a.rmvb", true}, DefaultCase{"/f/a.mpeg", true},
        DefaultCase{"/f/a.m4v", true}, DefaultCase{"/f/a.mov", true}, DefaultCase{"/f/a.flv", true},
        DefaultCase{"/f/VIDEO_TS/VTS_01_1.VOB", true}, DefaultCase{"/f/BDMV/index.bdmv", true},
        // The common containers that were missing.
        DefaultCase{"/f/a.webm", true}, DefaultCase{"/f/movie.ts", true},
        DefaultCase{"/f/BDMV/STREAM/00001.m2ts", true}, DefaultCase{"/f/clip.MTS", true},
        DefaultCase{"/f/a.ogv", true}, DefaultCase{"/f/a.m2v", true},
        DefaultCase{"/f/a.divx", true}, DefaultCase{"/f/disc.iso", true}));

TEST(FolderWalkTest, OwnPatternListInTheSettingsFileIsKept) {
    TempHome home;
    WriteSetting(ini::kFilterSection, ini::kVideoPatterns, "*.mkv;*");
    LoadSettings();
    EXPECT_EQ(GetSettings().videoPatterns, "*.mkv;*");
    EXPECT_TRUE(Rules().patterns.Matches("/f/README")) << "the user's own bare entry still counts";
    EXPECT_FALSE(Rules().patterns.Matches("/f/a.webm"));
}

TEST(FolderWalkTest, WalkWithTheDefaultsSkipsFilesWithoutExtension) {
    TempHome home;
    LoadSettings();
    TempDir library;
    for (const char* name : {"README", "LICENSE", "cineshelf.desktop", "Film.mkv", "clip.ts"}) {
        WriteFile(library.path() / name, "");
    }
    auto found = FindVideoFiles(library.path().string(), Rules());
    std::sort(found.begin(), found.end());
    EXPECT_THAT(found, ElementsAre((library.path() / "Film.mkv").string(),
                                   (library.path() / "clip.ts").string()));
}

TEST(FolderWalkTest, WalksNestedFoldersWithSubfolderFilesWhereTheyStand) {
    TempHome home;
    WriteSetting(ini::kFilterSection, ini::kVideoPatterns, "*.mkv;*.mp4");
    LoadSettings();
    TempDir library;
    const auto root = library.path().string();
    WriteFile(library.path() / "a.mkv", "");
    WriteFile(library.path() / "notes.txt", "");
    WriteFile(library.path() / "sub" / "b.MP4", "");
    WriteFile(library.path() / "sub" / "deeper" / "c.mkv", "");
    WriteFile(library.path() / ".hidden.mkv", "");

    const auto files = FindVideoFiles(root, Rules());
    EXPECT_THAT(files, UnorderedElementsAre(root + "/a.mkv", root + "/.hidden.mkv",
                                            root + "/sub/b.MP4", root + "/sub/deeper/c.mkv"));
    // The subfolder's files stay together, with the deeper folder's inside them.
    const auto b = std::find(files.begin(), files.end(), root + "/sub/b.MP4") - files.begin();
    const auto c =
        std::find(files.begin(), files.end(), root + "/sub/deeper/c.mkv") - files.begin();
    EXPECT_EQ(std::abs(b - c), 1);

    EXPECT_EQ(FindVideoFiles(root + "/", Rules()), files) << "a trailing separator changes nothing";
    EXPECT_EQ(FindVideoFiles("  " + root + "/\t\n", Rules()), files) << "blanks are trimmed";
    EXPECT_THAT(FindVideoFiles(root + "/missing", Rules()), IsEmpty());
    EXPECT_THAT(FindVideoFiles("", Rules()), IsEmpty());
}

TEST(FolderWalkTest, FollowsLinksButEndsALinkCycle) {
    TempHome home;
    LoadSettings();
    TempDir library;
    const auto root = library.path().string();
    WriteFile(library.path() / "films" / "a.mkv", "");
    std::filesystem::create_directory_symlink(library.path(), library.path() / "films" / "loop");
    TempDir elsewhere;
    WriteFile(elsewhere.path() / "b.mkv", "");
    std::filesystem::create_directory_symlink(elsewhere.path(), library.path() / "linked");

    EXPECT_THAT(FindVideoFiles(root, Rules()),
                UnorderedElementsAre(root + "/films/a.mkv", root + "/linked/b.mkv"));
}

TEST(FolderWalkTest, NonUtf8NamesArePassedThroughByteForByte) {
    TempHome home;
    LoadSettings();
    TempDir library;
    const std::string name = "caf\xE9 \xFF.mkv";  // Latin-1 bytes
    WriteFile(library.path() / name, "");
    EXPECT_THAT(FindVideoFiles(library.path().string(), Rules()),
                ElementsAre(library.path().string() + "/" + name));
}

// Runs the walk as an unprivileged user, since root reads any folder.
std::vector<std::string> WalkAsNobody(const std::string& folder) {
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        std::string out;
        for (const auto& file : FindVideoFiles(folder, Rules())) out += file + "\n";
        const ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed"};
    std::vector<std::string> files;
    for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        files.push_back(out.substr(start, end - start));
    }
    return files;
}

TEST(FolderWalkTest, AnUnreadableFolderIsSkippedAndTheWalkGoesOn) {
    TempHome home;
    LoadSettings();
    TempDir library;
    namespace fs = std::filesystem;
    const auto root = library.path().string();
    WriteFile(library.path() / "open" / "a.mkv", "");
    WriteFile(library.path() / "closed" / "b.mkv", "");
    WriteFile(library.path() / "z.mkv", "");
    fs::permissions(library.path(), fs::perms::all);
    fs::permissions(library.path() / "open", fs::perms::all);
    fs::permissions(library.path() / "closed", fs::perms::none);
    for (const auto& file : {"open/a.mkv", "z.mkv"})
        fs::permissions(library.path() / file, fs::perms::all);

    EXPECT_THAT(WalkAsNobody(root), UnorderedElementsAre(root + "/open/a.mkv", root + "/z.mkv"));
}

TEST(FolderWalkTest, ExcludedFolderIsJudgedByItsOwnNameOnly) {
    TempHome home;
    WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "sample;demo");
    LoadSettings();
    EXPECT_TRUE(Rules().IsExcludedFolder("/films/Sample"));
    EXPECT_TRUE(Rules().IsExcludedFolder("DEMO"));
    EXPECT_FALSE(Rules().IsExcludedFolder("/films/Sample/other"));
    EXPECT_FALSE(Rules().IsExcludedFolder("/films/sample/"));  // the last component is empty
    EXPECT_FALSE(Rules().IsExcludedFolder("/films/samples"));

    WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "sample;");
    LoadSettings();
    EXPECT_TRUE(Rules().IsExcludedFolder("/films/"));

    // Inside a walk, excluded names are not tested: a subfolder "Sample" is walked (when
    // samples as such are taken in).
    WriteSetting(ini::kFilterSection, ini::kSkipExtras, "0");
    LoadSettings();
    TempDir library;
    WriteFile(library.path() / "Sample" / "a.mkv", "");
    EXPECT_EQ(FindVideoFiles(library.path().string(), Rules()).size(), 1u);
}

// A library kept as people keep it: each disc folder is one film under its entry file, a film
// in parts one film under its first part, and samples, extras and trash are left out.
TEST(FolderWalkTest, DiscsAndPartsAreOneFilmAndExtrasAreLeftOut) {
    TempHome home;
    LoadSettings();
    TempDir library;
    const auto soundtrack = test::MakeFixtureLibrary(library.path());
    std::vector<std::string> expected;
    for (const auto& film : test::FixtureFilms()) {
        expected.push_back((library.path() / film.path).string());
    }
    if (!soundtrack.empty()) expected.push_back(soundtrack.string());  // judged by the probe
    auto found = FindVideoFiles(library.path().string(), Rules());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(FolderWalkTest, ExtrasAndTrashComeInWithTheSettingOff) {
    TempHome home;
    WriteSetting(ini::kFilterSection, ini::kSkipExtras, "0");
    LoadSettings();
    EXPECT_FALSE(SkipsExtras(GetSettings()));
    TempDir library;
    test::MakeFixtureLibrary(library.path());
    const auto found = FindVideoFiles(library.path().string(), Rules());
    for (const auto& extra : test::FixtureExtras()) {
        EXPECT_THAT(found, testing::Contains((library.path() / extra).string())) << extra;
    }
    // Discs and parts stay one film each all the same.
    for (const auto& file : test::FixtureDiscAndPartFiles()) {
        EXPECT_THAT(found, testing::Not(testing::Contains((library.path() / file).string())))
            << file;
    }
}

TEST(FolderWalkTest, ADiscFolderGivenAsTheLibraryIsItsOwnFilm) {
    TempHome home;
    LoadSettings();
    TempDir library;
    WriteFile(library.path() / "BDMV" / "index.bdmv", "");
    WriteFile(library.path() / "BDMV" / "STREAM" / "00000.m2ts", "");
    const auto disc = (library.path() / "BDMV").string();
    EXPECT_THAT(FindVideoFiles(disc, Rules()), ElementsAre(disc + "/index.bdmv"));
    EXPECT_THAT(FindVideoFiles(library.path().string(), Rules()),
                ElementsAre(disc + "/index.bdmv"));
    // A BDMV folder without its entry file holds no film.
    std::filesystem::remove(library.path() / "BDMV" / "index.bdmv");
    EXPECT_THAT(FindVideoFiles(library.path().string(), Rules()), IsEmpty());
}

TEST(FolderWalkTest, SingleFilesStandForTheirDisc) {
    TempHome home;
    LoadSettings();
    TempDir library;
    const auto root = library.path().string();
    WriteFile(library.path() / "Inception" / "BDMV" / "index.bdmv", "");
    WriteFile(library.path() / "Inception" / "BDMV" / "STREAM" / "00000.m2ts", "");
    WriteFile(library.path() / "Heat" / "VIDEO_TS" / "VIDEO_TS.IFO", "");
    WriteFile(library.path() / "Heat" / "VIDEO_TS" / "VTS_01_1.VOB", "");
    WriteFile(library.path() / "Broken" / "BDMV" / "STREAM" / "00000.m2ts", "");
    WriteFile(library.path() / "Alien.mkv", "");
    WriteFile(library.path() / "notes.txt", "");
    const auto patterns = Rules().patterns;
    EXPECT_EQ(FilmFileFor(root + "/Inception/BDMV/STREAM/00000.m2ts", patterns),
              root + "/Inception/BDMV/index.bdmv");
    EXPECT_EQ(FilmFileFor(root + "/Heat/VIDEO_TS/VTS_01_1.VOB", patterns),
              root + "/Heat/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(FilmFileFor(root + "/Heat/VIDEO_TS/VIDEO_TS.IFO", patterns),
              root + "/Heat/VIDEO_TS/VIDEO_TS.IFO");
    EXPECT_EQ(FilmFileFor(root + "/Broken/BDMV/STREAM/00000.m2ts", patterns), std::nullopt);
    EXPECT_EQ(FilmFileFor(root + "/Alien.mkv", patterns), root + "/Alien.mkv");
    EXPECT_EQ(FilmFileFor(root + "/notes.txt", patterns), std::nullopt);
}

TEST(FolderWalkTest, FilmInLibraryFollowsTheWalksRules) {
    TempHome home;
    LoadSettings();
    TempDir library;
    test::MakeFixtureLibrary(library.path());
    const auto root = library.path().string();
    const auto patterns = Rules().patterns;
    const auto film = [&](const std::string& file, bool skipExtras) {
        return FilmInLibrary(root, root + "/" + file, patterns, skipExtras);
    };
    EXPECT_EQ(film("Kill Bill/Kill.Bill.Vol.1.2003.CD2.mkv", true),
              root + "/Kill Bill/Kill.Bill.Vol.1.2003.CD1.mkv");
    EXPECT_EQ(film("Inception (2010)/BDMV/STREAM/00001.m2ts", true),
              root + "/Inception (2010)/BDMV/index.bdmv");
    EXPECT_EQ(film("Alien (1979)/Extras/Making Of.mkv", true), std::nullopt);
    EXPECT_EQ(film("Alien (1979)/Extras/Making Of.mkv", false),
              root + "/Alien (1979)/Extras/Making Of.mkv");
    EXPECT_EQ(film(".Trash-1000/files/Deleted.Film.mkv", true), std::nullopt);
}

}  // namespace
}  // namespace cineshelf
