#include "metadata/media_probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "library/split_text.h"
#include "library/video_db.h"
#include "metadata/media_info.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

std::filesystem::path VideoFolder() {
    const auto real = test::RealFixtures();
    return real.empty() ? real : real / "video";
}

#define REQUIRE_VIDEOS()                                                 \
    if (VideoFolder().empty()) {                                         \
        GTEST_SKIP() << "the real-world fixtures are not in this clone"; \
    }

// The process-wide library, as the program loads it at start-up.
const MediaInfoLibrary& Library() {
    static const bool loaded = LoadMediaInfo();
    EXPECT_TRUE(loaded) << "libmediainfo0v5 is not installed";
    if (const auto* library = LoadedMediaInfo()) {
        return *library;
    }
    static const MediaInfoLibrary missing("libcineshelf-no-such-library.so.0");
    return missing;  // the tests then fail instead of crashing
}

// ---------------------------------------------------------------------------------------------
// INFO texts of the real videos, as MediaInfoLib 23.04 reads them.

struct VideoCase {
    const char* file;
    const char* info;
};

void PrintTo(const VideoCase& c, std::ostream* out) { *out << c.file; }

const VideoCase kVideos[] = {
    {"androidx-mkv_sample.mkv", "1080,720,108536,Matroska,31.024,3:2,AC-3,740KBS"},
    {"androidx-mkv_sample_with_chapters.mkv", "320,240,70976,Matroska,30.000,4:3,AAC,"},
    {"androidx-mkv_sample_with_srt.mkv", "1080,720,103299,Matroska,30.084,3:2,AC-3,560KBS"},
    {"androidx-mkv_full_blocks.mkv", ",,6020,Matroska,,,,"},
    {"pymediainfo-sample-subs-only.mkv", ",,6096,Matroska,,,,"},
    {"androidx-mp4_sample.mp4", "1080,720,101674,MPEG-4,29.970,3:2,AAC,718KBS"},
    {"androidx-mp4_sample_audio_only.mp4", ",,10571,MPEG-4,,,AAC,"},
    {"androidx-mp4_sample_video_only.mp4", "1080,720,91141,MPEG-4,29.970,3:2,,718KBS"},
    {"androidx-mp4_sample_mdat_too_long.mp4", "1080,720,101597,MPEG-4,29.970,3:2,AAC,718KBS"},
    {"androidx-mp4_sample_portrait.mp4", "720,1080,100772,MPEG-4,29.970,0.667,AAC,711KBS"},
    {"androidx-mp4_sample_rotate_and_reflect.mp4", "1080,720,101674,MPEG-4,29.970,3:2,AAC,718KBS"},
    {"androidx-mp4_silent-black-10s.mp4", "320,240,19832,MPEG-4,30.000,4:3,AAC,4628BS"},
    {"androidx-avi_sample-with-large-length.avi",
     "256,144,65658,AVI,30.000,16:9,MPEG Audio,79.5KBS"},
    {"androidx-ts_sample_h262_mpeg_audio.ts", "640,426,54520,MPEG-TS,29.970,3:2,MPEG Audio,"},
    {"androidx-ts_sample_h264.ts", "854,480,48880,MPEG-TS,,16:9,,"},
    {"androidx-vp9_bear-vp9.webm", "320,240,67504,WebM,29.970,4:3,,185KBS"},
    {"androidx-vp9_bear-vp9-odd-dimensions.webm", "161,121,31548,WebM,29.970,4:3,,235KBS"},
    {"androidx-mkv_bbb_1ch_12kHz_q10_vorbis.webm", ",,23417,WebM,,,Vorbis,"},
};

class RealVideoTest : public testing::TestWithParam<VideoCase> {};

TEST_P(RealVideoTest, InfoTextOfTheFile) {
    REQUIRE_VIDEOS();
    const auto result = ProbeFile(Library(), VideoFolder() / GetParam().file);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.info, GetParam().info);
}

