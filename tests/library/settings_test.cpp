#include "library/settings.h"

#include <gtest/gtest.h>

#include <thread>

#include "library/ini_file.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::ReadFile;
using test::TempHome;
using test::WriteFile;

TEST(SettingsTest, DefaultsApplyWithoutAFile) {
    TempHome home;
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.dwFormat,
              "*.wmv;*.asf;*.asx;*.rm;*.rmvb;*.mpg;*.mpeg;*.mpe;*.3gp;*.mov;*.mp4;*.m4v;*.avi;"
              "*.dat;*.mkv;*.flv;*.vob;*.bdmv;*.webm;*.ts;*.m2ts;*.mts;*.ogv;*.m2v;*.divx;*.iso");
    EXPECT_EQ(s.dwSmallimg_Range, "8");
    EXPECT_EQ(s.dwHspacer, "12");
    EXPECT_EQ(s.dwVspacer, "12");
    EXPECT_EQ(s.dwTitleAlign, "中");
    EXPECT_EQ(s.dwTitleMode, "年月日");
    EXPECT_TRUE(s.dwDirList.empty());
    EXPECT_EQ(s.dwNoFolders, "");
    EXPECT_EQ(s.dwPlayerPath, "");
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath())) << "reading must not create the file";
}

TEST(SettingsTest, LoadsEveryKeyFromTheFile) {
    TempHome home;
    WriteFile(SettingsFilePath(),
              "[过滤]\n读取格式=*.mkv\n不包含=sample\n忽略关键字=1080P;x264\n媒体库=/a|/b\n"
              "[海报设置]\n圆角=4\n横向间隔=20\n纵向间隔=30\n标题对齐=左\n副标题=年\n"
              "[播放设置]\n播放器=/usr/bin/mpv\n[安全设置]\n密码=0A0B0C\n");
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.dwFormat, "*.mkv");
    EXPECT_EQ(s.dwNoFolders, "sample");
    EXPECT_EQ(s.dwNoText, "1080P;x264");
    EXPECT_EQ(s.dwDirList, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(s.dwSmallimg_Range, "4");
    EXPECT_EQ(s.dwHspacer, "20");
    EXPECT_EQ(s.dwVspacer, "30");
    EXPECT_EQ(s.dwTitleAlign, "左");
    EXPECT_EQ(s.dwTitleMode, "年");
    EXPECT_EQ(s.dwPlayerPath, "/usr/bin/mpv");
    EXPECT_EQ(s.dwPassword, "0A0B0C");
}

TEST(SettingsTest, EmptyValueIsNotTheDefaultAndTrailingBarGivesEmptyFolder) {
    TempHome home;
    WriteFile(SettingsFilePath(), "[过滤]\n读取格式=\n媒体库=/a|\n");
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.dwFormat, "");
    EXPECT_EQ(s.dwDirList, (std::vector<std::string>{"/a", ""}));
}

TEST(SettingsTest, LongValueIsCutTo2047Characters) {
    TempHome home;
    std::string folders;
    for (int i = 0; i < 600; ++i) folders += "/电影/库|";  // 3000 characters, most multi-byte
    WriteSetting(ini::kFilter, ini::kDirList, folders);
    const auto value = ReadSetting(ini::kFilter, ini::kDirList);
    std::size_t characters = 0;
    for (unsigned char c : value) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 2047u);
    EXPECT_TRUE(folders.starts_with(value));

    EXPECT_EQ(ReadSetting("x", "y", std::string(3000, 'a')).size(), 2047u);
}

TEST(SettingsTest, DefaultLosesTrailingBlanks) {
    TempHome home;
    EXPECT_EQ(ReadSetting(ini::kFilter, ini::kFormat, kDefaultFormats).back(), 'o');
    EXPECT_EQ(ReadSetting("a", "b"), "");
}

TEST(SettingsTest, WriteCreatesFileKeepsOtherLinesAndWritesEmptyValues) {
    TempHome home;
    WriteSetting(ini::kFilter, ini::kNoFolders, "sample;demo");
    WriteSetting(ini::kPlay, ini::kPlayer, "/usr/bin/mpv");
    WriteSetting(ini::kFilter, ini::kNoText, "");
    WriteSetting(ini::kFilter, ini::kNoFolders, "demo");
    EXPECT_EQ(ReadFile(SettingsFilePath()),
              "[过滤]\n不包含=demo\n忽略关键字=\n[播放设置]\n播放器=/usr/bin/mpv\n");
    EXPECT_EQ(ReadSetting(ini::kFilter, ini::kNoText, "default"), "");
    // Nothing but the settings file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SettingsTest, RefusedWriteNamesTheFullPath) {
    TempHome home;
    std::filesystem::create_directory(SettingsFilePath());  // a folder in the file's place
    try {
        WriteSetting(ini::kFilter, ini::kNoText, "x");
        FAIL() << "write to a folder succeeded";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + SettingsFilePath().string());
    }
}

TEST(SettingsTest, BadLinesAreSkippedAndEverythingElseLoads) {
    TempHome home;
    WriteFile(SettingsFilePath(),
              "\xEF\xBB\xBF; a comment\r\n[过滤\r\ngarbage line\r\n[过滤]\r\n不包含 = sample \r\n"
              "\xFF\xFE broken \xC3\r\n=no key\r\n忽略关键字=x\xFFy\r\n"
              "[海报设置]\r\n圆角=3");
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.dwNoFolders, "sample");
    EXPECT_EQ(s.dwNoText, "x\xFFy");
    EXPECT_EQ(s.dwSmallimg_Range, "3");

    // A write keeps the file's CRLF line ends and its other lines.
    WriteSetting(ini::kPoster, ini::kRadius, "5");
    const auto content = ReadFile(SettingsFilePath());
    EXPECT_NE(content.find("圆角=5\r\n"), std::string::npos);
    EXPECT_NE(content.find("garbage line\r\n"), std::string::npos);
}

TEST(SettingsTest, KeysAndSectionsMatchRegardlessOfAsciiCase) {
    TempHome home;
    WriteFile(SettingsFilePath(), "[Section]\nKey=1\n");
    EXPECT_EQ(ReadSetting("SECTION", "key"), "1");
    WriteSetting("section", "KEY", "2");
    EXPECT_EQ(ReadFile(SettingsFilePath()), "[Section]\nKEY=2\n");
}

TEST(SettingsTest, ReloadKeepsUnlockStateAndCopiesAreIndependent) {
    TempHome home;
    LoadSettings();
    ChangeSettings([](IniConfigData& s) { s.dwIsAdmin = 1; });
    auto copy = GetSettings();
    copy.dwFormat = "changed";
    LoadSettings();
    EXPECT_EQ(GetSettings().dwIsAdmin, 1);
    EXPECT_NE(GetSettings().dwFormat, "changed");
}

TEST(SettingsTest, CopiesAreWholeWhileAnotherThreadReloads) {
    TempHome home;
    LoadSettings();
    std::atomic<bool> stop{false};
    std::jthread writer([&] {
        int n = 0;
        while (!stop) {
            ChangeSettings([&](IniConfigData& s) {
                const std::string v = std::to_string(n++);
                s.dwHspacer = v;
                s.dwVspacer = v;
            });
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const auto s = GetSettings();
        ASSERT_EQ(s.dwHspacer, s.dwVspacer);
    }
    stop = true;
}

}  // namespace
}  // namespace cineshelf
