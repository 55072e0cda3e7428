#include "metadata/nfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "metadata/cache_paths.h"
#include "metadata/nfo_encoding.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {

void PrintTo(const NfoData& data, std::ostream* out) {
    using test::Quoted;
    *out << "{title=" << Quoted(data.title) << " premiered=" << Quoted(data.premiered)
         << " runtime=" << Quoted(data.runtimeMinutes) << " plot=" << Quoted(data.plot)
         << " studio=" << Quoted(data.studio) << " genre=" << Quoted(data.genres) << " actors=[";
    for (const auto& name : data.actors) *out << Quoted(name) << ",";
    *out << "]}";
}

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::TempHome;
using test::WriteFile;

NfoData Record(std::string title, std::string time, std::string runtime, std::string plot,
               std::string studio, std::string genre, std::vector<std::string> actors) {
    return NfoData{std::move(title),  std::move(time),  std::move(runtime), std::move(plot),
                   std::move(studio), std::move(genre), std::move(actors)};
}

NfoData TitleOnly(std::string title) { return Record(std::move(title), "", "", "", "", "", {}); }

// Reads `bytes` as an NFO file; `read` tells whether ReadNfo accepted it.
struct ReadResult {
    bool read;
    NfoData data;
};

ReadResult ReadBytes(std::string_view bytes) {
    TempDir dir;
    const auto file = dir.path() / "film.nfo";
    WriteFile(file, bytes);
    ReadResult result{false, {}};
    result.read = ReadNfo(file, result.data);
    return result;
}

// ---- What the reader takes from a document ----