// What the mediainfo command prints for `inform` on `file`: its first line.
std::string MediaInfoCommand(const std::filesystem::path& file, const std::string& inform) {
    const std::string command =
        "mediainfo '--Inform=" + inform + "' '" + file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out.substr(0, out.find('\n'));
}

TEST_P(RealVideoTest, AgreesWithTheMediainfoCommand) {
    REQUIRE_VIDEOS();
    if (std::system("command -v mediainfo >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "the mediainfo command is not installed";
    }
    const auto file = VideoFolder() / GetParam().file;
    // One line per stream; the probe reads stream 0 of each kind.
    const auto video =
        SplitText(MediaInfoCommand(file,
                                   "Video;%Width%|%Height%|%FrameRate%|%DisplayAspectRatio/String%|"
                                   "%BitRate/String%\\n"),
                  "|");
    const auto general = SplitText(MediaInfoCommand(file, "General;%FileSize%|%Format%"), "|");
    const auto audio = MediaInfoCommand(file, "Audio;%Format%\\n");
    ASSERT_EQ(general.size(), 2u);
    const auto v = [&video](std::size_t i) { return video.empty() ? std::string() : video.at(i); };
    const MediaValues expected{{v(0), v(1), general[0], general[1], v(2), v(3), audio, v(4)}};

    const auto ours = ProbeFile(Library(), file).info;
    const auto theirs = BuildInfoText(expected);
    EXPECT_EQ(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealVideoTest, testing::ValuesIn(kVideos),
                         [](const testing::TestParamInfo<VideoCase>& param) {
                             std::string name;
                             for (const char* c = param.param.file; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// A file the library knows, with tracks but none of them video, is no film: music, a
// soundtrack, subtitles alone. A file it cannot make out is not said to be one.
TEST(MediaProbeTest, TellsFilesWithoutAVideoTrack) {
    REQUIRE_VIDEOS();
    const std::set<std::string> withoutVideo = {
        "androidx-mkv_full_blocks.mkv", "pymediainfo-sample-subs-only.mkv",
        "androidx-mp4_sample_audio_only.mp4", "androidx-mkv_bbb_1ch_12kHz_q10_vorbis.webm"};
    for (const auto& video : kVideos) {
        EXPECT_EQ(ProbeFile(Library(), VideoFolder() / video.file).noVideoTrack,
                  withoutVideo.contains(video.file))
            << video.file;
    }
    test::TempDir dir;
    test::WriteFile(dir.path() / "notes.mkv", "not a video at all");
    test::WriteFile(dir.path() / "index.bdmv", "INDX0200");
    EXPECT_FALSE(ProbeFile(Library(), dir.path() / "notes.mkv").noVideoTrack);
    EXPECT_FALSE(ProbeFile(Library(), dir.path() / "index.bdmv").noVideoTrack);
    EXPECT_FALSE(ProbeFile(Library(), dir.path() / "missing.mkv").noVideoTrack);
}

TEST(MediaProbeTest, MatroskaWithAacParsesToItsShortName) {
    REQUIRE_VIDEOS();
    const auto info =
        ProbeFile(Library(), VideoFolder() / "androidx-mkv_sample_with_chapters.mkv").info;
    const TechnicalInfo data = ParseInfoText(info);
    EXPECT_EQ(data.width, 320);
    EXPECT_EQ(data.height, 240);
    EXPECT_EQ(data.containerFormat, "Matroska");
    EXPECT_EQ(ShortContainerName(data.containerFormat), "MKV");
    EXPECT_EQ(data.audioFormat, "AAC");
    EXPECT_EQ(FormatFrameRate(data.frameRate), "30FPS");
    EXPECT_EQ(FormatFileSize(data.fileSize), "69.31KB");
}

TEST(MediaProbeTest, UnreadableFilesGetSevenCommas) {
    test::TempDir dir;
    test::WriteFile(dir.path() / "notes.txt", "not a video at all\n");
    std::filesystem::create_directories(dir.path() / "folder.mkv");
    test::WriteFile(dir.path() / "locked.mkv", "x");
    std::filesystem::permissions(dir.path() / "locked.mkv", std::filesystem::perms::none);

    EXPECT_EQ(ProbeFile(Library(), dir.path() / "missing.mkv").info, ",,,,,,,");
    EXPECT_FALSE(ProbeFile(Library(), dir.path() / "missing.mkv").opened);
    EXPECT_EQ(ProbeFile(Library(), dir.path() / "folder.mkv").info, ",,,,,,,");
    if (::geteuid() != 0) {  // root reads it anyway
        EXPECT_EQ(ProbeFile(Library(), dir.path() / "locked.mkv").info, ",,,,,,,");
    }
    // A readable file that is no video: only its size is known.
    EXPECT_EQ(ProbeFile(Library(), dir.path() / "notes.txt").info, ",,19,,,,,");
}

TEST(MediaProbeTest, NonAsciiAndNonUtf8NamesAreProbed) {
    REQUIRE_VIDEOS();
    const auto original = VideoFolder() / "androidx-mkv_sample.mkv";
    const std::string expected = "1080,720,108536,Matroska,31.024,3:2,AC-3,740KBS";
    // The test process runs in the "C" locale, where the library alone fails on these names.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    test::TempDir dir;
    for (const std::string name : {"电影 Amélie (2001).mkv", "caf\xE9 latin-1.mkv"}) {
        const auto link = dir.path() / name;
        std::filesystem::create_symlink(original, link);
        const auto result = ProbeFile(Library(), link);
        EXPECT_TRUE(result.opened) << name;
        EXPECT_EQ(result.info, expected) << name;
    }
    // The process's own locale is left alone.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

TEST(MediaProbeTest, ProbesFromSeveralThreadsAtOnce) {
    REQUIRE_VIDEOS();
    std::vector<std::string> results(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            threads.emplace_back([&results, t] {
                for (int i = 0; i < 5; ++i) {
                    results[t] = ProbeFile(Library(), VideoFolder() / kVideos[t].file).info;
                }
            });
        }
    }
    for (std::size_t t = 0; t < results.size(); ++t) EXPECT_EQ(results[t], kVideos[t].info);
}

// ---------------------------------------------------------------------------------------------
// Loading the library.

TEST(MediaInfoLoadTest, LoadsOncePerProcessFromAnyThread) {
    std::vector<int> results(4, -1);
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            threads.emplace_back([&results, t] { results[t] = LoadMediaInfo() ? 1 : 0; });
        }
    }
    EXPECT_THAT(results, ElementsAre(1, 1, 1, 1));
    const MediaInfoLibrary* first = LoadedMediaInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Usable());
    // Later calls keep the first library, whatever they name.
    EXPECT_TRUE(LoadMediaInfo("libcineshelf-no-such-library.so.0"));
    EXPECT_EQ(LoadedMediaInfo(), first);
}

class StoreProbeTest : public testing::Test {
  protected:
    void SetUp() override { store.Create(home.path() / "Data"); }
    void TearDown() override { store.Close(); }

    // Runs the probe and records what it hands over.
    std::size_t Probe(const MediaInfoLibrary& library, std::stop_token stop = {}) {
        return ProbeStore(
            store, library,
            [this](const std::string& path, const std::string& info) {
                results.emplace_back(path, info);
            },
            std::move(stop));
    }

    test::TempDir home;
    VideoDatabase store;
    std::vector<std::pair<std::string, std::string>> results;
};

TEST_F(StoreProbeTest, AMissingLibraryMeansNoProbe) {
    store.AddItem("Gone", (home.path() / "gone.mkv").string(), "", "");
    const MediaInfoLibrary missing("libcineshelf-no-such-library.so.0");
    EXPECT_FALSE(missing.Loaded());
    EXPECT_FALSE(missing.Usable());
    EXPECT_FALSE(missing.LoadError().empty());
    EXPECT_EQ(Probe(missing), 0u);
    EXPECT_THAT(results, IsEmpty());
    EXPECT_FALSE(ProbeFile(missing, home.path() / "gone.mkv").opened);
    EXPECT_EQ(store.GetItem((home.path() / "gone.mkv").string(), FilmColumn::kInfo), "");
}

TEST_F(StoreProbeTest, ALibraryWithoutTheEntryPointsIsNeverCalled) {
    store.AddItem("Gone", (home.path() / "gone.mkv").string(), "", "");
    const MediaInfoLibrary other("libsqlite3.so.0");
    EXPECT_TRUE(other.Loaded());
    EXPECT_FALSE(other.Usable());
    EXPECT_EQ(other.Api().New, nullptr);
    EXPECT_EQ(Probe(other), 0u);
    EXPECT_THAT(results, IsEmpty());
    EXPECT_EQ(ProbeFile(other, home.path() / "gone.mkv").info, ",,,,,,,");
}

TEST_F(StoreProbeTest, ProbesRowsWithoutInfoOnceAndNeverWritesTheStore) {
    REQUIRE_VIDEOS();
    const auto mkv = (VideoFolder() / "androidx-mkv_sample.mkv").string();
    const auto mp4 = (VideoFolder() / "androidx-mp4_sample.mp4").string();
    const auto avi = (VideoFolder() / "androidx-avi_sample-with-large-length.avi").string();
    const auto gone = (home.path() / "gone.mkv").string();
    store.AddItem("Sample", mkv, "", "2019");
    store.AddItem("Gone", gone, "", "");
    store.AddItem("Known", mp4, "", "");
    store.UpdateItem(mp4, FilmColumn::kInfo, "1,2,3,4,5,6,7,8");
    store.AddItem("Avi", avi, "", "");

    // The probe runs on a worker thread, as in the program.
    std::size_t probed = 0;
    std::jthread([&] { probed = Probe(Library()); }).join();

    EXPECT_EQ(probed, 3u);
    EXPECT_THAT(results,
                ElementsAre(Pair(mkv, "1080,720,108536,Matroska,31.024,3:2,AC-3,740KBS"),
                            Pair(gone, ",,,,,,,"),
                            Pair(avi, "256,144,65658,AVI,30.000,16:9,MPEG Audio,79.5KBS")));
    EXPECT_EQ(store.GetItem(mkv, FilmColumn::kInfo), "");  // the receiver stores, not the probe
    EXPECT_EQ(store.GetItem(mp4, FilmColumn::kInfo), "1,2,3,4,5,6,7,8");

    for (const auto& [path, info] : results) store.UpdateItem(path, FilmColumn::kInfo, info);
    results.clear();
    EXPECT_EQ(Probe(Library()), 0u);  // the missing file is not probed again either
    EXPECT_THAT(results, IsEmpty());

    store.UpdateItem(gone, FilmColumn::kInfo, "");  // an emptied text is probed again
    EXPECT_EQ(Probe(Library()), 1u);
    EXPECT_THAT(results, ElementsAre(Pair(gone, ",,,,,,,")));
}

TEST_F(StoreProbeTest, NamesTheFilesWithoutAVideoTrackAfterTheirResult) {
    REQUIRE_VIDEOS();
    const auto audio = (VideoFolder() / "androidx-mp4_sample_audio_only.mp4").string();
    const auto video = (VideoFolder() / "androidx-mp4_sample.mp4").string();
    store.AddItem("Soundtrack", audio, "", "");
    store.AddItem("Film", video, "", "");
    std::vector<std::string> events;
    ProbeStore(
        store, Library(),
        [&](const std::string& path, const std::string&) { events.push_back("result " + path); },
        {}, [&](const std::string& path) { events.push_back("no video " + path); });
    EXPECT_THAT(events, ElementsAre("result " + audio, "no video " + audio, "result " + video));
}

TEST_F(StoreProbeTest, StopsBetweenFiles) {
    for (int i = 0; i < 5; ++i) {
        store.AddItem("Film", (home.path() / ("film" + std::to_string(i) + ".mkv")).string(), "",
                      "");
    }
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(Probe(Library(), before.get_token()), 0u);
    EXPECT_THAT(results, IsEmpty());

    // Asked to stop while the second result is being handled: no third file is opened.
    std::stop_source during;
    std::size_t probed = 0;
    std::jthread worker([&] {
        probed = ProbeStore(
            store, Library(),
            [&](const std::string& path, const std::string& info) {
                results.emplace_back(path, info);
                if (results.size() == 2) during.request_stop();
            },
            during.get_token());
    });
    worker.join();
    EXPECT_EQ(probed, 2u);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].first, (home.path() / "film1.mkv").string());
}

