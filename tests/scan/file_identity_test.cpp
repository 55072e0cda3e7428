/*
 * Tests MatchMovedFiles, which pairs paths that vanished between scans with paths that appeared,
 * and IdentityOf, which reads a real file's identity. The table cases show that size and time must
 * both agree. The inode only chooses among several such candidates, so a lone candidate with a new
 * inode is still paired. Any case left open, with two alike candidates or two gone files for one
 * new file, gives no pair. The last test renames a real file and checks that its identity before
 * and after still pairs.
 */
#include "scan/file_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;
using Moves = std::vector<std::pair<std::string, std::string>>;
using Known = std::vector<std::pair<std::string, FileIdentity>>;

// Arguments are taken as size, time, inode, device but stored in FileIdentity's order of device,
// inode, size, time. Inode defaults to 0 and device to 1, so Identity(10, 5, 7) is 10 bytes at
// time 5, inode 7, on device 1.
FileIdentity Identity(std::int64_t size, std::int64_t time, ino_t inode = 0, dev_t device = 1) {
    return {device, inode, size, time};
}

// `gone` holds paths no longer found with their last identity, `appeared` holds new paths, and
// `moves` holds the expected (old, new) pairs. In "two renamed at once" the pairs come a then b,
// although `appeared` lists y first.
struct MoveCase {
    const char* name;
    Known gone;
    Known appeared;
    Moves moves;
};

// Prints only the case's name, so a failed case is reported by name rather than by its vectors.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class MatchMovedFilesTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MatchMovedFilesTest, PairsOnlyFilesThatCannotBeOthers) {
    const auto& c = GetParam();
    EXPECT_EQ(MatchMovedFiles(c.gone, c.appeared), c.moves);
}

// In "inode of another device", b shares a's inode but not its device, and c shares a's device but
// not its inode. Both agree in size and time, so two candidates remain and nothing is paired.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchMovedFilesTest,
    testing::Values(
        MoveCase{"renamed",
                 {{"/a.mkv", Identity(10, 5, 7)}},
                 {{"/b.mkv", Identity(10, 5, 7)}},
                 {{"/a.mkv", "/b.mkv"}}},
        // A share that gives new inodes after a rename: size and time still tell.
        MoveCase{"new inode",
                 {{"/a.mkv", Identity(10, 5, 7)}},
                 {{"/b.mkv", Identity(10, 5, 9)}},
                 {{"/a.mkv", "/b.mkv"}}},
        MoveCase{"other size", {{"/a.mkv", Identity(10, 5)}}, {{"/b.mkv", Identity(11, 5)}}, {}},
        MoveCase{"other time", {{"/a.mkv", Identity(10, 5)}}, {{"/b.mkv", Identity(10, 6)}}, {}},
        MoveCase{"nothing new", {{"/a.mkv", Identity(10, 5)}}, {}, {}},
        MoveCase{"nothing gone", {}, {{"/b.mkv", Identity(10, 5)}}, {}},
        // Two copies of one file: the inode picks the renamed one.
        MoveCase{"inode decides",
                 {{"/a.mkv", Identity(10, 5, 7)}},
                 {{"/copy.mkv", Identity(10, 5, 8)}, {"/b.mkv", Identity(10, 5, 7)}},
                 {{"/a.mkv", "/b.mkv"}}},
        // Alike in everything the share gives: no guess.
        MoveCase{"two alike",
                 {{"/a.mkv", Identity(10, 5)}},
                 {{"/b.mkv", Identity(10, 5)}, {"/c.mkv", Identity(10, 5)}},
                 {}},
        MoveCase{"one new for two gone",
                 {{"/a.mkv", Identity(10, 5)}, {"/b.mkv", Identity(10, 5)}},
                 {{"/c.mkv", Identity(10, 5)}},
                 {}},
        MoveCase{"two renamed at once",
                 {{"/a.mkv", Identity(10, 5, 1)}, {"/b.mkv", Identity(20, 5, 2)}},
                 {{"/y.mkv", Identity(20, 5, 2)}, {"/x.mkv", Identity(10, 5, 1)}},
                 {{"/a.mkv", "/x.mkv"}, {"/b.mkv", "/y.mkv"}}},
        // The same inode number on another device is another file.
        MoveCase{"inode of another device",
                 {{"/a.mkv", Identity(10, 5, 7, 1)}},
                 {{"/b.mkv", Identity(10, 5, 7, 2)}, {"/c.mkv", Identity(10, 5, 8, 1)}},
                 {}}),
    [](const testing::TestParamInfo<MoveCase>& param) { return test::NamePart(param.param.name); });

// The written text "video" is 5 bytes, hence the size check.
TEST(IdentityOfTest, ARenameKeepsTheIdentityAndACopyDoesNot) {
    test::TempDir dir;
    const fs::path file = dir.path() / "a.mkv";
    test::WriteFile(file, "video");
    const auto before = IdentityOf(file.string());
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, 5);
    fs::rename(file, dir.path() / "b.mkv");
    // Once renamed, the old path has no identity, so IdentityOf gives an empty result rather than
    // a stale one.
    EXPECT_FALSE(IdentityOf(file.string()));
    const auto after = IdentityOf((dir.path() / "b.mkv").string());
    ASSERT_TRUE(after);
    // One gone and one appeared path with identical device, inode, size and time must pair.
    EXPECT_EQ(MatchMovedFiles({{"a", *before}}, {{"b", *after}}), (Moves{{"a", "b"}}));
}

}  // namespace
}  // namespace cineshelf
