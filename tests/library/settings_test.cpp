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
    EXPECT_EQ(s.videoPatterns,
              "*.wmv;*.asf;*.asx;*.rm;*.rmvb;*.mpg;*.mpeg;*.mpe;*.3gp;*.mov;*.mp4;*.m4v;*.avi;"
              "*.dat;*.mkv;*.flv;*.vob;*.bdmv;*.webm;*.ts;*.m2ts;*.mts;*.ogv;*.m2v;*.divx;*.iso");
    EXPECT_EQ(s.cornerRadius, "8");
    EXPECT_EQ(s.horizontalGap, "12");
    EXPECT_EQ(s.verticalGap, "12");
    EXPECT_EQ(s.titleAlign, "中");
    EXPECT_EQ(s.dateStyle, "年月日");
    EXPECT_TRUE(s.libraryFolders.empty());
    EXPECT_EQ(s.excludedFolders, "");
    EXPECT_EQ(s.player, "");
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath())) << "reading must not create the file";
}

TEST(SettingsTest, AddLibraryFolderKeepsEachFolderOnceAndRefusesUnkeepableNames) {
    TempHome home;
    LoadSettings();
    const struct {
        std::string folder;
        FolderAdded result;
    } steps[] = {
        {"/films/a", FolderAdded::kAdded},           {"/films/电影 b", FolderAdded::kAdded},
        {"/films/a", FolderAdded::kKnown},           {"/films/a|b", FolderAdded::kUnusable},
        {"/films/a\nb", FolderAdded::kUnusable},     {"/films/a\rb", FolderAdded::kUnusable},
        {"/films/a\u2028b", FolderAdded::kUnusable},
    };
    for (const auto& [folder, result] : steps) {
        EXPECT_EQ(AddLibraryFolder(folder), result) << folder;
    }
    EXPECT_EQ(GetSettings().libraryFolders,
              (std::vector<std::string>{"/films/a", "/films/电影 b"}));
    EXPECT_NE(ReadFile(SettingsFilePath()).find("媒体库=/films/a|/films/电影 b"),
              std::string::npos);
}

TEST(SettingsTest, LoadsEveryKeyFromTheFile) {
    TempHome home;
    WriteFile(SettingsFilePath(),
              "[过滤]\n读取格式=*.mkv\n不包含=sample\n忽略关键字=1080P;x264\n媒体库=/a|/b\n"
              "[海报设置]\n圆角=4\n横向间隔=20\n纵向间隔=30\n标题对齐=左\n副标题=年\n"
              "[播放设置]\n播放器=/usr/bin/mpv\n[安全设置]\n密码=0A0B0C\n");
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.videoPatterns, "*.mkv");
    EXPECT_EQ(s.excludedFolders, "sample");
    EXPECT_EQ(s.ignoredWords, "1080P;x264");
    EXPECT_EQ(s.libraryFolders, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(s.cornerRadius, "4");
    EXPECT_EQ(s.horizontalGap, "20");
    EXPECT_EQ(s.verticalGap, "30");
    EXPECT_EQ(s.titleAlign, "左");
    EXPECT_EQ(s.dateStyle, "年");
    EXPECT_EQ(s.player, "/usr/bin/mpv");
    EXPECT_EQ(s.password, "0A0B0C");
}

TEST(SettingsTest, EmptyValueIsNotTheDefaultAndTrailingBarGivesEmptyFolder) {
    TempHome home;
    WriteFile(SettingsFilePath(), "[过滤]\n读取格式=\n媒体库=/a|\n");
    LoadSettings();
    const auto s = GetSettings();
    EXPECT_EQ(s.videoPatterns, "");
    EXPECT_EQ(s.libraryFolders, (std::vector<std::string>{"/a", ""}));
}

TEST(SettingsTest, LongValueIsCutTo2047Characters) {
    TempHome home;
    std::string folders;
    for (int i = 0; i < 600; ++i) folders += "/电影/库|";  // 3000 characters, most multi-byte
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, folders);
    const auto value = ReadSetting(ini::kFilterSection, ini::kLibraryFolders);
    std::size_t characters = 0;
    for (unsigned char c : value) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 2047u);
    EXPECT_TRUE(folders.starts_with(value));

    EXPECT_EQ(ReadSetting("x", "y", std::string(3000, 'a')).size(), 2047u);
}