TEST_F(StoreProbeTest, TheDefaultProbeUsesTheLoadedLibrary) {
    store.AddItem("Gone", (home.path() / "gone.mkv").string(), "", "");
    ASSERT_TRUE(LoadMediaInfo());
    EXPECT_EQ(
        ProbeStore(store, [this](const std::string& path,
                                 const std::string& info) { results.emplace_back(path, info); }),
        1u);
    EXPECT_THAT(results, ElementsAre(Pair((home.path() / "gone.mkv").string(), ",,,,,,,")));
}

// ---------------------------------------------------------------------------------------------
// Parsing and formatting.

TEST(BuildInfoTextTest, JoinsTheFieldsAndSqueezesTheBitRate) {
    EXPECT_EQ(
        BuildInfoText({{"1920", "1080", "123", "Matroska", "23.976", "16:9", "AAC", "5 000 kb/s"}}),
        "1920,1080,123,Matroska,23.976,16:9,AAC,5000KBS");
    EXPECT_EQ(BuildInfoText({{"", "", "", "", "", "", "", " / a b/c "}}), ",,,,,,,ABC");
    EXPECT_EQ(BuildInfoText({}), ",,,,,,,");
    // Only the bit rate is changed; the others are kept as the library gave them.
    EXPECT_EQ(BuildInfoText({{"a b", "", "", "x/y", "", "", "mp3", "1.5 Mb/s"}}),
              "a b,,,x/y,,,mp3,1.5MBS");
}

