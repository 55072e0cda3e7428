// Faults found by fuzzing the settings file reader and writer, kept so they stay fixed.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "library/ini_file.h"
#include "library/settings.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using test::ReadFile;
using test::TempHome;
using test::WriteFile;

struct LineBreakCase {
    const char* name;
    std::string section;
    std::string key;
    std::string value;
};

void PrintTo(const LineBreakCase& c, std::ostream* out) { *out << c.name; }

class IniLineBreakTest : public testing::TestWithParam<LineBreakCase> {};

// A folder named with a line break must not add a section or a key to the settings file
// (here: clear the password); the whole write is refused and the file stays as it was.
TEST_P(IniLineBreakTest, WriteIsRefusedAndTheFileKept) {
    TempHome home;
    const std::string before = "[安全设置]\r\n密码=0A0B\r\n[过滤]\r\n媒体库=/films\r\n";
    WriteFile(SettingsFilePath(), before);
    const auto& c = GetParam();
    EXPECT_THROW(WriteIniValue(SettingsFilePath(), c.section, c.key, c.value),
                 std::invalid_argument);
    EXPECT_EQ(ReadFile(SettingsFilePath()), before);
    LoadSettings();
    EXPECT_EQ(GetSettings().password, "0A0B");
    EXPECT_EQ(GetSettings().libraryFolders, std::vector<std::string>{"/films"});

    // Among several values written at once, one with a line break refuses them all.
    EXPECT_THROW(WriteIniValues(SettingsFilePath(), {{"播放设置", "播放器", "/usr/bin/mpv"},
                                                     {c.section, c.key, c.value}}),
                 std::invalid_argument);
    EXPECT_EQ(ReadFile(SettingsFilePath()), before);
}

INSTANTIATE_TEST_SUITE_P(
    IniLineBreak, IniLineBreakTest,
    testing::Values(LineBreakCase{"LfInValue", "过滤", "媒体库", "/films|/x\n[安全设置]\n密码="},
                    LineBreakCase{"CrLfInValue", "过滤", "媒体库", "/a\r\n[安全设置]\r\n密码="},
                    LineBreakCase{"LoneCrInValue", "过滤", "媒体库", "/a\r"},
                    LineBreakCase{"LfInKey", "过滤", "媒体库\n密码", "x"},
                    LineBreakCase{"LfInSection", "过滤]\n[安全设置", "密码", ""}),
    test::CaseName());

// Several values in one write: existing keys change in place (any letter case), new keys join
// their section, a new section goes at the end, and the file keeps its CR LF line ends.
TEST(IniValues, SeveralKeysInOneWrite) {
    TempHome home;
    WriteFile(SettingsFilePath(), "[过滤]\r\n媒体库=/a\r\n\r\n[海报墙]\r\nRadius=3\r\n");
    WriteIniValues(SettingsFilePath(), {{"过滤", "媒体库", "/b"},
                                        {"海报墙", "radius", "8"},
                                        {"过滤", "监视媒体库", "0"},
                                        {"播放设置", "播放器", "mpv"},
                                        {"播放设置", "播放器", "vlc"}});
    EXPECT_EQ(ReadFile(SettingsFilePath()),
              "[过滤]\r\n媒体库=/b\r\n监视媒体库=0\r\n\r\n[海报墙]\r\nradius=8\r\n"
              "[播放设置]\r\n播放器=vlc\r\n");
}

TEST(IniLineBreak, OtherControlCharactersAreStoredAsTheyAre) {
    TempHome home;
    WriteSetting("播放设置", "播放器", "/opt/a\tb\x01c");
    EXPECT_EQ(ReadIniValue(SettingsFilePath(), "播放设置", "播放器"), "/opt/a\tb\x01c");
}

// Carriage returns at a line's end, in files with either line end: writing another key keeps
// every value as the reader took it before (one carriage return is the line end's, any
// other the value's).
TEST(IniCarriageReturnTest, WritingAnotherKeyKeepsValuesEndingInACarriageReturn) {
    struct Case {
        const char* name;
        std::string content;
        std::string section;
        std::string key;
    };
    const Case cases[] = {
        // As the fuzzer found it: a byte-order mark inside a section name, bytes that are not
        // UTF-8 and bare carriage returns, without a final line end.
        {"FoundByTheFuzzer", "[\xE8\xEF\xBB\xBF\xBB\xA4]?\n\xE8[\xFF\xA4=\xE6]\xBB\x9F=\r\r",
         "\xE8\xEF\xBB\xBF\xBB\xA4", "\xE8[\xFF\xA4"},
        {"LfFile", "[a]\nk=v\r\r\nother=1\n", "a", "k"},
        {"CrLfFile", "[a]\r\nk=v\r\r\r\nother=1\r\n", "a", "k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        WriteFile(SettingsFilePath(), c.content);
        const auto before = ReadIniValue(SettingsFilePath(), c.section, c.key);
        ASSERT_TRUE(before.has_value());
        WriteIniValue(SettingsFilePath(), "网络设置", "TMDB密钥", "/usr/bin/mpv --fs");
        EXPECT_EQ(ReadIniValue(SettingsFilePath(), c.section, c.key), before);
        EXPECT_EQ(ReadIniValue(SettingsFilePath(), "网络设置", "TMDB密钥"), "/usr/bin/mpv --fs");
    }
}

}  // namespace
}  // namespace cineshelf
