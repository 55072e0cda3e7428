#include "platform/resource_archive.h"
#include "library/program_folder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <map>
#include <string>

#include "support/case_names.h"
#include "support/temp_home.h"

namespace cineshelf {
namespace {

struct PathCase {
    const char* name;
    const char* path;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << test::Quoted(c.name); }

class ResourcePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ResourcePathTest, MapsPackageNamesToArchivePaths) {
    EXPECT_EQ(ResourcePath(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(Names, ResourcePathTest,
                         testing::Values(PathCase{"SysBtn\\NO.png", ":/SysBtn/NO.png"},
                                         PathCase{"SysBtn/NO.png", ":/SysBtn/NO.png"},
                                         PathCase{"menu_background.png", ":/menu_background.png"},
                                         PathCase{"Resource\\SysBtn\\menu_ico_folder.png",
                                                  ":/Resource/SysBtn/menu_ico_folder.png"},
                                         PathCase{"/SysBtn/Play.svg", ":/SysBtn/Play.svg"},
                                         PathCase{":/SysBtn/Play.svg", ":/SysBtn/Play.svg"},
                                         PathCase{"SysBtn\\设置关闭.png", ":/SysBtn/设置关闭.png"}),
                         test::CaseName());

// Registers the built archive for one test and unregisters it again.
class RegisteredArchive {
  public:
    RegisteredArchive() : ok(RegisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE, &error)) {}
    ~RegisteredArchive() {
        if (ok) UnregisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE);
    }
    QString error;
    bool ok;
};

TEST(ResourceArchiveTest, RegistersTheBuiltArchive) {
    RegisteredArchive archive;
    ASSERT_TRUE(archive.ok) << archive.error.toStdString();
    EXPECT_TRUE(HasResource(u"SysBtn\\NO.png"));
    EXPECT_TRUE(HasResource(u"cineshelf.svg")) << "the window icon";
    const QImage poster(ResourcePath(u"SysBtn\\NO.png"));
    EXPECT_EQ(poster.size(), QSize(300, 450));
    EXPECT_FALSE(HasResource(u"SysBtn\\NoSuchPicture.png"));
    EXPECT_FALSE(HasResource(u"SysBtn"));  // a folder is not a picture
    EXPECT_FALSE(HasResource(u""));
}

TEST(ResourceArchiveTest, UnregisteringRemovesThePictures) {
    {
        RegisteredArchive archive;
        ASSERT_TRUE(archive.ok);
    }
    EXPECT_FALSE(HasResource(u"SysBtn\\NO.png"));
}

TEST(ResourceArchiveTest, FindsTheArchiveInTheProgramFolderElseBesideTheExecutable) {
    test::TempHome home;
    // A program folder without pictures (CINESHELF_HOME naming a data folder) uses the archive
    // beside the executable; the test executables sit beside the built archive.
    EXPECT_EQ(ResourceArchivePath(), ExecutableFolder() / "Resource/Resource.rdb");

    std::filesystem::create_directories(home.path() / "Resource");
    std::filesystem::copy_file(CINESHELF_RESOURCE_ARCHIVE, home.path() / "Resource/Resource.rdb");
    EXPECT_EQ(ResourceArchivePath(), home.path() / "Resource/Resource.rdb");
    QString error;
    EXPECT_TRUE(RegisterResourceArchive(&error)) << error.toStdString();
    EXPECT_TRUE(HasResource(u"menu_background.png"));
    UnregisterResourceArchive(ResourceArchivePath());
    EXPECT_FALSE(HasResource(u"menu_background.png"));
}

// Where each layout keeps its archive: "home" is the folder named by CINESHELF_HOME,
// "beside" <prefix>/bin/Resource, "share" <prefix>/share/cineshelf/Resource.
struct ArchiveLayout {
    const char* name;
    bool inHome;
    bool beside;
    bool inShare;
    bool homeNamed;
    const char* expected;  // "home", "beside" or "share"
};

void PrintTo(const ArchiveLayout& c, std::ostream* out) { *out << c.name; }

class FindResourceArchiveTest : public testing::TestWithParam<ArchiveLayout> {};

TEST_P(FindResourceArchiveTest, FindsTheArchiveOfEachLayout) {
    const auto& layout = GetParam();
    test::TempDir root;
    const auto home = root.path() / "home";
    const auto bin = root.path() / "prefix/bin";
    const std::map<std::string, std::filesystem::path> places = {
        {"home", home / kResourceArchive},
        {"beside", bin / kResourceArchive},
        {"share", root.path() / "prefix/share/cineshelf" / kResourceArchive}};
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(bin);
    if (layout.inHome) test::WriteFile(places.at("home"), "qres");
    if (layout.beside) test::WriteFile(places.at("beside"), "qres");
    if (layout.inShare) test::WriteFile(places.at("share"), "qres");

    EXPECT_EQ(FindResourceArchive(layout.homeNamed ? home : std::filesystem::path(), bin),
              places.at(layout.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FindResourceArchiveTest,
    testing::Values(ArchiveLayout{"BuildTree", false, true, false, false, "beside"},
                    ArchiveLayout{"Installed", false, false, true, false, "share"},
                    ArchiveLayout{"InstalledWithAHome", false, false, true, true, "share"},
                    ArchiveLayout{"BesideBeatsShare", false, true, true, false, "beside"},
                    ArchiveLayout{"HomeBeatsBoth", true, true, true, true, "home"},
                    ArchiveLayout{"UnnamedHomeIsNotSearched", true, false, true, false, "share"},
                    ArchiveLayout{"NoneNamesTheUsualPlace", false, false, false, true, "beside"}),
    test::CaseName());

struct BadArchive {
    const char* name;
    std::string content;  // empty: a folder in its place
    const char* errorStart;
};

void PrintTo(const BadArchive& c, std::ostream* out) { *out << c.name; }

class BadArchiveTest : public testing::TestWithParam<BadArchive> {};

TEST_P(BadArchiveTest, FailsWithATextNamingTheFile) {
    test::TempDir dir;
    const auto file = dir.path() / "Resource.rdb";
    if (std::string(GetParam().name) == "folder") {
        std::filesystem::create_directories(file);
    } else if (std::string(GetParam().name) != "missing") {
        test::WriteFile(file, GetParam().content);
    }
    QString error;
    EXPECT_FALSE(RegisterResourceArchive(file, &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().errorStart))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromStdString(file.string()))) << error.toStdString();
    EXPECT_FALSE(RegisterResourceArchive(file));  // no text wanted: still no crash
}

INSTANTIATE_TEST_SUITE_P(Files, BadArchiveTest,
                         testing::Values(BadArchive{"missing", "", "找不到资源包"},
                                         BadArchive{"folder", "", "无法读取资源包"},
                                         BadArchive{"empty", std::string(), "资源包"},
                                         BadArchive{"garbage", std::string(4096, 'x'), "资源包"},
                                         BadArchive{"truncated", std::string("qres\0\0\0\3", 8),
                                                    "资源包"}),
                         test::CaseName());

}  // namespace
}  // namespace cineshelf