TEST(SettingsTest, DefaultLosesTrailingBlanks) {
    TempHome home;
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kVideoPatterns, kDefaultVideoPatterns).back(),
              'o');
    EXPECT_EQ(ReadSetting("a", "b"), "");
}

TEST(SettingsTest, WriteCreatesFileKeepsOtherLinesAndWritesEmptyValues) {
    TempHome home;
    WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "sample;demo");
    WriteSetting(ini::kPlaySection, ini::kPlayer, "/usr/bin/mpv");
    WriteSetting(ini::kFilterSection, ini::kIgnoredWords, "");
    WriteSetting(ini::kFilterSection, ini::kExcludedFolders, "demo");
    EXPECT_EQ(ReadFile(SettingsFilePath()),
              "[过滤]\n不包含=demo\n忽略关键字=\n[播放设置]\n播放器=/usr/bin/mpv\n");
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kIgnoredWords, "default"), "");
    // Nothing but the settings file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SettingsTest, RefusedWriteNamesTheFullPath) {
    TempHome home;
    std::filesystem::create_directory(SettingsFilePath());  // a folder in the file's place
    try {
        WriteSetting(ini::kFilterSection, ini::kIgnoredWords, "x");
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
    EXPECT_EQ(s.excludedFolders, "sample");
    EXPECT_EQ(s.ignoredWords, "x\xFFy");
    EXPECT_EQ(s.cornerRadius, "3");

    // A write keeps the file's CRLF line ends and its other lines.
    WriteSetting(ini::kPosterSection, ini::kCornerRadius, "5");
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
    ChangeSettings([](Settings& s) { s.unlockState = 1; });
    auto copy = GetSettings();
    copy.videoPatterns = "changed";
    LoadSettings();
    EXPECT_EQ(GetSettings().unlockState, 1);
    EXPECT_NE(GetSettings().videoPatterns, "changed");
}

TEST(SettingsTest, CopiesAreWholeWhileAnotherThreadReloads) {
    TempHome home;
    LoadSettings();
    std::atomic<bool> stop{false};
    std::jthread writer([&] {
        int n = 0;
        while (!stop) {
            ChangeSettings([&](Settings& s) {
                const std::string v = std::to_string(n++);
                s.horizontalGap = v;
                s.verticalGap = v;
            });
        }
    });
    for (int i = 0; i < 20000; ++i) {
        const auto s = GetSettings();
        ASSERT_EQ(s.horizontalGap, s.verticalGap);
    }
    stop = true;
}

TEST(SettingsTest, WatchingTheLibraryIsOnUnlessTheValueIsZero) {
    struct Case {
        const char* stored;
        bool watches;
    };
    for (const Case& value :
         {Case{"", true}, Case{"1", true}, Case{" 1 ", true}, Case{"0", false}, Case{" 0 ", false},
          Case{"00", false}, Case{"2", true}, Case{"否", true}}) {
        Settings settings;
        settings.watchLibrary = value.stored;
        EXPECT_EQ(WatchesLibrary(settings), value.watches) << "\"" << value.stored << "\"";
    }
    // A file without the key keeps the default, on.
    test::TempHome home;
    LoadSettings();
    EXPECT_EQ(GetSettings().watchLibrary, "1");
    WriteSetting(ini::kFilterSection, ini::kWatchLibrary, "0");
    LoadSettings();
    EXPECT_FALSE(WatchesLibrary(GetSettings()));
}

TEST(SettingsTest, SamplesExtrasAndTrashAreLeftOutUnlessTurnedOff) {
    for (const auto& [stored, skips] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {"1", true}, {"0", false}, {" 0 ", false}, {"2", true}}) {
        Settings settings;
        settings.skipExtras = stored;
        EXPECT_EQ(SkipsExtras(settings), skips) << "\"" << stored << "\"";
    }
    test::TempHome home;
    LoadSettings();
    EXPECT_EQ(GetSettings().skipExtras, "1") << "a file without the key keeps the default, on";
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kExcludedFolders, kDefaultExcludedFolders),
              "sample;demo");
    WriteSetting(ini::kFilterSection, ini::kSkipExtras, "0");
    LoadSettings();
    EXPECT_FALSE(SkipsExtras(GetSettings()));
    EXPECT_EQ(ReadSetting("过滤", "忽略样片花絮"), "0");
}

}  // namespace
}  // namespace cineshelf
