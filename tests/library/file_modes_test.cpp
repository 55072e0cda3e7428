// Who may read what CineShelf writes: the settings hold the password's hash and the movie
// database's key, so they are the owner's alone, and so are the folders CineShelf makes.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "library/atomic_file.h"
#include "library/program_folder.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

TEST(FileModesTest, TheSettingsFileIsWrittenForItsOwnerAlone) {
    test::TempHome home;
    WriteSetting(ini::kSecuritySection, ini::kPassword, "$argon2id$...");
    EXPECT_EQ(ModeOf(SettingsFilePath()), 0600u);

    // A file an older version left readable by everyone is fixed by the next save.
    test::WriteFile(SettingsFilePath(), "[联网设置]\n密钥=abc\n");
    ASSERT_EQ(::chmod(SettingsFilePath().c_str(), 0644), 0);
    WriteSettings({{ini::kPosterSection, ini::kCornerRadius, "4"}});
    EXPECT_EQ(ModeOf(SettingsFilePath()), 0600u);
    EXPECT_EQ(test::ReadFile(SettingsFilePath()), "[联网设置]\n密钥=abc\n[海报设置]\n圆角=4\n");
}

TEST(FileModesTest, SharedWritesStayReadable) {
    test::TempDir dir;
    const mode_t umask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(dir.path() / "movie.nfo", "<movie/>"));
    ASSERT_TRUE(
        WriteFileAtomically(dir.path() / "secret", "x", Durability::kCache, FileAccess::kPrivate));
    ::umask(umask);
    EXPECT_EQ(ModeOf(dir.path() / "movie.nfo"), 0644u);
    EXPECT_EQ(ModeOf(dir.path() / "secret"), 0600u);
}

TEST(FileModesTest, AFolderCineShelfMakesIsPrivateAndAUsersFolderKeepsItsMode) {
    test::TempDir dir;
    const fs::path made = dir.path() / "share" / "cineshelf";
    const mode_t umask = ::umask(0);  // even a permissive umask gives no one else access
    EXPECT_TRUE(CreatePrivateFolder(made));
    ::umask(umask);
    EXPECT_EQ(ModeOf(made), 0700u);

    const fs::path users = dir.path() / "mine";
    fs::create_directory(users);
    ASSERT_EQ(::chmod(users.c_str(), 0755), 0);
    EXPECT_TRUE(CreatePrivateFolder(users));
    EXPECT_EQ(ModeOf(users), 0755u) << "never chmod a folder the user made";

    test::WriteFile(dir.path() / "file", "");
    EXPECT_FALSE(CreatePrivateFolder(dir.path() / "file"));
}

TEST(FileModesTest, TheStoreFolderIsMadePrivate) {
    test::TempHome home;
    VideoDatabase store;
    store.Create();
    EXPECT_EQ(ModeOf(DataFolder()), 0700u);
}

}  // namespace
}  // namespace cineshelf
