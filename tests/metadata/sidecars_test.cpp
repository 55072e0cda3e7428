#include "metadata/sidecars.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <latch>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "library/settings.h"
#include "metadata/cache_paths.h"
#include "metadata/nfo.h"
#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {

void PrintTo(const Sidecars& file, std::ostream* out) {
    *out << "{video=\"" << file.video << "\" title=\"" << file.title << "\" nfo=\"" << file.nfo
         << "\" extension=\"" << file.extension << "\" thumbnail=\"" << file.thumbnail
         << "\" poster=\"" << file.poster << "\" date=\"" << file.date << "\" actors=\""
         << file.actors << "\"}";
}

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::TempHome;
using test::WriteFile;

std::string Nfo(std::string_view title, std::string_view extra = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<movie><title>" + std::string(title) +
           "</title>" + std::string(extra) + "</movie>\n";
}

// Sets a folder's modification time `secondsAgo` into the past.
void AgeFolder(const fs::path& folder, int secondsAgo) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec old{now.tv_sec - secondsAgo, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// ---- Cache names ----

struct DigestCase {
    std::string path;
    std::string digest;
};

void PrintTo(const DigestCase& c, std::ostream* out) { *out << test::Quoted(c.path); }

class PathDigests : public testing::TestWithParam<DigestCase> {};

TEST_P(PathDigests, AreTheSha1OfThePathBytes) {
    EXPECT_EQ(PathDigest(GetParam().path), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathDigests,
    testing::Values(DigestCase{"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                    DigestCase{"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                    DigestCase{"/films/Alien (1979)/Alien.mkv",
                               "b994c138326c065613bad05aea52fce3d5333bda"},
                    DigestCase{"/影片/星际穿越.mkv", "adc21c1afa5f36d223155d77df5201021231d491"},
                    DigestCase{"/f/\xFF.mkv", "29b5c7f539fa8893bfe88379a182aa96e8d8560a"}));

TEST(PathDigestTest, EverySpellingOfAPathHasItsOwnName) {
    const std::vector<std::string> spellings = {"/f/a.mkv",   "/f//a.mkv", "/F/a.mkv",
                                                "/f/./a.mkv", "/f/A.mkv",  "f/a.mkv"};
    std::vector<std::string> digests;
    for (const auto& path : spellings) digests.push_back(PathDigest(path));
    std::sort(digests.begin(), digests.end());
    EXPECT_EQ(std::unique(digests.begin(), digests.end()), digests.end());
}

TEST(CachePathsTest, LieBelowTheDataFolder) {
    TempHome home;
    const fs::path video = "/films/Alien (1979)/Alien.mkv";
    EXPECT_EQ(PosterCacheFolder(), home.path() / "Data" / "海报");
    EXPECT_EQ(NfoCacheFolder(), home.path() / "Data" / "元数据");
    EXPECT_EQ(TempFolder(), home.path() / "Data" / "temp");
    EXPECT_EQ(ThumbnailCachePath(video),
              home.path() / "Data" / "海报" / "b994c138326c065613bad05aea52fce3d5333bda.jpg");
    EXPECT_EQ(NfoCachePath(video),
              home.path() / "Data" / "元数据" / "b994c138326c065613bad05aea52fce3d5333bda.NFO");
}

// ---- Ignored keywords ----

struct StripCase {
    const char* name;
    std::string title;
    std::string keywords;
    std::string expected;
};

void PrintTo(const StripCase& c, std::ostream* out) { *out << c.name; }

class StripKeywords : public testing::TestWithParam<StripCase> {};

TEST_P(StripKeywords, RemovesEveryKeyword) {
    const auto& param = GetParam();
    EXPECT_EQ(StripIgnoredKeywords(param.title, param.keywords), param.expected);
}

const std::string kDefaults(kDefaultIgnoredWords);

INSTANTIATE_TEST_SUITE_P(
    Titles, StripKeywords,
    testing::Values(
        StripCase{"DefaultListKeepsTheDots", "Film.2019.1080P.BluRay.x264", kDefaults,
                  "Film.2019..."},
        StripCase{"AnyLetterCase", "movie.1080p.BLURAY.X264.Aac", kDefaults, "movie...."},
        StripCase{"LongerKeywordFirstIsRemovedWhole", "Show.WEB-DL.WEBRip.WEB", kDefaults,
                  "Show..."},
        StripCase{"ListOrderDecides", "Show.WEB-DL", "WEB;WEB-DL", "Show.-DL"},
        StripCase{"EveryOccurrence", "x264 x264x264", "x264", " "},
        StripCase{"LeftToRightWithoutOverlap", "aaaaa", "aa", "a"},
        StripCase{"InsideAWord", "AAC3", "AC3", "A"},
        StripCase{"OccurrenceMadeByARemovalStays", "AAACC", "AC", "AAC"},
        StripCase{"LaterKeywordSeesEarlierRemovals", "HD4KTV", "4K;HDTV", ""},
        StripCase{"NothingTrimmed", " [1080P] ", kDefaults, " [] "},
        StripCase{"EmptyKeywordsRemoveNothing", "a;b", ";;", "a;b"},
        StripCase{"EmptyListRemovesNothing", "Film.1080P", "", "Film.1080P"},
        StripCase{"EmptyTitle", "", kDefaults, ""},
        StripCase{"ChineseKeyword", "流浪地球.国语中字.2019", "国语中字", "流浪地球..2019"},
        StripCase{"NonAsciiLetterCase", "Ärger.ÄRGER.ärger", "äRGER", ".."},
        StripCase{"GreekSigma", "ΣΊΣΥΦΟΣ σίσυφος", "σίσυφος", " "},
        StripCase{"FullUpperCaseSharpS", "straße STRASSE", "STRASSE", " "},
        StripCase{"KeywordNeverSplitsACharacter", "ß", "S", "ß"},
        StripCase{"BytesThatAreNotUtf8Stay", "Film\xFF.x264.\xC3", "x264", "Film\xFF..\xC3"}),
    test::CaseName());

class SettingsKeywords : public testing::Test {
  protected:
    void SetUp() override { saved_ = GetSettings().ignoredWords; }
    void TearDown() override {
        ChangeSettings([&](Settings& s) { s.ignoredWords = saved_; });
    }
    static void UseKeywords(std::string_view keywords) {
        ChangeSettings([&](Settings& s) { s.ignoredWords = keywords; });
    }

  private:
    std::string saved_;
};

TEST_F(SettingsKeywords, TheListComesFromTheCurrentSettings) {
    UseKeywords(kDefaultIgnoredWords);
    EXPECT_EQ(StripIgnoredKeywords("Film.2019.1080P.BluRay.x264"), "Film.2019...");
    UseKeywords("2019");
    EXPECT_EQ(StripIgnoredKeywords("Film.2019.1080P.BluRay.x264"), "Film..1080P.BluRay.x264");
    UseKeywords("");
    EXPECT_EQ(StripIgnoredKeywords("Film.2019.1080P"), "Film.2019.1080P");
}

// ---- The lookup ----

class LookupTest : public SettingsKeywords {
  protected:
    void SetUp() override {
        SettingsKeywords::SetUp();
        UseKeywords(kDefaultIgnoredWords);
    }

    fs::path Video(const std::string& name) {
        const auto path = library_.path() / name;
        WriteFile(path, "not really a video");
        return path;
    }
    fs::path File(const std::string& name, std::string_view content = "x") {
        const auto path = library_.path() / name;
        WriteFile(path, content);
        return path;
    }
    fs::path CachedNfo(const fs::path& video) const {
        return home_.path() / "Data" / "元数据" / (PathDigest(video) + ".NFO");
    }
    fs::path Thumbnail(const fs::path& video) const {
        return home_.path() / "Data" / "海报" / (PathDigest(video) + ".jpg");
    }
    const fs::path& Library() const { return library_.path(); }

    TempHome home_;

  private:
    TempDir library_;
};

TEST_F(LookupTest, VideoWithoutAnyNfo) {
    const auto video = Video("Heat.1995.1080P.BluRay.x264.mkv");
    const auto file = LookupSidecars(video);
    // Named and dated as the release name says, without its tags.
    EXPECT_EQ(file, (Sidecars{video.string(), "Heat",
                              (Library() / "Heat.1995.1080P.BluRay.x264.Nfo").string(), "",
                              Thumbnail(video).string(), "", "1995", ""}));
    EXPECT_FALSE(fs::exists(home_.path() / "Data" / "元数据")) << "nothing to cache";
}

// Only an NFO that names the film counts as one: the filter's 缺少影片信息 and matching's
// "has an NFO" both ask this.
TEST_F(LookupTest, AnNfoCountsOnlyWhenItGivesATitle) {
    struct Case {
        const char* name;
        std::string nfo;  // empty: no NFO beside the video
        bool titled;
    };
    const Case cases[] = {
        {"none", "", false},
        {"titled", Nfo("Alien"), true},
        {"empty title", Nfo(""), false},
        {"links only", "https://www.themoviedb.org/movie/348\n", false},
        {"no title element", "<movie><plot>A plot and nothing else.</plot></movie>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto video = Video(std::string(c.name) + ".mkv");
        if (!c.nfo.empty()) File(std::string(c.name) + ".nfo", c.nfo);
        EXPECT_EQ(HasTitledNfo(video), c.titled);
    }
}

TEST_F(LookupTest, NfoFilesOfOtherProgramsCountAsTheyNameTheFilm) {
    const fs::path real = test::RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no shared real-world fixtures";
    const std::pair<const char*, bool> cases[] = {
        {"jellyfin-Radarr.nfo", false},  // two links
        {"jellyfin-Fanart.nfo", false},  // pictures only
        {"justImdbUrl.nfo", false},     {"kodi.nfo", true}, {"jellyfin-Justice_League.nfo", true},
    };
    for (const auto& [file, titled] : cases) {
        SCOPED_TRACE(file);
        const auto video = Video(fs::path(file).stem().string() + ".mkv");
        fs::copy_file(real / "nfo" / file, Library() / (fs::path(file).stem().string() + ".nfo"));
        EXPECT_EQ(HasTitledNfo(video), titled);
    }
}

TEST_F(LookupTest, SidecarIsCopiedOnceAndItsDeletionChangesNothing) {
    const auto video = Video("Movie.mkv");
    const auto sidecar = File("Movie.nfo", Nfo("Alien",
                                               "<premiered>1979-05-25</premiered>"
                                               "<actor><name>Tom Skerritt</name></actor>"
                                               "<actor><name>Sigourney Weaver</name>"
                                               "</actor>"));
    const auto first = LookupSidecars(video);
    EXPECT_EQ(first, (Sidecars{video.string(), "Alien", CachedNfo(video).string(), "",
                               Thumbnail(video).string(), "", "1979-05-25",
                               "Tom Skerritt|Sigourney Weaver"}));
    NfoData copied;
    ASSERT_TRUE(ReadNfo(CachedNfo(video), copied));
    EXPECT_EQ(ReadFile(CachedNfo(video)), FormatNfo(copied));

    fs::remove(sidecar);
    EXPECT_EQ(LookupSidecars(video), first);
}

// Moves a file's modification time to `seconds` after (or before) `base`.
void SetTime(const fs::path& file, fs::file_time_type base, int seconds) {
    fs::last_write_time(file, base + std::chrono::seconds(seconds));
}

TEST_F(LookupTest, SidecarEditedByAnotherProgramRenewsTheCachedCopy) {
    const auto video = Video("Movie.mkv");
    const auto sidecar = File("Movie.Nfo", Nfo("Before", "<premiered>2001-01-01</premiered>"));
    EXPECT_EQ(LookupSidecars(video).title, "Before");
    // The lookup's first copy is new to the library: the refresh hands it over once.
    auto refresh = RefreshNfoCache(video);
    EXPECT_TRUE(refresh.changed);
    EXPECT_EQ(refresh.before, NfoData{});
    EXPECT_EQ(refresh.after.title, "Before");
    EXPECT_FALSE(RefreshNfoCache(video).changed);
    const auto copied = fs::last_write_time(CachedNfo(video));

    // Edited elsewhere, with a time older than the copy: not newer, so the copy stays.
    File("Movie.Nfo", Nfo("Older", "<premiered>2001-01-01</premiered>"));
    SetTime(sidecar, copied, -60);
    EXPECT_FALSE(RefreshNfoCache(video).changed);
    EXPECT_EQ(LookupSidecars(video).title, "Before");

    // Edited elsewhere after the copy was made.
    File("Movie.Nfo", Nfo("After", "<premiered>2002-02-02</premiered>"));
    SetTime(sidecar, copied, 10);
    // The lookup reads the newer document but leaves the copy to the refresh.
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.title, "After");
    EXPECT_EQ(file.date, "2002-02-02");
    EXPECT_EQ(file.nfo, CachedNfo(video).string());
    NfoData cached;
    ASSERT_TRUE(ReadNfo(CachedNfo(video), cached));
    EXPECT_EQ(cached.title, "Before");

    refresh = RefreshNfoCache(video);
    EXPECT_TRUE(refresh.changed);
    EXPECT_EQ(refresh.before.title, "Before");
    EXPECT_EQ(refresh.after.title, "After");
    EXPECT_EQ(refresh.after.premiered, "2002-02-02");
    ASSERT_TRUE(ReadNfo(CachedNfo(video), cached));
    EXPECT_EQ(cached.title, "After");
    EXPECT_FALSE(RefreshNfoCache(video).changed) << "renewed once";

    // Saved again unchanged, later: nothing to take in, and the copy takes the new time.
    WriteFile(sidecar, ReadFile(sidecar));
    SetTime(sidecar, fs::last_write_time(CachedNfo(video)), 30);
    EXPECT_FALSE(RefreshNfoCache(video).changed);
    EXPECT_EQ(fs::last_write_time(CachedNfo(video)), fs::last_write_time(sidecar));

    // A newer sidecar that is no document, or none at all, leaves the copy as it is.
    WriteFile(sidecar, "https://www.imdb.com/title/tt0078748/\n");
    SetTime(sidecar, fs::last_write_time(CachedNfo(video)), 10);
    EXPECT_FALSE(RefreshNfoCache(video).changed);
    EXPECT_EQ(LookupSidecars(video).title, "After");
    fs::remove(sidecar);
    EXPECT_FALSE(RefreshNfoCache(video).changed);
    EXPECT_EQ(LookupSidecars(video).title, "After");
}

TEST_F(LookupTest, RefreshCopiesASidecarThatHasNoCopyYet) {
    const auto video = Video("Heat.1080P.mkv");
    EXPECT_FALSE(RefreshNfoCache(video).changed) << "no NFO at all";
    File("heat.1080p.NFO", Nfo("", "<actor><name>A</name></actor>"));  // a letter-case variant
    const auto refresh = RefreshNfoCache(video);
    EXPECT_TRUE(refresh.changed);
    EXPECT_EQ(refresh.after.actors, std::vector<std::string>{"A"});
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.nfo, CachedNfo(video).string());
    EXPECT_EQ(file.title, "Heat") << "no title in the NFO: the title the name gives";
    EXPECT_EQ(file.actors, "A");
}

TEST_F(LookupTest, NfoWithoutTitleFallsBackToTheTitleOfTheName) {
    const auto video = Video("Heat.1995.720P.mkv");
    File("Heat.1995.720P.Nfo", Nfo("", "<premiered>1995-12-15</premiered>"));
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.title, "Heat");
    EXPECT_EQ(file.date, "1995-12-15");
    EXPECT_EQ(file.nfo, CachedNfo(video).string());
}

struct SidecarNameCase {
    const char* name;
    std::string video;
    std::vector<std::string> files;  // each holds an NFO whose title is its own file name
    std::string chosen;
};

void PrintTo(const SidecarNameCase& c, std::ostream* out) { *out << c.name; }

class SidecarNames : public LookupTest, public testing::WithParamInterface<SidecarNameCase> {};

TEST_P(SidecarNames, ExactNameFirstThenAnyLetterCase) {
    const auto video = Video(GetParam().video);
    for (const auto& name : GetParam().files) File(name, Nfo(name));
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.title, GetParam().chosen);
    EXPECT_EQ(file.nfo, CachedNfo(video).string());
}

