// Settings files that are not what they should be: the program starts on its defaults and
// never writes over what it could not read.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "library/ini_file.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

namespace fs = std::filesystem;

struct OddFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

void PrintTo(const OddFile& odd, std::ostream* out) { *out << odd.name; }

class OddSettingsFileTest : public testing::TestWithParam<OddFile> {};

TEST_P(OddSettingsFileTest, ReadsAsMissingAndRefusesToWrite) {
    test::TempDir dir;
    const auto file = dir.path() / "设置.ini";
    GetParam().make(file);
    const auto before = fs::symlink_status(file).type();
    const auto size = fs::is_regular_file(file) ? fs::file_size(file) : 0;

    EXPECT_EQ(ReadIniValue(file, "过滤", "媒体库"), std::nullopt);
    EXPECT_THROW(WriteIniValue(file, "过滤", "媒体库", "/films"), IniWriteError);
    EXPECT_EQ(fs::symlink_status(file).type(), before) << "the file was replaced";
    if (before == fs::file_type::regular) {
        EXPECT_EQ(fs::file_size(file), size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OddSettingsFileTest,
    testing::Values(
        // Opening a FIFO for reading would wait for a writer for ever.
        OddFile{"Fifo", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }},
        // Reading would never end.
        OddFile{"EndlessDevice",
                [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
        OddFile{"Folder", [](const fs::path& file) { fs::create_directory(file); }},
        OddFile{"OverOneMegabyte",
                [](const fs::path& file) {
                    test::WriteFile(file, "[过滤]\n媒体库=/films\n" + std::string(1 << 20, ';'));
                }}),
    test::CaseName());

// The file cannot be read, but its folder can be written: a write that took the file for
// empty would rename one key over all the others.
TEST(OddSettingsFileTest, AFileWithoutReadPermissionIsNeverReplaced) {
    test::TempDir dir;
    const auto file = dir.path() / "设置.ini";
    const std::string settings = "[过滤]\n媒体库=/films\n[安全设置]\n密码=x\n";
    test::WriteFile(file, settings);
    fs::permissions(dir.path(), fs::perms::all);
    // 0: as it should be, 1: the value was read, 2: the write went through.
    const auto check = [&] {
        if (ReadIniValue(file, "过滤", "媒体库").has_value()) return 1;
        try {
            WriteIniValue(file, "播放设置", "播放器", "mpv");
        } catch (const IniWriteError&) {
            return 0;
        }
        return 2;
    };
    if (::geteuid() != 0) {
        fs::permissions(file, fs::perms::none);
        EXPECT_EQ(check(), 0);
        fs::permissions(file, fs::perms::owner_read);
    } else {
        // Root reads anything: the check runs as "nobody" in a child process.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        const pid_t child = ::fork();
        if (child == 0) {
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, 2: written, 3: could not become nobody";
    }
    EXPECT_EQ(test::ReadFile(file), settings);
}

TEST(OddSettingsFileTest, AFileJustUnderTheLimitIsRead) {
    test::TempDir dir;
    const auto file = dir.path() / "设置.ini";
    test::WriteFile(file, std::string((1 << 20) - 100, '\n') + "[过滤]\n媒体库=/films\n");
    EXPECT_EQ(ReadIniValue(file, "过滤", "媒体库"), "/films");
}

}  // namespace
}  // namespace cineshelf