struct ParseCase {
    const char* info;
    TechnicalInfo expected;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << test::Quoted(c.info); }

class ParseInfoTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseInfoTextTest, Fields) {
    const TechnicalInfo data = ParseInfoText(GetParam().info);
    const TechnicalInfo& e = GetParam().expected;
    EXPECT_EQ(data.width, e.width);
    EXPECT_EQ(data.height, e.height);
    EXPECT_EQ(data.fileSize, e.fileSize);
    EXPECT_EQ(data.containerFormat, e.containerFormat);
    EXPECT_EQ(data.frameRate, e.frameRate);
    EXPECT_EQ(data.aspectRatio, e.aspectRatio);
    EXPECT_EQ(data.audioFormat, e.audioFormat);
    EXPECT_EQ(data.videoBitRate, e.videoBitRate);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInfoTextTest,
    testing::Values(ParseCase{"1920,1080,4294967296,Matroska,23.976,16:9,AAC,5000KBS",
                              {1920, 1080, "4294967296", "Matroska", "AAC", "23.976", "16:9",
                               "5000KBS"}},
                    ParseCase{",,,,,,,", {}}, ParseCase{"", {}}, ParseCase{",", {}},
                    ParseCase{"1920", {1920, 0, "", "", "", "", "", ""}},
                    ParseCase{"1920,1080,77", {1920, 1080, "77", "", "", "", "", ""}},
                    ParseCase{"wide,high,size", {0, 0, "size", "", "", "", "", ""}},
                    ParseCase{"1920px,0x10,1", {0, 0, "1", "", "", "", "", ""}},
                    ParseCase{"2147483647,2147483648", {2147483647, 0, "", "", "", "", "", ""}},
                    ParseCase{"-1,-2147483648", {-1, -2147483647 - 1, "", "", "", "", "", ""}},
                    ParseCase{" 720 ,+480", {720, 480, "", "", "", "", "", ""}},
                    ParseCase{"1,2,3,4,5,6,7,8,9,10", {1, 2, "3", "4", "7", "5", "6", "8"}},
                    ParseCase{"\xFF\xFE,\x80,\xC3", {0, 0, "\xC3", "", "", "", "", ""}},
                    ParseCase{"\n,\t,\r", {0, 0, "\r", "", "", "", "", ""}}));