INSTANTIATE_TEST_SUITE_P(
    Names, SidecarNames,
    testing::Values(SidecarNameCase{"Exact", "Movie.mkv", {"Movie.Nfo"}, "Movie.Nfo"},
                    SidecarNameCase{"LowerExtension", "Movie.mkv", {"Movie.nfo"}, "Movie.nfo"},
                    SidecarNameCase{"UpperCase", "Movie.mkv", {"MOVIE.NFO"}, "MOVIE.NFO"},
                    SidecarNameCase{"BaseInOtherCase", "Movie.mkv", {"movie.nfo"}, "movie.nfo"},
                    SidecarNameCase{"ExactBeatsVariants",
                                    "Movie.mkv",
                                    {"MOVIE.NFO", "Movie.Nfo", "movie.nfo"},
                                    "Movie.Nfo"},
                    SidecarNameCase{"SmallestVariantInByteOrder",
                                    "Movie.mkv",
                                    {"movie.nfo", "Movie.nfo", "MOVIE.nfo", "Movie.NFO"},
                                    "MOVIE.nfo"},
                    SidecarNameCase{"NonAsciiLetters", "Äpfel.mkv", {"äPFEL.nfo"}, "äPFEL.nfo"}),
    test::CaseName());

TEST_F(LookupTest, SimilarNamesAreNotSidecars) {
    const auto video = Video("Heat.mkv");
    for (const auto* name : {"Heat.mkv.nfo", "Heat .nfo", "Heat.nfo.bak", "Hea.nfo"}) {
        File(name, Nfo(name));
    }
    fs::create_directory(Library() / "HEAT.NFO");
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.title, "Heat");
    EXPECT_EQ(file.nfo, (Library() / "Heat.Nfo").string());
}

