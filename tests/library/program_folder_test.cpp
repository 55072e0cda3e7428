/*
 * Tests where CineShelf keeps the user's files. ChooseProgramFolder works on plain
 * ProgramFolderFacts, so each layout can be given without touching the disk. IsInstalledCopy and
 * InstalledShareFolder are checked against real folder trees that hold the resource archive beside
 * the executable, under share/cineshelf, in both places or nowhere. The remaining tests cover
 * IsWritableFolder and the CINESHELF_HOME variable, as read by ProgramFolderOverride,
 * ProgramFolder and DataFolder.
 */
#include "library/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

struct FolderCase {
    const char* name;
    ProgramFolderFacts facts;
    const char* expected;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

// The executable folder is always /opt/films/bin; the arguments fill the remaining facts in their
// declared order.
ProgramFolderFacts Facts(bool writable, bool installed, std::string cineshelfHome,
                         std::string xdgDataHome, std::string home) {
    return {"/opt/films/bin",       writable,       installed, std::move(cineshelfHome),
            std::move(xdgDataHome), std::move(home)};
}

class ChooseProgramFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(ChooseProgramFolderTest, PicksTheFolderForTheUsersFiles) {
    EXPECT_EQ(ChooseProgramFolder(GetParam().facts), std::filesystem::path(GetParam().expected));
}

// From these cases: a non-empty CINESHELF_HOME wins; otherwise a writable folder that is not an
// installed copy is used as it stands; otherwise an absolute XDG data home plus "cineshelf";
// otherwise home plus ".local/share/cineshelf"; and with neither, the executable folder, even when
// it is read-only. An installed copy goes to the XDG folder even when it is writable (the root
// case).
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChooseProgramFolderTest,
    testing::Values(
        FolderCase{"HomeVariableBeatsAWritableFolder",
                   Facts(true, false, "/srv/shelf", "/x", "/home/u"), "/srv/shelf"},
        FolderCase{"HomeVariableBeatsAnInstalledCopy",
                   Facts(false, true, "/srv/shelf", "/x", "/home/u"), "/srv/shelf"},
        FolderCase{"PortableWhenWritable", Facts(true, false, "", "/x", "/home/u"),
                   "/opt/films/bin"},
        FolderCase{"InstalledCopyWritableByRootStillUsesXdg",
                   Facts(true, true, "", "/root/.data", "/root"), "/root/.data/cineshelf"},
        FolderCase{"ReadOnlyFolderUsesXdgDataHome",
                   Facts(false, false, "", "/home/u/.data", "/home/u"), "/home/u/.data/cineshelf"},
        FolderCase{"ReadOnlyFolderWithoutXdgUsesTheDefault", Facts(false, false, "", "", "/home/u"),
                   "/home/u/.local/share/cineshelf"},
        FolderCase{"RelativeXdgDataHomeIsIgnored", Facts(false, true, "", "data", "/home/u"),
                   "/home/u/.local/share/cineshelf"},
        FolderCase{"NoHomeAtAllFallsBackToTheExecutableFolder", Facts(false, true, "", "", ""),
                   "/opt/films/bin"}),
    test::CaseName());

// Lays out a prefix: <root>/bin and, as asked, an archive beside it and/or in share/cineshelf.
struct Prefix {
    Prefix(bool besideExecutable, bool inShare) {
        std::filesystem::create_directories(bin());
        if (besideExecutable) test::WriteFile(bin() / kResourceArchive, "qres");
        if (inShare) test::WriteFile(root.path() / "share/cineshelf" / kResourceArchive, "qres");
    }
    std::filesystem::path bin() const { return root.path() / "bin"; }
    test::TempDir root;
};

struct LayoutCase {
    const char* name;
    bool besideExecutable;
    bool inShare;
    bool installed;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class InstalledCopyTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(InstalledCopyTest, TellsAnInstalledCopyFromABuildOrAPortableCopy) {
    const Prefix prefix(GetParam().besideExecutable, GetParam().inShare);
    EXPECT_EQ(IsInstalledCopy(prefix.bin()), GetParam().installed);
    // The share folder is always <root>/share/cineshelf worked out from bin, whether or not an
    // archive lies there.
    EXPECT_EQ(InstalledShareFolder(prefix.bin()), prefix.root.path() / "share/cineshelf");
}

// A copy counts as installed only when the archive is in share/cineshelf and not beside the
// executable; one beside it marks a build or portable copy even if share also holds one.
INSTANTIATE_TEST_SUITE_P(Layouts, InstalledCopyTest,
                         testing::Values(LayoutCase{"Installed", false, true, true},
                                         LayoutCase{"BuildOrPortable", true, false, false},
                                         LayoutCase{"ArchiveBesideWins", true, true, false},
                                         LayoutCase{"NoArchiveAnywhere", false, false, false}),
                         test::CaseName());

TEST(ProgramFolderTest, WritableFolderChecks) {
    test::TempDir dir;
    EXPECT_TRUE(IsWritableFolder(dir.path()));
    EXPECT_FALSE(IsWritableFolder(dir.path() / "missing"));
    test::WriteFile(dir.path() / "file", "x");
    // A regular file is not a folder, even when it is writable.
    EXPECT_FALSE(IsWritableFolder(dir.path() / "file"));
    // Root can write to a folder without owner write permission, so the permission check runs only
    // for other users.
    if (::geteuid() != 0) {  // root writes anywhere; the decision itself is tested above
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        EXPECT_FALSE(IsWritableFolder(dir.path()));
    }
}

TEST(ProgramFolderTest, HomeVariableNamesTheProgramAndDataFolders) {
    const test::TempHome home;
    // TempHome points the variable at its folder, so the override, the program folder and the
    // "Data" folder under it all follow that path.
    EXPECT_EQ(ProgramFolderOverride(), home.path());
    EXPECT_EQ(ProgramFolder(), home.path());
    EXPECT_EQ(DataFolder(), home.path() / "Data");
}

TEST(ProgramFolderTest, BuildFolderIsTheProgramFolderWithoutTheVariable) {
    ::unsetenv("CINESHELF_HOME");
    EXPECT_TRUE(ProgramFolderOverride().empty());
    const auto executable = ExecutableFolder();
    if (!IsWritableFolder(executable) || IsInstalledCopy(executable)) {
        GTEST_SKIP() << "the test executables are not in a writable build folder";
    }
    EXPECT_EQ(ProgramFolder(), executable);
}

}  // namespace
}  // namespace cineshelf