TEST(ParseInfoTextTest, LongGarbageNeverCrashes) {
    std::string garbage;
    for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    const TechnicalInfo data = ParseInfoText(garbage);
    EXPECT_EQ(data.width, 0);
    const TechnicalInfo commas = ParseInfoText(std::string(100000, ','));
    EXPECT_EQ(commas.videoBitRate, "");
}

class FormatFileSizeTest : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(FormatFileSizeTest, Shows) {
    EXPECT_EQ(FormatFileSize(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatFileSizeTest,
    testing::Values(std::pair{"1536", "1.50KB"}, std::pair{"1073741824", "1.00GB"},
                    std::pair{"500", "500Byte"}, std::pair{"0", "0Byte"}, std::pair{"", "0Byte"},
                    std::pair{"abc", "0Byte"}, std::pair{"12abc", "0Byte"},
                    std::pair{"1.5", "0Byte"}, std::pair{"1023", "1023Byte"},
                    std::pair{"1024", "1.00KB"}, std::pair{"1048575", "1024.00KB"},
                    std::pair{"1048576", "1.00MB"}, std::pair{"108536", "105.99KB"},
                    std::pair{"1073741823", "1024.00MB"}, std::pair{"5368709120", "5.00GB"},
                    std::pair{"-5", "-5Byte"}, std::pair{"9223372036854775807", "8589934592.00GB"},
                    std::pair{"9223372036854775808", "0Byte"}));

class FormatFrameRateTest : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(FormatFrameRateTest, Shows) {
    EXPECT_EQ(FormatFrameRate(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FormatFrameRateTest,
    testing::Values(std::pair{"23.976", "24FPS"}, std::pair{"29.970", "30FPS"},
                    std::pair{"25.000", "25FPS"}, std::pair{"59.940", "60FPS"},
                    std::pair{"31.024", "31FPS"}, std::pair{"", ""}, std::pair{"abc", ""},
                    std::pair{"23.976fps", ""}, std::pair{"23,976", ""}, std::pair{"0", ""},
                    std::pair{"0.000", ""}, std::pair{"-0", ""}, std::pair{"0.5", "0FPS"},
                    std::pair{"1.5", "2FPS"}, std::pair{"2.5", "2FPS"}, std::pair{"3.5", "4FPS"},
                    std::pair{"-0.5", "0FPS"}, std::pair{"-2.5", "-2FPS"},
                    std::pair{"2.5000001", "3FPS"}, std::pair{"inf", ""}, std::pair{"nan", ""},
                    std::pair{"1e999", ""}, std::pair{"1e3", "1000FPS"}));

class FormatBitRateTest : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(FormatBitRateTest, Shows) {
    EXPECT_EQ(FormatBitRate(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Rates, FormatBitRateTest,
                         testing::Values(
                             // As the probe stores them (the real videos' texts among them).
                             std::pair{"740KBS", "740 kb/s"}, std::pair{"4628BS", "4.6 kb/s"},
                             std::pair{"79.5KBS", "79.5 kb/s"}, std::pair{"5000KBS", "5000 kb/s"},
                             std::pair{"12.5MBS", "12.5 Mb/s"}, std::pair{"40.0MBS", "40 Mb/s"},
                             std::pair{"1.2GBS", "1200 Mb/s"}, std::pair{"900BS", "900 b/s"},
                             std::pair{"0BS", "0 b/s"}, std::pair{"4000BS", "4 kb/s"},
                             std::pair{"99960BS", "100 kb/s"}, std::pair{"9999KBS", "9999 kb/s"},
                             std::pair{"10000KBS", "10 Mb/s"},
                             // Older library versions, and the library's text before it was stored.
                             std::pair{"740KBPS", "740 kb/s"}, std::pair{"5 000 kb/s", "5000 kb/s"},
                             std::pair{"12.3MB/S", "12.3 Mb/s"},
                             // Huge values keep their size.
                             std::pair{"99999999999999999999KBS", "100000000000000 Gb/s"},
                             std::pair{"18446744073709551616BS", "18446744074 Gb/s"},
                             std::pair{std::string(400, '9') + "BS", std::string(400, '9') + "BS"},
                             // Anything else is left as it is.
                             std::pair{"", ""}, std::pair{"0", "0"}, std::pair{"740", "740"},
                             std::pair{"KBS", "KBS"}, std::pair{"-5KBS", "-5KBS"},
                             std::pair{"1e3KBS", "1e3KBS"}, std::pair{".5KBS", ".5KBS"},
                             std::pair{"5.KBS", "5.KBS"}, std::pair{"1.2.3KBS", "1.2.3KBS"},
                             std::pair{"740XBS", "740XBS"}, std::pair{"abc", "abc"},
                             std::pair{"\xFF\xFE"
                                       "BS",
                                       "\xFF\xFE"
                                       "BS"},
                             std::pair{"nanKBS", "nanKBS"}, std::pair{"infBS", "infBS"}));

TEST(FormatterLocaleTest, FollowTheDecimalSeparatorOfTheLocale) {
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    test::TempDir locales;
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        // Build the German locale for this test alone when the system has not generated it.
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (locales.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        ::setenv("LOCPATH", locales.path().c_str(), 1);
        const bool made = std::system(command.c_str()) == 0 &&
                          std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        ::unsetenv("LOCPATH");
        if (!made) {
            GTEST_SKIP() << "no de_DE.UTF-8 locale on this system";
        }
    }
    EXPECT_EQ(FormatFileSize("1536"), "1,50KB");
    EXPECT_EQ(FormatFrameRate("23,976"), "24FPS");
    // The library always writes a point; such texts stay readable.
    EXPECT_EQ(FormatFrameRate("29.970"), "30FPS");
    EXPECT_EQ(FormatBitRate("4628BS"), "4,6 kb/s");
    std::setlocale(LC_NUMERIC, previous.c_str());
}

class ShortContainerNameTest : public testing::TestWithParam<std::pair<std::string, std::string>> {
};

TEST_P(ShortContainerNameTest, Shortens) {
    EXPECT_EQ(ShortContainerName(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortContainerNameTest,
    testing::Values(std::pair{"", ""}, std::pair{"Matroska", "MKV"}, std::pair{"MPEG-4", "MP4"},
                    std::pair{"Windows Media", "WMV"}, std::pair{"MPEG-PS", "MPG"},
                    std::pair{"matroska", "matroska"}, std::pair{"Matroska ", "Matroska "},
                    std::pair{"MPEG-TS", "MPEG-TS"}, std::pair{"AVI", "AVI"},
                    std::pair{"WebM", "WebM"}));

}  // namespace
}  // namespace cineshelf

namespace cineshelf {
namespace {

// The running time in whole minutes: a ten-second clip rounds to none, a missing file and a
// file that is no video tell none.
TEST(VideoMinutesTest, MillisecondsRoundToWholeMinutes) {
    const std::pair<std::string, int> cases[] = {
        {"6120000", 102}, {"6135000.000", 102}, {"6150000", 103}, {"10000", 0},
        {"29999", 0},     {"30000", 1},         {"", 0},          {"abc", 0},
        {"-60000", 0},    {"1e30", 0}};
    for (const auto& [text, minutes] : cases) {
        EXPECT_EQ(MinutesFromMilliseconds(text), minutes) << text;
    }
}

TEST(VideoMinutesTest, ReadsTheRunningTimeInMinutes) {
    REQUIRE_VIDEOS();
    Library();
    EXPECT_EQ(VideoMinutes(VideoFolder() / "androidx-mp4_silent-black-10s.mp4"), 0);
    EXPECT_EQ(VideoMinutes(VideoFolder() / "no-such-film.mkv"), 0);
    test::TempDir folder;
    test::WriteFile(folder.path() / "film.mkv", "not a video");
    EXPECT_EQ(VideoMinutes(folder.path() / "film.mkv"), 0);
}

}  // namespace
}  // namespace cineshelf