TEST_F(LookupTest, UnreadableSidecarIsTheDocumentToWrite) {
    const auto exact = Video("Exact.mkv");
    File("Exact.Nfo", "https://www.imdb.com/title/tt0078748/\n");
    const auto variant = Video("Variant.mkv");
    File("variant.NFO", "");

    const auto exactFile = LookupSidecars(exact);
    EXPECT_EQ(exactFile.nfo, (Library() / "Exact.Nfo").string());
    EXPECT_EQ(exactFile.title, "Exact");
    EXPECT_EQ(LookupSidecars(variant).nfo, (Library() / "variant.NFO").string())
        << "edits go to the file that is there, not to a second one beside it";
    EXPECT_FALSE(fs::exists(home_.path() / "Data" / "元数据"));
}

TEST_F(LookupTest, UnwritableCacheLeavesTheSidecarAsTheDocument) {
    WriteFile(home_.path() / "Data", "a file where the Data folder should be");
    const auto video = Video("Movie.mkv");
    File("Movie.Nfo", Nfo("Alien"));
    const auto file = LookupSidecars(video);
    EXPECT_EQ(file.title, "Alien");
    EXPECT_EQ(file.nfo, (Library() / "Movie.Nfo").string());
}

struct PosterCase {
    const char* name;
    std::vector<std::string> files;
    std::string chosen;  // empty: no poster
};