struct ReadCase {
    const char* name;
    std::string document;
    bool read;
    NfoData expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadNfoCases : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNfoCases, ReadsTheRecord) {
    const auto& param = GetParam();
    const auto result = ReadBytes(param.document);
    EXPECT_EQ(result.read, param.read);
    EXPECT_EQ(result.data, param.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ReadNfoCases,
    testing::Values(
        ReadCase{"NamesInAnyCase",
                 "<movie><TITLE>T</TITLE><Plot>P</Plot><Studio>S</Studio><RunTime>90</RunTime>"
                 "<PREMIERED>2019-05-01</PREMIERED><GENRE>G</GENRE>"
                 "<ACTOR><Name>A</Name></ACTOR></movie>",
                 true, Record("T", "2019-05-01", "90", "P", "S", "G", {"A"})},
        ReadCase{"CineShelfsOldLayoutWithCapitalsAndJoinedGenres",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<movie>\r\n"
                 "\t<title>霸王别姬</title>\r\n\t<Runtime>171</Runtime>\r\n\t<plot>P</plot>\r\n"
                 "\t<Studio>北京电影制片厂</Studio>\r\n\t<premiered>1993-01-01</premiered>\r\n"
                 "\t<genre>剧情,爱情</genre>\r\n\t<actor>\r\n\t\t<name>张国荣</name>\r\n"
                 "\t</actor>\r\n</movie>\r\n",
                 true,
                 Record("霸王别姬", "1993-01-01", "171", "P", "北京电影制片厂", "剧情,爱情",
                        {"张国荣"})},
        ReadCase{"RootNameDoesNotMatter", "<film><title>X</title></film>", true, TitleOnly("X")},
        ReadCase{"LastRepeatedElementWins",
                 "<movie><title>A</title><title>B</title><studio>S1</studio><studio>S2</studio>"
                 "</movie>",
                 true, Record("B", "", "", "", "S2", "", {})},
        ReadCase{"OutlineFillsAnEmptyPlotOnly",
                 "<movie><outline>O1</outline><plot>P</plot><outline>O2</outline></movie>", true,
                 Record("", "", "", "P", "", "", {})},
        ReadCase{"OutlineAfterAnEmptyPlot", "<movie><plot/><outline>O</outline></movie>", true,
                 Record("", "", "", "O", "", "", {})},
        ReadCase{"AnEmptyPlotReplacesTheOutline", "<movie><outline>O</outline><plot/></movie>",
                 true, Record("", "", "", "", "", "", {})},
        ReadCase{"TitleNeverComesFromOutline", "<movie><outline>O</outline></movie>", true,
                 Record("", "", "", "O", "", "", {})},
        ReadCase{"GenresJoinedEmptySkippedNotTrimmed",
                 "<movie><genre>Action</genre><genre></genre><genre>Drama</genre><genre/>"
                 "<genre>Crime, Noir </genre></movie>",
                 true, Record("", "", "", "", "", "Action,Drama,Crime, Noir ", {})},
        ReadCase{"ActorsInOrderEmptyNamesSkipped",
                 "<movie><actor><name>B</name><role>r</role></actor><actor><name></name></actor>"
                 "<actor><role>x</role></actor><actor><name>A</name><name>C</name></actor>"
                 "<actor/><actor>D</actor></movie>",
                 true, Record("", "", "", "", "", "", {"B", "A", "C"})},
        ReadCase{"OnlyChildrenOfTheRootCount",
                 "<movie><set><title>Saga</title></set><genres><genre>G</genre></genres>"
                 "<cast><actor><name>N</name></actor></cast></movie>",
                 true, Record("", "", "", "", "", "", {})},
        ReadCase{"EntitiesAndCdataResolved",
                 "<movie><title>Lilo &amp; Stitch &#x2665;</title><plot>\n  "
                 "<![CDATA[a <b> & c]]></plot><studio>&lt;S&gt;</studio></movie>",
                 true, Record("Lilo & Stitch \u2665", "", "", "a <b> & c", "<S>", "", {})},
        ReadCase{"TextAroundChildElementsAndComments",
                 "<movie><title>Fo<!-- x -->o<i>ignored</i>d</title><plot><p>only child</p></plot>"
                 "</movie>",
                 true, Record("Food", "", "", "", "", "", {})},
        ReadCase{"WhitespaceOnlyTextIsEmpty",
                 "<movie><title>  </title><genre> </genre><actor><name>\t</name></actor></movie>",
                 true, Record("", "", "", "", "", "", {})},
        ReadCase{"RootHoldingOnlyCommentsIsAnEmptyRecord", "<movie><!-- nothing yet --></movie>",
                 true, NfoData{}},
        ReadCase{"UnknownElementsOnlyIsAnEmptyRecord", "<movie><rating>7</rating></movie>", true,
                 NfoData{}},
        ReadCase{"EmptyRoot", "<movie/>", false, NfoData{}},
        ReadCase{"RootWithOnlyWhitespace", "<movie>\r\n  \r\n</movie>", false, NfoData{}},
        ReadCase{"EmptyFile", "", false, NfoData{}},
        ReadCase{"DeclarationOnly", "<?xml version=\"1.0\"?>\n", false, NfoData{}},
        ReadCase{"TwoLinksAsOtherToolsWrite",
                 "https://www.themoviedb.org/movie/583689\nhttps://www.imdb.com/title/tt4154796\n",
                 false, NfoData{}},
        ReadCase{"PlainText", "Just some words about the film.", false, NfoData{}},
        ReadCase{"LinkAfterTheRootIsIgnored",
                 "<movie><title>X</title></movie>\nhttps://www.imdb.com/title/tt0078748/\n", true,
                 TitleOnly("X")},
        ReadCase{"SecondRootAfterTheFirstIsIgnored",
                 "<movie><title>X</title></movie><movie><title>Y</title></movie>", true,
                 TitleOnly("X")},
        ReadCase{"TextBeforeTheRootIsSkipped", "Release notes\n<movie><title>X</title></movie>",
                 true, TitleOnly("X")},
        ReadCase{"CutOffDocumentKeepsWhatCameBefore",
                 "<movie><title>X</title><studio>S</studio><plot>Half a pl", true,
                 Record("X", "", "", "Half a pl", "S", "", {})},
        ReadCase{"MismatchedTagKeepsWhatCameBefore",
                 "<movie><title>X</title><plot>P</plt><studio>S</studio></movie>", true,
                 Record("X", "", "", "P", "", "", {})},
        ReadCase{"BrokenDocumentWithoutAnyElement", "<movie>just text, never closed", false,
                 NfoData{}},
        ReadCase{"UnescapedLessThanCutsTheText",
                 "<movie><title>X</title><plot>a < b</plot><studio>S</studio></movie>", true,
                 Record("X", "", "", "a ", "", "", {})},
        ReadCase{"NulBytesAndBinaryGarbage", std::string("\x00\x01<\xFF\x00>\x89PNG\r\n", 11),
                 false, NfoData{}}),
    test::CaseName());

TEST(ReadNfoTest, HandWrittenFileWithEveryKindOfEdge) {
    NfoData data;
    ASSERT_TRUE(ReadNfo(fs::path(CINESHELF_TEST_DATA) / "nfo" / "edge_cases.nfo", data));
    EXPECT_EQ(data, Record("Kept title", "1979-05-25", "117", "The plot replaces the outline",
                           "Brandywine", "Horror, Science Fiction ",
                           {"Tom Skerritt", "Sigourney Weaver", "Second name in one actor"}));
}

struct DateFileCase {
    const char* file;
    const char* date;
};

void PrintTo(const DateFileCase& c, std::ostream* out) { *out << c.file; }

class NfoDateFiles : public testing::TestWithParam<DateFileCase> {};

// Files written the way other tools write their dates: the premiere date is kept as an ISO
// date or the year alone.
TEST_P(NfoDateFiles, ReadTheirPremiereDate) {
    NfoData data;
    ASSERT_TRUE(ReadNfo(fs::path(CINESHELF_TEST_DATA) / "nfo" / GetParam().file, data));
    EXPECT_EQ(data.premiered, GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(OwnFiles, NfoDateFiles,
                         testing::Values(DateFileCase{"year_only.nfo", "1987"},
                                         DateFileCase{"day_first.nfo", "2009-08-19"},
                                         DateFileCase{"release_date.nfo", "2005-06-15"},
                                         DateFileCase{"edge_cases.nfo", "1979-05-25"}),
                         [](const auto& param) {
                             std::string name = param.param.file;
                             return name.substr(0, name.find('.'));
                         });

// Our own documents in the layouts media programs write: beside what is read they hold
// ratings, unique ids, a set, stream details, artwork and actors with roles and billing order,
// whose inner elements (<name>, <value>, <thumb>, <language>...) must not leak into the record.
// One is UTF-8 with Chinese texts; the other starts with a byte-order mark, has CRLF line ends,
// a plain-text <set> and only an <outline>.
struct ScrapedFileCase {
    const char* file;
    NfoData expected;
    std::vector<std::string> kept;  // parts of the document that saving over it keeps
};

void PrintTo(const ScrapedFileCase& c, std::ostream* out) { *out << c.file; }

class ScrapedNfoFiles : public testing::TestWithParam<ScrapedFileCase> {};

TEST_P(ScrapedNfoFiles, ReadEveryField) {
    NfoData data;
    ASSERT_TRUE(ReadNfo(fs::path(CINESHELF_TEST_DATA) / "nfo" / GetParam().file, data));
    EXPECT_EQ(data, GetParam().expected);
}

TEST_P(ScrapedNfoFiles, SavingOverThemKeepsWhatTheMediaProgramWrote) {
    const std::string existing = ReadFile(fs::path(CINESHELF_TEST_DATA) / "nfo" / GetParam().file);
    const NfoData edited = Record("New title", "2020-01-02", "90", "New plot", "New studio",
                                  "New genre", {"New actor"});
    const auto merged = MergeNfo(existing, edited, {"New role"});
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(ReadBytes(*merged).data, edited);
    for (const auto& part : GetParam().kept) {
        EXPECT_NE(merged->find(part), std::string::npos) << part;
    }
    // The new lines end like the document's own.
    const bool crlf = existing.find("\r\n") != std::string::npos;
    for (std::size_t at = merged->find('\n'); at != std::string::npos;
         at = merged->find('\n', at + 1)) {
        ASSERT_EQ(at > 0 && (*merged)[at - 1] == '\r', crlf) << "line end at byte " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OwnFiles, ScrapedNfoFiles,
    testing::Values(
        ScrapedFileCase{
            "scraped_full.nfo",
            Record("灯塔守望者", "2017-09-22", "112",
                   "1962年冬，年轻的测绘员林舟被派往东海一座偏远的灯塔，接替失踪的老守灯人。"
                   "风暴封岛的七天里，他在日志中发现了一段被刻意抹去的往事。",
                   "北风影业", "剧情,悬疑", {"陈默", "苏晚晴", "Henrik Aalto", "王启明"}),
            {"<uniqueid type=\"tmdb\" default=\"true\">480117</uniqueid>",
             "<rating name=\"themoviedb\" max=\"10\" default=\"true\">", "<name>东海三部曲</name>",
             "<durationinseconds>6721</durationinseconds>",
             "<thumb aspect=\"poster\" preview=", "<dateadded>2023-04-02 21:14:05</dateadded>"}},
        ScrapedFileCase{
            "scraped_windows.nfo",
            Record("Winter Crossing", "2009-03-12", "97",
                   "Two estranged brothers drive a failing truck across a frozen border pass.",
                   "Ferrylight Films", "Drama,Adventure",
                   {"Tomas Reyne", "Jonah Pell", "Ada Kristensen"}),
            {"<set>Northern Roads Collection</set>\r\n",
             "<uniqueid default=\"true\" type=\"imdb\">tt1190588</uniqueid>\r\n",
             "<codec>hevc</codec>\r\n", "<outline>Two estranged brothers"}}),
    [](const auto& param) {
        std::string name = param.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(NfoDateTest, OtherProgramsFilesGiveTheirDateOrYear) {
    const fs::path peers = fs::path(CINESHELF_REAL_FIXTURES) / "nfo-peers";
    if (!fs::is_directory(peers)) GTEST_SKIP() << "no real fixtures in this clone";
    const std::pair<const char*, const char*> cases[] = {
        {"tmm-kodi16.1.nfo", "2005"},
        {"tmm-kodi2.nfo", "2009-08-19"},
        {"mediaelch-kodi_v16_movie_all.nfo", "2016"},
        {"mediaelch-kodi_v18_Toy_Story_3_2010.nfo", "2010-06-16"},
        {"tmm-MSold.nfo", "1995"},
    };
    for (const auto& [file, date] : cases) {
        NfoData data;
        ASSERT_TRUE(ReadNfo(peers / file, data)) << file;
        EXPECT_EQ(data.premiered, date) << file;
    }
}

TEST(ReadNfoTest, FailureLeavesTheRecordEmpty) {
    TempDir dir;
    NfoData data = Record("stale", "x", "x", "x", "x", "x", {"x"});
    EXPECT_FALSE(ReadNfo(dir.path() / "missing.nfo", data));
    EXPECT_EQ(data, NfoData{});

    data.title = "stale";
    EXPECT_FALSE(ReadNfo(dir.path(), data)) << "a folder is no document";
    EXPECT_EQ(data, NfoData{});
}

TEST(ReadNfoTest, SpecialFilesAreRefusedWithoutBlocking) {
    TempDir dir;
    const auto fifo = dir.path() / "pipe.nfo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    NfoData data;
    EXPECT_FALSE(ReadNfo(fifo, data));  // would hang forever if the open waited for a writer
    EXPECT_FALSE(ReadNfo("/dev/null", data));
}

TEST(ReadNfoTest, OversizedFileIsNotRead) {
    TempDir dir;
    const auto file = dir.path() / "huge.nfo";
    WriteFile(file, "<movie><title>X</title></movie>");
    NfoData data;
    ASSERT_TRUE(ReadNfo(file, data));
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(kMaxNfoBytes) + 1), 0);
    EXPECT_FALSE(ReadNfo(file, data));
}

TEST(ReadNfoTest, DeepNestingDoesNotCrash) {
    std::string deep = "<movie><title>X</title>";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    const auto open = ReadBytes(deep);
    EXPECT_TRUE(open.read);
    EXPECT_EQ(open.data, TitleOnly("X"));

    for (int i = 0; i < 200000; ++i) deep += "</a>";
    deep += "</movie>";
    const auto closed = ReadBytes(deep);
    EXPECT_TRUE(closed.read);
    EXPECT_EQ(closed.data, TitleOnly("X"));
}

// ---- Encodings ----

std::string Utf16(std::u16string_view text, bool bigEndian, bool bom) {
    std::string bytes;
    auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (bom) put(u'\uFEFF');
    for (const char16_t unit : text) put(unit);
    return bytes;
}

struct EncodingCase {
    const char* name;
    std::string document;
    std::string title;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class NfoEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(NfoEncodings, TitleComesBackAsUtf8) {
    const auto result = ReadBytes(GetParam().document);
    ASSERT_TRUE(result.read);
    EXPECT_EQ(result.data.title, GetParam().title);
}

std::string Declared(std::string_view encoding, std::string_view titleBytes) {
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
           "\" standalone=\"yes\"?>\r\n<movie>\r\n\t<title>" + std::string(titleBytes) +
           "</title>\r\n</movie>\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, NfoEncodings,
    testing::Values(
        EncodingCase{"Utf8WithoutDeclaration", "<movie><title>中文 é</title></movie>", "中文 é"},
        EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF<movie><title>中文</title></movie>", "中文"},
        EncodingCase{"BomWinsOverDeclaration", "\xEF\xBB\xBF" + Declared("GBK", "中文"), "中文"},
        EncodingCase{"Utf16LeWithBom",
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><movie><title>中文 "
                           u"\U0001F3AC</title></movie>",
                           false, true),
                     "中文 \U0001F3AC"},
        EncodingCase{"Utf16BeWithBom", Utf16(u"<movie><title>日本語</title></movie>", true, true),
                     "日本語"},
        EncodingCase{
            "Utf16LeWithoutBom",
            Utf16(u"<?xml version=\"1.0\"?><movie><title>Ab</title></movie>", false, false), "Ab"},
        EncodingCase{"Gbk", Declared("GBK", "\xD6\xD0\xCE\xC4"), "中文"},
        EncodingCase{"Gb2312InLowerCase", Declared("gb2312", "\xD6\xD0\xCE\xC4"), "中文"},
        EncodingCase{"Gb2312LabelWithGbkOnlyCharacter", Declared("GB2312", "\x81\x40"), "丂"},
        EncodingCase{"Gb18030FourByteCharacter", Declared("GB18030", "\x81\x30\x81\x30"), "\u0080"},
        EncodingCase{"Big5", Declared("Big5", "\xA4\xA4\xA4\xE5\xB9\x71\xBC\x76"), "中文電影"},
        EncodingCase{"ShiftJis", Declared("Shift_JIS", "\x93\xFA\x96\x7B\x83\x65\x83\x58\x83\x67"),
                     "日本テスト"},
        EncodingCase{"Windows1252", Declared("windows-1252", "Caf\xE9 \x80 \x93q\x94"),
                     "Café € “q”"},
        EncodingCase{"Iso88591ReadAsWindows1252", Declared("ISO-8859-1", "Am\xE9lie \x85"),
                     "Amélie …"},
        EncodingCase{"SingleQuotedDeclaration",
                     "<?xml version='1.0' encoding = 'gbk'?><movie><title>\xD6\xD0</title></movie>",
                     "中"},
        EncodingCase{"OtherEncodingIconvKnows",
                     Declared("windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет"},
        EncodingCase{"UnknownEncodingKeepsTheBytes",
                     Declared("x-no-such-charset", "abc \xE4\xB8\xAD"), "abc 中"},
        EncodingCase{"EncodingNameWithConversionOptionsIsNotUsed",
                     Declared("GBK//IGNORE", "\xE4\xB8\xAD"), "中"},
        EncodingCase{"InvalidBytesBecomeReplacementCharacters",
                     Declared("GBK", "\xD6\xD0\xFF\xCE\xC4"), "中\uFFFD文"},
        EncodingCase{"CutOffCharacterAtTheEndOfGbkText",
                     "<?xml version=\"1.0\" encoding=\"GBK\"?><movie><title>\xD6\xD0</title>\xD6",
                     "中"},
        EncodingCase{"DeclarationClaimingUtf16ButWrittenAsAscii", Declared("UTF-16", "Plain"),
                     "Plain"}),
    test::CaseName());

TEST(NfoEncodingTest, ActorsAndGenresAreConvertedToo) {
    const auto result = ReadBytes(
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<movie><genre>\xBE\xE7\xC7\xE9</genre>"
        "<actor><name>\xD5\xC5\xC8\xFD</name></actor></movie>");
    ASSERT_TRUE(result.read);
    EXPECT_EQ(result.data.genres, "剧情");
    EXPECT_EQ(result.data.actors, std::vector<std::string>{"张三"});
}

TEST(NfoEncodingTest, DeclaredEncodingIsFoundOnlyInTheDeclaration) {
    EXPECT_EQ(DeclaredEncoding("<?xml version=\"1.0\" encoding=\"Big5\"?><a/>"), "Big5");
    EXPECT_EQ(DeclaredEncoding("  \r\n<?xml encoding='x'?>"), "x");
    EXPECT_EQ(DeclaredEncoding("<?xml version=\"1.0\"?><a encoding=\"GBK\"/>"), "");
    EXPECT_EQ(DeclaredEncoding("<a><?xml encoding=\"GBK\"?></a>"), "");
    EXPECT_EQ(DeclaredEncoding("<?xml version=\"1.0\" encoding=\"GBK"), "");
    EXPECT_EQ(DeclaredEncoding(""), "");
}

// ---- The writer ----

TEST(FormatNfoTest, WritesTheFixedLayoutByteForByte) {
    const auto record = Record("Alien & <Co>", "1979-05-25", "", "Line one\nLine \"two\"", "",
                               "Horror,Science Fiction", {"Tom Skerritt", "", "Sigourney Weaver"});
    EXPECT_EQ(FormatNfo(record),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<movie>\r\n"
              "\t<title>Alien &amp; &lt;Co&gt;</title>\r\n"
              "\t<runtime/>\r\n"
              "\t<plot>Line one\r\nLine \"two\"</plot>\r\n"
              "\t<studio/>\r\n"
              "\t<premiered>1979-05-25</premiered>\r\n"
              "\t<genre>Horror</genre>\r\n"
              "\t<genre>Science Fiction</genre>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Tom Skerritt</name>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Sigourney Weaver</name>\r\n"
              "\t</actor>\r\n"
              "</movie>\r\n");
}

TEST(FormatNfoTest, EmptyRecordWritesTheFixedElementsSelfClosedAndNoGenreOrActor) {
    EXPECT_EQ(FormatNfo(NfoData{}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<movie>\r\n"
              "\t<title/>\r\n"
              "\t<runtime/>\r\n"
              "\t<plot/>\r\n"
              "\t<studio/>\r\n"
              "\t<premiered/>\r\n"
              "</movie>\r\n");
    EXPECT_EQ(FormatNfo(Record("", "", "", "", "", ",, ,\t", {})), FormatNfo(NfoData{}));
    EXPECT_EQ(FormatNfo(Record("", "", "", "", "", "", {"", ""})), FormatNfo(NfoData{}));
}

TEST(FormatNfoTest, TextThatLooksLikeMarkupStaysText) {
    const auto text = FormatNfo(TitleOnly("a />b ]]> <!-- c --> &amp;"));
    EXPECT_NE(text.find("<title>a /&gt;b ]]&gt; &lt;!-- c --&gt; &amp;amp;</title>"),
              std::string::npos)
        << text;
}

class NfoRoundTrip : public testing::TestWithParam<NfoData> {};

TEST_P(NfoRoundTrip, WhatIsWrittenReadsBackTheSame) {
    TempHome home;
    const auto file = home.path() / "film.nfo";
    ASSERT_TRUE(WriteNfo(GetParam(), file));
    NfoData back;
    ASSERT_TRUE(ReadNfo(file, back));
    EXPECT_EQ(back, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Records, NfoRoundTrip,
    testing::Values(
        Record("Alien", "1979-05-25", "117", "In space no one can hear you scream.", "Brandywine",
               "Horror,Science Fiction", {"Tom Skerritt", "Sigourney Weaver"}),
        Record("", "", "", "", "", "", {}),
        Record("流浪地球", "2019-02-05", "125", "太阳即将毁灭…", "中国电影", "科幻,冒险",
               {"吴京", "屈楚萧"}),
        Record(" Padded ", "", "", "Windows\r\nline ends\rand a lone CR\nand LF\twith a tab", "",
               "", {}),
        Record("Quotes \"double\" and 'single' & <angles> ]]>", "", "", "", "AT&T", "", {"O'Hara"}),
        Record("Not UTF-8: \xFF\xFE", "", "", "", "", "", {"\xC3"})),
    [](const auto& param) {
        const std::string title = test::NamePart(param.param.title);
        return title.empty() ? "Record" + std::to_string(param.index) : title;
    });

TEST(FormatNfoTest, ControlCharactersAreLeftOutSoOtherReadersCanParseTheFile) {
    // "&#1;" is not allowed in XML 1.0: a strict reader would refuse the whole document.
    const auto text =
        FormatNfo(TitleOnly("Control\x01"
                            "char\x1F"));
    EXPECT_NE(text.find("<title>Controlchar</title>"), std::string::npos) << text;
    EXPECT_EQ(text.find("&#"), std::string::npos) << text;
}

TEST(FormatNfoTest, RolesFollowTheirActorsNames) {
    const auto record = Record("Heat", "", "", "", "", "", {"Al Pacino", "Robert De Niro", "Val"});
    const std::string text =
        FormatNfo(record, {"Lt. Vincent Hanna", "", "Chris <Shiherlis> & co\r\nline\x02"});
    EXPECT_NE(text.find("\t<actor>\r\n\t\t<name>Al Pacino</name>\r\n"
                        "\t\t<role>Lt. Vincent Hanna</role>\r\n\t</actor>\r\n"
                        "\t<actor>\r\n\t\t<name>Robert De Niro</name>\r\n\t</actor>\r\n"
                        "\t<actor>\r\n\t\t<name>Val</name>\r\n"
                        "\t\t<role>Chris &lt;Shiherlis&gt; &amp; co&#13;\r\nline</role>\r\n"
                        "\t</actor>\r\n</movie>\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(FormatNfo(record, {}), FormatNfo(record));
    EXPECT_EQ(ReadBytes(text).data, record);
}

// ---- Updating a document in place ----

NfoData Heat() {
    return Record("Heat", "1995-12-15", "170", "Cops & robbers.", "Warner Bros.", "Action,Crime",
                  {"Al Pacino", "Robert De Niro"});
}
const ActorRoles kHeatRoles = {"Lt. Vincent Hanna"};

// A media-centre NFO with much that CineShelf does not write.
constexpr std::string_view kRichHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    "<!-- created on 2023-01-01 by a scraper -->\n"
    "<movie>";
constexpr std::string_view kRichTitle = "\n  <title>Old Title</title>";
constexpr std::string_view kRichKeptA =
    "\n  <originaltitle>Heat</originaltitle>"
    "\n  <ratings>\n    <rating name=\"imdb\" max=\"10\" default=\"true\">\n"
    "      <value>8.3</value>\n      <votes>712000</votes>\n    </rating>\n  </ratings>";
constexpr std::string_view kRichPlot = "\n  <plot><![CDATA[Old plot & more]]></plot>";
constexpr std::string_view kRichKeptB =
    "\n  <uniqueid type=\"imdb\" default=\"true\">tt0113277</uniqueid>"
    "\n  <uniqueid type='tmdb'>949</uniqueid>"
    "\n  <!-- ids above -->";
constexpr std::string_view kRichGenres = "\n  <genre>Crime</genre>\n  <GENRE>Drama</GENRE>";
constexpr std::string_view kRichKeptC =
    "\n  <set>\n    <name>Heat Collection</name>\n    <overview/>\n  </set>"
    "\n  <thumb aspect=\"poster\" preview=\"https://image.example/w500/p.jpg\">"
    "https://image.example/original/p.jpg</thumb>"
    "\n  <fileinfo>\n    <streamdetails>\n"
    "      <video><codec>h264</codec><width>1920</width></video>\n"
    "      <audio><codec>ac3</codec><channels>6</channels></audio>\n"
    "    </streamdetails>\n  </fileinfo>";
constexpr std::string_view kRichActor =
    "\n  <actor>\n    <name>Old Actor</name>\n    <role>Somebody</role>\n"
    "    <thumb>https://image.example/a.jpg</thumb>\n  </actor>";
constexpr std::string_view kRichTail =
    "\n  <dateadded>2023-01-01 10:00:00</dateadded>\n</movie>\n"
    "https://www.themoviedb.org/movie/949\n";

// Heat's elements as MergeNfo writes them into that document: its indentation, its line ends.
constexpr std::string_view kHeatElements =
    "\n  <title>Heat</title>\n  <runtime>170</runtime>\n  <plot>Cops &amp; robbers.</plot>"
    "\n  <studio>Warner Bros.</studio>\n  <premiered>1995-12-15</premiered>"
    "\n  <genre>Action</genre>\n  <genre>Crime</genre>"
    "\n  <actor>\n    <name>Al Pacino</name>\n    <role>Lt. Vincent Hanna</role>\n  </actor>"
    "\n  <actor>\n    <name>Robert De Niro</name>\n  </actor>";

// What the movie database knows of Heat.
NfoDatabaseFields HeatDatabase() { return {"Heat", "1995", "7.9", "949"}; }

// Heat's elements as FormatNfo writes them, each after a line end.
std::string HeatLines(const NfoDatabaseFields& database = {}) {
    const std::string document = FormatNfo(Heat(), kHeatRoles, database);
    const std::size_t from = document.find("\r\n\t<title>");
    return document.substr(from, document.rfind("\r\n</movie>") - from);
}

std::string Joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const auto piece : pieces) text += piece;
    return text;
}

TEST(FormatNfoTest, DatabaseFieldsStandBesideTheTitleAndTheDate) {
    EXPECT_EQ(FormatNfo(Heat(), kHeatRoles, HeatDatabase()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<movie>\r\n"
              "\t<title>Heat</title>\r\n"
              "\t<originaltitle>Heat</originaltitle>\r\n"
              "\t<runtime>170</runtime>\r\n"
              "\t<plot>Cops &amp; robbers.</plot>\r\n"
              "\t<studio>Warner Bros.</studio>\r\n"
              "\t<premiered>1995-12-15</premiered>\r\n"
              "\t<year>1995</year>\r\n"
              "\t<rating>7.9</rating>\r\n"
              "\t<uniqueid type=\"tmdb\" default=\"true\">949</uniqueid>\r\n"
              "\t<genre>Action</genre>\r\n"
              "\t<genre>Crime</genre>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Al Pacino</name>\r\n"
              "\t\t<role>Lt. Vincent Hanna</role>\r\n"
              "\t</actor>\r\n"
              "\t<actor>\r\n"
              "\t\t<name>Robert De Niro</name>\r\n"
              "\t</actor>\r\n"
              "</movie>\r\n");
    // The record reads back the same; without database fields none of their elements is there.
    EXPECT_EQ(ReadBytes(FormatNfo(Heat(), kHeatRoles, HeatDatabase())).data, Heat());
    const std::string plain = FormatNfo(Heat(), kHeatRoles);
    for (const char* element : {"<originaltitle", "<year", "<rating", "<uniqueid"}) {
        EXPECT_EQ(plain.find(element), std::string::npos) << element;
    }
    EXPECT_EQ(plain, FormatNfo(Heat(), kHeatRoles, NfoDatabaseFields{}));
}

TEST(FormatNfoTest, EachGenreNameHasAnElementOfItsOwn) {
    const std::string text = FormatNfo(Record("", "", "", "", "", "剧情,,喜剧, ,Film Noir ,", {}));
    EXPECT_NE(text.find("\t<premiered/>\r\n\t<genre>剧情</genre>\r\n\t<genre>喜剧</genre>\r\n"
                        "\t<genre>Film Noir </genre>\r\n</movie>"),
              std::string::npos)
        << text;
    EXPECT_EQ(ReadBytes(text).data.genres, "剧情,喜剧,Film Noir ");
}

TEST(MergeNfoTest, ReplacesWhatCineShelfWritesAndKeepsEveryOtherByte) {
    const std::string existing = Joined({kRichHead, kRichTitle, kRichKeptA, kRichPlot, kRichKeptB,
                                         kRichGenres, kRichKeptC, kRichActor, kRichTail});
    const auto merged = MergeNfo(existing, Heat(), kHeatRoles);
    ASSERT_TRUE(merged.has_value());
    // The new elements stand where the title stood; the old plot, genres and actor are gone;
    // uniqueid, ratings, set, thumb, fileinfo, the comments and the link after the root are
    // the same bytes as before.
    EXPECT_EQ(*merged,
              Joined({kRichHead, kHeatElements, kRichKeptA, kRichKeptB, kRichKeptC, kRichTail}));
    EXPECT_EQ(ReadBytes(*merged).data, Heat());

    // Merging again changes nothing.
    EXPECT_EQ(MergeNfo(*merged, Heat(), kHeatRoles), merged);
}

struct MergeCase {
    const char* name;
    std::string existing;
    std::string expected;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class MergeNfoCases : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeNfoCases, GivesTheDocumentWithTheNewValues) {
    const auto merged = MergeNfo(GetParam().existing, Heat(), kHeatRoles);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged, GetParam().expected);
    EXPECT_EQ(ReadBytes(*merged).data, Heat());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MergeNfoCases,
    testing::Values(
        MergeCase{"OurOwnLayoutComesBackAsANewDocument", FormatNfo(TitleOnly("Old")),
                  FormatNfo(Heat(), kHeatRoles)},
        MergeCase{"CineShelfsOldLayoutLosesItsCapitalisedAndJoinedElements",
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<movie>\r\n"
                  "\t<title>Old</title>\r\n\t<Runtime>99</Runtime>\r\n\t<plot/>\r\n"
                  "\t<Studio>Old studio</Studio>\r\n\t<premiered/>\r\n"
                  "\t<genre>剧情,喜剧</genre>\r\n</movie>\r\n",
                  FormatNfo(Heat(), kHeatRoles)},
        MergeCase{"NothingToReplaceGoesBeforeTheEndTag",
                  "<movie>\r\n\t<uniqueid>1</uniqueid>\r\n</movie>",
                  "<movie>\r\n\t<uniqueid>1</uniqueid>" + HeatLines() + "\r\n</movie>"},
        MergeCase{"OneLineDocument",
                  "<movie><TITLE>Old</TITLE><uniqueid>1</uniqueid><Actor><name>X</name></Actor>"
                  "</movie>",
                  "<movie>\n\t<title>Heat</title>\n\t<runtime>170</runtime>\n"
                  "\t<plot>Cops &amp; robbers.</plot>\n\t<studio>Warner Bros.</studio>\n"
                  "\t<premiered>1995-12-15</premiered>\n\t<genre>Action</genre>\n"
                  "\t<genre>Crime</genre>\n"
                  "\t<actor>\n\t\t<name>Al Pacino</name>\n\t\t<role>Lt. Vincent Hanna</role>\n"
                  "\t</actor>\n\t<actor>\n\t\t<name>Robert De Niro</name>\n\t</actor>"
                  "<uniqueid>1</uniqueid></movie>"},
        MergeCase{"ByteOrderMarkStays", "\xEF\xBB\xBF<movie>\n<title>Old</title>\n</movie>\n",
                  "\xEF\xBB\xBF<movie>\n\t<title>Heat</title>\n\t<runtime>170</runtime>\n"
                  "\t<plot>Cops &amp; robbers.</plot>\n\t<studio>Warner Bros.</studio>\n"
                  "\t<premiered>1995-12-15</premiered>\n\t<genre>Action</genre>\n"
                  "\t<genre>Crime</genre>\n"
                  "\t<actor>\n\t\t<name>Al Pacino</name>\n\t\t<role>Lt. Vincent Hanna</role>\n"
                  "\t</actor>\n\t<actor>\n\t\t<name>Robert De Niro</name>\n\t</actor>\n"
                  "</movie>\n"}),
    test::CaseName());

// A document another program wrote with ids, ratings and an original title of its own.
constexpr std::string_view kIdsHead = "<movie>\r\n\t<title>Old</title>";
constexpr std::string_view kIdsOriginalTitle = "\r\n\t<originaltitle>Old original</originaltitle>";
constexpr std::string_view kIdsRating = "\r\n\t<rating>5.5</rating>";
// (A <ratings> list takes the rating inside it: nfo_ratings_test.cpp.)
constexpr std::string_view kIdsKept =
    "\r\n\t<userrating>8</userrating>"
    "\r\n\t<uniqueid type=\"imdb\">tt0113277</uniqueid>\r\n\t<uniqueid>42</uniqueid>";
constexpr std::string_view kIdsYear = "\r\n\t<YEAR>1990</YEAR>";
constexpr std::string_view kIdsTmdb = "\r\n\t<uniqueid type=\"TMDb\" default=\"true\">1</uniqueid>";
constexpr std::string_view kIdsTail = "\r\n</movie>\r\n";

TEST(MergeNfoTest, DatabaseFieldsReplaceTheirElementsAndOnlyTheTmdbId) {
    const std::string existing =
        Joined({kIdsHead, kIdsOriginalTitle, kIdsRating, kIdsKept, kIdsYear, kIdsTmdb, kIdsTail});
    const auto merged = MergeNfo(existing, Heat(), kHeatRoles, HeatDatabase());
    ASSERT_TRUE(merged.has_value());
    // The imdb id, the untyped id and the user's rating stay; the tmdb id is the new default.
    EXPECT_EQ(*merged, Joined({"<movie>", HeatLines(HeatDatabase()), kIdsKept, kIdsTail}));
    EXPECT_EQ(ReadBytes(*merged).data, Heat());
    EXPECT_EQ(MergeNfo(*merged, Heat(), kHeatRoles, HeatDatabase()), merged);
}

TEST(MergeNfoTest, AnotherDefaultIdStaysTheDefault) {
    std::string kept(kIdsKept);
    kept.replace(kept.find("type=\"imdb\""), 11, "type=\"imdb\" DEFAULT=\"True\"");
    const auto merged =
        MergeNfo(Joined({kIdsHead, kept, kIdsTmdb, kIdsTail}), Heat(), kHeatRoles, HeatDatabase());
    ASSERT_TRUE(merged.has_value());
    std::string lines = HeatLines(HeatDatabase());
    const std::string marked = " default=\"true\">949";
    lines.replace(lines.find(marked), marked.size(), ">949");
    EXPECT_EQ(*merged, Joined({"<movie>", lines, kept, kIdsTail}));
}

struct MergeDatabaseCase {
    const char* name;
    NfoDatabaseFields database;
    std::vector<std::string_view> stays;  // the document's own elements that are kept
};

void PrintTo(const MergeDatabaseCase& c, std::ostream* out) { *out << c.name; }

class MergeNfoDatabaseCases : public testing::TestWithParam<MergeDatabaseCase> {};

TEST_P(MergeNfoDatabaseCases, AFieldWithoutAValueKeepsTheDocumentsOwnElement) {
    const std::string existing =
        Joined({kIdsHead, kIdsOriginalTitle, kIdsRating, kIdsKept, kIdsYear, kIdsTmdb, kIdsTail});
    const auto& param = GetParam();
    const auto merged = MergeNfo(existing, Heat(), kHeatRoles, param.database);
    ASSERT_TRUE(merged.has_value());
    for (const auto element : {kIdsOriginalTitle, kIdsRating, kIdsYear, kIdsTmdb}) {
        const bool stays =
            std::find(param.stays.begin(), param.stays.end(), element) != param.stays.end();
        EXPECT_EQ(merged->find(element) != std::string::npos, stays) << element << "\n" << *merged;
    }
    EXPECT_NE(merged->find(kIdsKept), std::string::npos) << *merged;
    EXPECT_NE(merged->find(HeatLines(param.database)), std::string::npos) << *merged;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MergeNfoDatabaseCases,
    testing::Values(
        MergeDatabaseCase{"None", {}, {kIdsOriginalTitle, kIdsRating, kIdsYear, kIdsTmdb}},
        MergeDatabaseCase{
            "OriginalTitleOnly", {"Heat", "", "", ""}, {kIdsRating, kIdsYear, kIdsTmdb}},
        MergeDatabaseCase{
            "YearOnly", {"", "1995", "", ""}, {kIdsOriginalTitle, kIdsRating, kIdsTmdb}},
        MergeDatabaseCase{
            "RatingOnly", {"", "", "7.9", ""}, {kIdsOriginalTitle, kIdsYear, kIdsTmdb}},
        MergeDatabaseCase{
            "IdOnly", {"", "", "", "949"}, {kIdsOriginalTitle, kIdsRating, kIdsYear}}),
    test::CaseName());

TEST(MergeNfoTest, ALegacyEncodingComesBackAsUtf8SayingSo) {
    // "霸王别姬" in GBK.
    const std::string existing =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<movie>\n  <title>\xB0\xD4\xCD\xF5\xB1\xF0"
        "\xBC\xA7</title>\n  <originaltitle>\xB0\xD4\xCD\xF5</originaltitle>\n</movie>\n";
    const auto merged = MergeNfo(existing, Heat(), kHeatRoles);
    ASSERT_TRUE(merged.has_value());
    EXPECT_TRUE(merged->starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie>\n"))
        << *merged;
    EXPECT_NE(merged->find("\n  <originaltitle>霸王</originaltitle>\n</movie>\n"),
              std::string::npos)
        << *merged;
    EXPECT_EQ(ReadBytes(*merged).data, Heat());
}

TEST(MergeNfoTest, WhatIsNoWellFormedDocumentIsNotMerged) {
    for (const char* existing :
         {"https://www.imdb.com/title/tt0113277/", "", "<movie><title>Cut off",
          "<movie><title>Old</title><plot>x</movie>", "<movie/>", "<?xml version=\"1.0\"?>"}) {
        EXPECT_FALSE(MergeNfo(existing, Heat(), kHeatRoles).has_value()) << existing;
    }
}

TEST(MergeNfoTest, RealFilesKeepWhatTheyHold) {
    const auto folder = test::RealFixtures();
    if (folder.empty()) {
        GTEST_SKIP() << "no real fixtures in this clone";
    }
    for (const char* name : {"jellyfin-Justice_League.nfo", "emby_multiple_sets.nfo", "kodi.nfo",
                             "kodi_v18_Alien_1979.nfo", "mp-myvideo.nfo"}) {
        const std::string existing = ReadFile(folder / "nfo" / name);
        const auto merged = MergeNfo(existing, Heat(), kHeatRoles);
        ASSERT_TRUE(merged.has_value()) << name;
        EXPECT_EQ(ReadBytes(*merged).data, Heat()) << name;
        // Every uniqueid, set and fileinfo element is still there, byte for byte.
        for (const std::string tag : {"uniqueid", "set", "fileinfo", "ratings"}) {
            for (std::size_t at = existing.find("<" + tag); at != std::string::npos;
                 at = existing.find("<" + tag, at + 1)) {
                const char next = existing[at + 1 + tag.size()];
                if (next != '>' && next != ' ') continue;
                const std::string end = "</" + tag + ">";
                const std::size_t close = existing.find(end, at);
                if (close == std::string::npos) continue;
                const std::string element = existing.substr(at, close + end.size() - at);
                EXPECT_NE(merged->find(element), std::string::npos) << name << ": " << element;
            }
        }
    }
}

TEST(WriteNfoTest, CreatesTheCacheFolderAndReplacesTheFile) {
    TempHome home;
    ASSERT_FALSE(fs::exists(NfoCacheFolder()));
    const auto file = NfoCacheFolder() / "0123.NFO";
    ASSERT_TRUE(WriteNfo(TitleOnly("First"), file));
    EXPECT_TRUE(fs::is_directory(home.path() / "Data" / "元数据"));
    ASSERT_TRUE(WriteNfo(TitleOnly("Second"), file));
    EXPECT_EQ(ReadFile(file), FormatNfo(TitleOnly("Second")));
    EXPECT_EQ(std::distance(fs::directory_iterator(NfoCacheFolder()), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

TEST(WriteNfoTest, MissingTargetFolderIsNotCreated) {
    TempHome home;
    const auto file = home.path() / "no" / "such" / "film.nfo";
    EXPECT_FALSE(WriteNfo(TitleOnly("X"), file));
    EXPECT_FALSE(fs::exists(home.path() / "no"));
    EXPECT_TRUE(fs::is_directory(NfoCacheFolder())) << "the cache folder is made first";
}

TEST(WriteNfoTest, NothingIsWrittenWhenTheCacheFolderCannotBeMade) {
    TempHome home;
    WriteFile(home.path() / "Data", "a file where the Data folder should be");
    const auto file = home.path() / "film.nfo";
    EXPECT_FALSE(WriteNfo(TitleOnly("X"), file));
    EXPECT_FALSE(fs::exists(file));
}

// ---- Files written by other media tools ----

struct RealCase {
    const char* file;
    bool read;
    NfoData expected;  // the plot is checked by its start only, in `plotStart`
    const char* plotStart;
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

class RealNfoFiles : public testing::TestWithParam<RealCase> {};

TEST_P(RealNfoFiles, ReadsTheExpectedValues) {
    const auto folder = test::RealFixtures();
    if (folder.empty()) {
        GTEST_SKIP() << "no real fixtures in this clone";
    }
    const auto& param = GetParam();
    NfoData data;
    ASSERT_EQ(ReadNfo(folder / "nfo" / param.file, data), param.read);
    EXPECT_TRUE(data.plot.starts_with(param.plotStart)) << data.plot;
    data.plot.clear();
    EXPECT_EQ(data.title, param.expected.title);
    EXPECT_EQ(data.premiered, param.expected.premiered);
    EXPECT_EQ(data.runtimeMinutes, param.expected.runtimeMinutes);
    EXPECT_EQ(data.studio, param.expected.studio);
    EXPECT_EQ(data.genres, param.expected.genres);
    if (param.expected.actors.size() == 2) {  // first and last of a long list
        ASSERT_FALSE(data.actors.empty());
        EXPECT_EQ(data.actors.front(), param.expected.actors[0]);
        EXPECT_EQ(data.actors.back(), param.expected.actors[1]);
    } else {
        EXPECT_EQ(data.actors, param.expected.actors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RealNfoFiles,
    testing::Values(
        RealCase{"jellyfin-Justice_League.nfo", true,
                 Record("Justice League", "2017-11-15", "120", "", "DC Comics",
                        "Action,Adventure,Fantasy,Sci-Fi", {"Ben Affleck", "Test Lyricist"}),
                 "Fueled by his restored faith in humanity and inspired by Superman's selfless"},
        RealCase{"jellyfin-Lilo_and_Stitch.nfo", true,
                 Record("Lilo & Stitch", "", "", "", "", "", {}),
                 ">>As Stitch, a runaway genetic experiment"},
        RealCase{"jellyfin-Radarr.nfo", false, NfoData{}, ""},
        RealCase{"justImdbUrl.nfo", false, NfoData{}, ""},
        RealCase{"jellyfin-Fanart.nfo", true, NfoData{}, ""},
        RealCase{"CommunityRating_Comma.nfo", true, TitleOnly("Test Movie"), ""},
        RealCase{
            "emby_multiple_sets.nfo", true,
            Record("28 Days Later", "2002-10-31", "", "", "DNA Films",
                   "Horror,Thriller,Science Fiction", {"Cillian Murphy", "Adrian Christopher"}),
            "Twenty-eight days after a killer virus"},
        RealCase{
            "mp-myvideo.nfo", true,
            Record("Taxi\u00A02", "2000", "88", "", "ARP Sélection / Canal+ / Leeloo Productions",
                   "Comedy,боевик,криминал", {"Жерар Кравчик", "Onochi Seietsu"}),
            "The Japanese ambassaor is visiting Marseilles"},
        RealCase{"mp-moving_pictures.nfo", true,
                 Record("10 Cloverfield Lane", "2016-03-18", "103", "",
                        "|Paramount Pictures, Bad Robot, Spectrum Effects|",
                        "Drama,Horror,Mystery,Sci-Fi,Thriller", {"John Goodman", "Kayla Bechor"}),
                 "After getting in a car accident"},
        RealCase{"mp-legacy.nfo", true,
                 Record("9", "2009-08-19", "79", "",
                        "Focus Films, Starz Animation, Relativity Media, Tim Burton Productions, "
                        "Arc Productions",
                        "", {"Elijah Wood", "Tom Kane"}),
                 "When 9 first comes to life, he finds himself in a post-apocalyptic world. All "
                 "humans are gone, and it is only\n"},
        RealCase{"kodi.nfo", true,
                 Record("9", "2009-08-19", "79", "", "Arc Productions",
                        "Animation,Science Fiction,Action,Adventure,Thriller",
                        {"Elijah Wood", "Tom Kane"}),
                 "When 9 first comes to life"},
        RealCase{"kodi_v18_movie_all.nfo", true,
                 Record("Allegiant", "2016-03-09", "88", "", "Summit Entertainment",
                        "Adventure,Science Fiction", {"Shailene Woodley", "Theo James"}),
                 "Beatrice Prior and Tobias Eaton"},
        RealCase{"kodi_v18_movie_empty.nfo", true, NfoData{}, ""},
        RealCase{"kodi_v18_Alien_1979.nfo", true,
                 Record("Alien", "1979-05-25", "117", "", "Brandywine Productions",
                        "Horror,Science Fiction", {"Tom Skerritt", "Eddie Powell"}),
                 "During its return to the earth"}),
    [](const auto& test_case) {
        std::string name = test_case.param.file;
        for (auto& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(RealNfoFilesTest, EveryFileReadsOrCountsAsNoNfo) {
    const auto folder = test::RealFixtures();
    if (folder.empty()) {
        GTEST_SKIP() << "no real fixtures in this clone";
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder / "nfo")) {
        if (entry.path().extension() != ".nfo") continue;
        ++files;
        NfoData data;
        if (ReadNfo(entry.path(), data)) {
            // What was read writes and reads back unchanged.
            TempHome home;
            ASSERT_TRUE(WriteNfo(data, home.path() / "copy.nfo"));
            NfoData again;
            ASSERT_TRUE(ReadNfo(home.path() / "copy.nfo", again)) << entry.path();
            EXPECT_EQ(again.title, data.title) << entry.path();
            EXPECT_EQ(again.actors, data.actors) << entry.path();
        } else {
            EXPECT_EQ(data, NfoData{}) << entry.path();
        }
    }
    EXPECT_GE(files, 14u);
}

TEST(RealNfoFilesTest, JusticeLeagueActorsKeepDocumentOrderAndAccents) {
    const auto folder = test::RealFixtures();
    if (folder.empty()) {
        GTEST_SKIP() << "no real fixtures in this clone";
    }
    NfoData data;
    ASSERT_TRUE(ReadNfo(folder / "nfo" / "jellyfin-Justice_League.nfo", data));
    ASSERT_EQ(data.actors.size(), 16u);
    EXPECT_NE(std::find(data.actors.begin(), data.actors.end(), "Ciarán Hinds"), data.actors.end());
}

}  // namespace
}  // namespace cineshelf
