// The first hour of a new library: the empty wall says how to begin, library folders that
// are set fill the wall at start-up, and a long import shows its total and can be stopped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/empty_library_hint.h"
#include "app/main_window_fixture.h"
#include "style/pickers.h"

namespace cineshelf {
namespace {

using test::WaitUntil;

class FolderAnswer : public Pickers {
  public:
    explicit FolderAnswer(QString folder) : folder_(std::move(folder)) { SetAppPickers(this); }
    ~FolderAnswer() override { SetAppPickers(nullptr); }
    QString PickFolder(QWidget*) override { return folder_; }
    QString PickVideoFile(QWidget*, const QString&) override { return {}; }

  private:
    QString folder_;
};

class FirstStartTest : public test::MainWindowTest {
  protected:
    void Show() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool IdleAndSettled() {
        return !window.Library().Scanner().IsBusy() && !window.ImportStopButton()->isVisible();
    }
};

TEST_F(FirstStartTest, WithoutLibraryFoldersTheEmptyWallSaysHowToBegin) {
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, "");
    LoadSettings();
    Film("alien", "Alien");
    window.InitMainWindow();
    Show();
    EmptyLibraryHint* hint = window.EmptyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->Text().contains("媒体库还是空的")) << hint->Text().toStdString();
    EXPECT_TRUE(hint->Text().contains("拖到这个窗口上")) << "films can be dropped";
    EXPECT_FALSE(window.Library().Scanner().IsImportRunning()) << "nothing to scan";
    EXPECT_TRUE(window.Wall().View()->viewport()->rect().contains(hint->geometry()));

    // Its button adds a folder as the toolbar's button does: the folder joins the settings
    // and its films come in; the hint goes.
    FolderAnswer answer(QString::fromStdString(library.string()));
    QTest::mouseClick(hint->AddFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window.Wall().Count(0) == 1 && IdleAndSettled(); }));
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(GetSettings().libraryFolders, std::vector<std::string>{library.string()});
}

TEST_F(FirstStartTest, TheHintComesBackWhenTheLastFilmIsRemovedAndStaysAwayDuringSearches) {
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, "");
    LoadSettings();
    const std::string alien = Film("alien", "Alien");
    Store({{"Alien", alien}});
    window.InitMainWindow();
    Show();
    EXPECT_FALSE(window.EmptyHint()->isVisible()) << "a library with a film";
    window.ListLibrary("nothing like it", ListingMode::kSearch);
    EXPECT_FALSE(window.EmptyHint()->isVisible()) << "an empty search result is no empty library";
    window.ListLibrary({}, ListingMode::kBack);
    ASSERT_TRUE(window.Wall().SetCurrentItem(0, 0));
    ASSERT_TRUE(window.Commands().DeleteCurrent());
    window.ListLibrary({}, ListingMode::kSearch);
    EXPECT_TRUE(window.EmptyHint()->isVisible());
}

TEST_F(FirstStartTest, LibraryFoldersAndAnEmptyStoreAreScannedAtStartUp) {
    Film("alien", "Alien");
    Film("brazil", "Brazil");
    window.InitMainWindow();  // the fixture's settings name the library folder
    Show();
    ASSERT_TRUE(WaitUntil([&] { return window.Wall().Count(0) == 2 && IdleAndSettled(); }));
    EXPECT_EQ(window.Library().Store().AllRows().size(), 2u);
    EXPECT_EQ(StatusText().toStdString(), "扫描完毕,已导入 2 部影片");
    EXPECT_FALSE(window.EmptyHint()->isVisible());
}

TEST_F(FirstStartTest, AStoredLibraryIsNotScannedAgainAtStartUp) {
    const std::string alien = Film("alien", "Alien");
    Film("brazil", "Brazil");
    Store({{"Alien", alien}});
    window.InitMainWindow();
    Show();
    QApplication::processEvents();
    EXPECT_FALSE(window.Library().Scanner().IsImportRunning());
    EXPECT_EQ(window.Wall().Count(0), 1) << "new films wait for the reload button";
}

// A long import: its progress shows the total, and its stop button ends it keeping what was
// stored. Posters make every film take a moment, so the stop comes before the end.
TEST_F(FirstStartTest, ALongImportShowsItsTotalAndCanBeStopped) {
    constexpr int kFilms = 60;
    QImage poster(1200, 1800, QImage::Format_RGB32);
    poster.fill(Qt::darkCyan);
    const auto posterFile = home.path() / "poster.jpg";
    ASSERT_TRUE(poster.save(QString::fromStdString(posterFile.string()), "JPG"));
    for (int i = 0; i < kFilms; ++i) {
        const std::string name = "film" + std::to_string(i);
        Film(name, name);
        std::filesystem::copy_file(posterFile, library / (name + "-poster.jpg"));
    }
    QStringList texts;
    QObject::connect(&window.Wall(), &ImageList::barTextChanged,
                     [&](const QString& text) { texts << text; });
    window.InitMainWindow();
    Show();
    QPushButton* stop = window.ImportStopButton();
    ASSERT_TRUE(WaitUntil([&] { return stop->isVisible() && window.Wall().Count(0) >= 2; }));
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return IdleAndSettled(); }));

    const int stored = static_cast<int>(window.Library().Store().AllRows().size());
    EXPECT_GE(stored, 2);
    EXPECT_LT(stored, kFilms) << "the stop ended the import early";
    EXPECT_EQ(window.Wall().Count(0), stored);
    EXPECT_EQ(StatusText().toStdString(), "已停止,已导入 " + std::to_string(stored) + " 部影片");
    EXPECT_TRUE(texts.contains(QString("正在存入 1/%1 …").arg(kFilms)))
        << texts.join("\n").toStdString();
    EXPECT_FALSE(stop->isVisible());
}

}  // namespace
}  // namespace cineshelf