void PrintTo(const PosterCase& c, std::ostream* out) { *out << c.name; }

class PosterNames : public LookupTest, public testing::WithParamInterface<PosterCase> {};

TEST_P(PosterNames, FirstNameThatExists) {
    const auto video = Video("Movie.mkv");
    for (const auto& name : GetParam().files) File(name);
    const auto expected = GetParam().chosen.empty() ? "" : (Library() / GetParam().chosen).string();
    EXPECT_EQ(LookupSidecars(video).poster, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PosterNames,
    testing::Values(
        PosterCase{"None", {}, ""}, PosterCase{"Dash", {"Movie-poster.jpg"}, "Movie-poster.jpg"},
        PosterCase{"Underscore", {"Movie_poster.jpg"}, "Movie_poster.jpg"},
        PosterCase{"Blank", {"Movie poster.jpg"}, "Movie poster.jpg"},
        PosterCase{"SameBase", {"Movie.jpg"}, "Movie.jpg"},
        PosterCase{"FolderPoster", {"poster.jpg"}, "poster.jpg"},
        PosterCase{
            "AllFiveTakeTheFirst",
            {"poster.jpg", "Movie.jpg", "Movie poster.jpg", "Movie_poster.jpg", "Movie-poster.jpg"},
            "Movie-poster.jpg"},
        PosterCase{"OrderAmongTheLastFour",
                   {"poster.jpg", "Movie.jpg", "Movie poster.jpg", "Movie_poster.jpg"},
                   "Movie_poster.jpg"},
        PosterCase{"UpperCaseVariant", {"MOVIE-POSTER.JPG"}, "MOVIE-POSTER.JPG"},
        PosterCase{"FolderPosterVariant", {"POSTER.JPG"}, "POSTER.JPG"},
        PosterCase{
            "VariantsInCandidateOrder", {"POSTER.JPG", "movie_Poster.Jpg"}, "movie_Poster.Jpg"},
        PosterCase{"AnExactNameBeatsAVariantOfAnEarlierName",
                   {"MOVIE-POSTER.JPG", "Movie.jpg"},
                   "Movie.jpg"},
        PosterCase{
            "SmallestVariantInByteOrder", {"movie.JPG", "MOVIE.jpg", "Movie.JPG"}, "MOVIE.jpg"},
        PosterCase{"OtherPicturesDoNotCount", {"Movie.png", "Movie-fanart.jpg", "folder.jpg"}, ""}),
    test::CaseName());

TEST_F(LookupTest, FolderPosterServesEveryVideoWithoutItsOwn) {
    const auto a = Video("A.mkv");
    const auto b = Video("B.mkv");
    File("poster.jpg");
    File("B.jpg");
    EXPECT_EQ(LookupSidecars(a).poster, (Library() / "poster.jpg").string());
    EXPECT_EQ(LookupSidecars(b).poster, (Library() / "B.jpg").string());
}

TEST_F(LookupTest, FoldersNamedLikePostersAreNotPosters) {
    const auto video = Video("Movie.mkv");
    fs::create_directory(Library() / "Movie-poster.jpg");
    fs::create_directory(Library() / "POSTER.JPG");
    File("Movie.jpg");
    EXPECT_EQ(LookupSidecars(video).poster, (Library() / "Movie.jpg").string());
    fs::remove(Library() / "Movie.jpg");
    EXPECT_EQ(LookupSidecars(video).poster, "");
}

TEST_F(LookupTest, TwoSpellingsOfOnePathGetTwoCacheNames) {
    const auto video = Video("Movie.mkv");
    File("Movie.Nfo", Nfo("Alien"));
    const auto plain = LookupSidecars(video);
    const auto dotted = LookupSidecars(Library() / "." / "Movie.mkv");
    EXPECT_NE(plain.thumbnail, dotted.thumbnail);
    EXPECT_NE(plain.nfo, dotted.nfo);
    EXPECT_EQ(dotted.title, "Alien");
    EXPECT_EQ(std::distance(fs::directory_iterator(NfoCacheFolder()), fs::directory_iterator()), 2);
}

TEST_F(LookupTest, NamesThatAreNotUtf8KeepTheirBytes) {
    const auto video = Video("\xFF\xFE.1080P.mkv");
    File("\xFF\xFE.1080P.jpg");
    auto file = LookupSidecars(video);
    EXPECT_EQ(file.video, Library().native() + "/\xFF\xFE.1080P.mkv");
    EXPECT_EQ(file.title, "\xFF\xFE");
    EXPECT_EQ(file.poster, Library().native() + "/\xFF\xFE.1080P.jpg");
    EXPECT_EQ(file.nfo, Library().native() + "/\xFF\xFE.1080P.Nfo");

    File("\xFF\xFE.1080P.NFO", Nfo("Found"));
    file = LookupSidecars(video);
    EXPECT_EQ(file.title, "Found");
    EXPECT_EQ(file.nfo, CachedNfo(video).string());
}

TEST_F(LookupTest, SettledFolderListingStillSeesChanges) {
    const auto video = Video("Movie.mkv");
    AgeFolder(Library(), 3600);
    EXPECT_EQ(LookupSidecars(video).poster, "");

    File("MOVIE.JPG");  // the folder's time moves on
    EXPECT_EQ(LookupSidecars(video).poster, (Library() / "MOVIE.JPG").string());

    AgeFolder(Library(), 3600);
    EXPECT_EQ(LookupSidecars(video).poster, (Library() / "MOVIE.JPG").string());
    fs::rename(Library() / "MOVIE.JPG", Library() / "MOVIE.PNG");
    EXPECT_EQ(LookupSidecars(video).poster, "");
}

TEST_F(LookupTest, ConcurrentLookupsOfOneVideoAgree) {
    const auto video = Video("Movie.mkv");
    File("movie.nfo", Nfo("Alien", "<plot>" + std::string(20000, 'p') +
                                       "</plot>"
                                       "<actor><name>Tom Skerritt</name></actor>"));
    File("Movie-poster.jpg");
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    const Sidecars expected{video.string(),
                            "Alien",
                            CachedNfo(video).string(),
                            "",
                            Thumbnail(video).string(),
                            (Library() / "Movie-poster.jpg").string(),
                            "",
                            "Tom Skerritt"};
    for (int round = 0; round < kRounds; ++round) {
        fs::remove(CachedNfo(video));  // every round copies the sidecar again, from all threads
        std::latch start(kThreads);
        std::vector<Sidecars> results(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                results[t] = LookupSidecars(video);
            });
        }
        for (auto& thread : threads) thread.join();
        for (const auto& result : results) ASSERT_EQ(result, expected) << "round " << round;
    }
    NfoData cached;
    ASSERT_TRUE(ReadNfo(CachedNfo(video), cached));
    EXPECT_EQ(ReadFile(CachedNfo(video)), FormatNfo(cached));
    EXPECT_EQ(std::distance(fs::directory_iterator(NfoCacheFolder()), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";
}

}  // namespace
}  // namespace cineshelf
