/*
 * Checks VideoFilter and the file dialogs of DialogPickers by running real modal QFileDialogs and
 * answering them from a timer. AnswerNextDialog must be called before the picker call that blocks.
 * Its callback runs from that dialog's event loop, waits until a QFileDialog is the active modal
 * widget, marks it seen and hands it to the answer. Choose mimics a user typing a path and
 * pressing the button, so the dialog's own checks can refuse a wrong kind of entry and stay open.
 * The fixture fills a temporary directory with two videos, a text file and a folder for the
 * dialogs to list.
 */
#include "style/pickers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>

#include "support/case_names.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace cineshelf {
namespace {

// One pattern string and the filter text that VideoFilter should make of it.
struct FilterCase {
    const char* patterns;
    const char* filter;
};

// Quoted so that the empty and space-padded pattern strings stay readable in test output.
void PrintTo(const FilterCase& c, std::ostream* out) { *out << test::Quoted(c.patterns); }

class VideoFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(VideoFilterTest, NamesThePatternsInBrackets) {
    EXPECT_EQ(VideoFilter(QString::fromUtf8(GetParam().patterns)),
              QString::fromUtf8(GetParam().filter));
}

// Empty entries from doubled or trailing semicolons are dropped and spaces around each pattern are
// trimmed. An empty string still gives the label with empty brackets.
INSTANTIATE_TEST_SUITE_P(Patterns, VideoFilterTest,
                         testing::Values(FilterCase{"*.mp4;*.mkv", "视频格式(*.mp4 *.mkv)"},
                                         FilterCase{"*.exe", "视频格式(*.exe)"},
                                         FilterCase{"*.mp4;;*.avi;", "视频格式(*.mp4 *.avi)"},
                                         FilterCase{" *.mp4 ; *.rmvb ", "视频格式(*.mp4 *.rmvb)"},
                                         FilterCase{"", "视频格式()"}));

// Answers the next modal file dialog: `answer` looks at it and accepts or rejects it.
void AnswerNextDialog(std::function<void(QFileDialog&)> answer, bool* seen) {
    // A zero-delay timer fires from the event loop that the dialog's exec runs, so the callback
    // sees the dialog once it is up.
    QTimer::singleShot(0, [answer = std::move(answer), seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            // The dialog is not up yet, so another zero-delay timer is queued with a copy of the
            // answer, polling again on the next pass.
            AnswerNextDialog(answer, seen);  // not up yet
            return;
        }
        *seen = true;
        answer(*dialog);
    });
}

// Types `path` into the dialog's file name field, as a user would, and presses the button.
// The dialog's own accept() checks the choice.
void Choose(QFileDialog& dialog, const QString& path) {
    // A new choice replaces the old one, as a click in the list does.
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
        // Only views with a selection model are cleared, so a stale selection cannot override the
        // typed path.
        if (view->selectionModel() != nullptr) view->clearSelection();
    }
    // fileNameEdit is the name field of Qt's widget-based dialog. Without that field, selectFile
    // sets the choice instead.
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->setText(path);
    } else {
        dialog.selectFile(path);
    }
    // accept is virtual, so QFileDialog::accept still runs; it checks the chosen path and may
    // leave the dialog open.
    static_cast<QDialog&>(dialog).accept();
}

// Turns a filesystem path into the QString that the pickers are expected to return.
QString Native(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

class PickerDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        test::WriteFile(dir.path() / "a.mp4", "x");
        test::WriteFile(dir.path() / "b.MKV", "x");
        test::WriteFile(dir.path() / "notes.txt", "x");
        // A folder with a non-ASCII name checks that such paths come back unchanged.
        std::filesystem::create_directories(dir.path() / "电影");
    }
    test::TempDir dir;
    DialogPickers pickers;
    bool seen = false;
};

TEST_F(PickerDialogTest, VideoPickerOffersOneFilterAndReturnsTheChosenFile) {
    // -1 records that no list view was found, which fails the final check.
    int listed = -1;
    AnswerNextDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择视频文件"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("视频格式(*.mp4 *.mkv)")});
            dialog.setDirectory(Native(dir.path()));
            // The filter is understood: the videos (any letter case) and the folder are
            // listed, the text file is not.
            auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // The result of WaitUntil is ignored: the count is read again, and checked after the
            // dialog has closed.
            if (view != nullptr) {
                (void)test::WaitUntil(
                    [&] { return view->model()->rowCount(view->rootIndex()) == 3; },
                    std::chrono::seconds(5));
                listed = view->model()->rowCount(view->rootIndex());
            }
            Choose(dialog, Native(dir.path() / "a.mp4"));
        },
        &seen);
    EXPECT_EQ(pickers.PickVideoFile(nullptr, QStringLiteral("*.mp4;*.mkv")),
              Native(dir.path() / "a.mp4"));
    EXPECT_TRUE(seen);
    // Three rows: the two videos, whatever their letter case, and the folder.
    EXPECT_EQ(listed, 3);
}

TEST_F(PickerDialogTest, CancelGivesAnEmptyPath) {
    AnswerNextDialog([](QFileDialog& dialog) { dialog.reject(); }, &seen);
    EXPECT_TRUE(pickers.PickVideoFile(nullptr, QStringLiteral("*.mp4")).isEmpty());
    AnswerNextDialog([](QFileDialog& dialog) { dialog.reject(); }, &seen);
    EXPECT_TRUE(pickers.PickFolder(nullptr).isEmpty());
}

TEST_F(PickerDialogTest, FolderPickerShowsFilesButAcceptsOnlyAFolder) {
    bool acceptedFile = true;
    AnswerNextDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请选择您要添加的文件夹"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
            // Files stay visible because ShowDirsOnly is off, yet the dialog must refuse one.
            EXPECT_FALSE(dialog.testOption(QFileDialog::ShowDirsOnly));
            dialog.setDirectory(Native(dir.path()));
            Choose(dialog, Native(dir.path() / "notes.txt"));  // a file: refused, the dialog stays
            // If the dialog is still visible, the file was refused; acceptedFile becomes true only
            // if the dialog closed on it.
            acceptedFile = !dialog.isVisible();
            Choose(dialog, Native(dir.path() / "电影"));
        },
        &seen);
    EXPECT_EQ(pickers.PickFolder(nullptr), Native(dir.path() / "电影"));
    EXPECT_FALSE(acceptedFile);
}

TEST_F(PickerDialogTest, ProgramPickerListsAndAcceptsOnlyPrograms) {
    const auto player = dir.path() / "player";
    test::WriteFile(player, "#!/bin/sh\n");
    // owner_all gives the script the owner execute permission, which makes it count as a program.
    std::filesystem::permissions(player, std::filesystem::perms::owner_all |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    QStringList listed;
    bool acceptedPlainFile = true;
    AnswerNextDialog(
        [&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择播放器程序"));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
            dialog.setDirectory(Native(dir.path()));
            // Only the program and the folder are listed: no videos, no text file.
            auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
            if (view != nullptr) {
                (void)test::WaitUntil(
                    [&] { return view->model()->rowCount(view->rootIndex()) == 2; },
                    std::chrono::seconds(5));
                for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                    listed.append(
                        view->model()->index(row, 0, view->rootIndex()).data().toString());
                }
            }
            Choose(dialog, Native(dir.path() / "notes.txt"));  // typed in: refused
            acceptedPlainFile = !dialog.isVisible();
            Choose(dialog, Native(player));
        },
        &seen);
    EXPECT_EQ(pickers.PickProgram(nullptr), Native(player));
    EXPECT_TRUE(seen);
    // Sorting makes the check independent of the order in which the view lists its rows.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("player"), QStringLiteral("电影")}));
    EXPECT_FALSE(acceptedPlainFile);
}

TEST_F(PickerDialogTest, ProgramPickerCancelGivesAnEmptyPath) {
    AnswerNextDialog([](QFileDialog& dialog) { dialog.reject(); }, &seen);
    EXPECT_TRUE(pickers.PickProgram(nullptr).isEmpty());
    EXPECT_TRUE(seen);
}

// Overrides only two of the pickers; PickProgram stays the Pickers version, which the test expects
// to answer as a cancel.
class FakePickers : public Pickers {
  public:
    QString PickFolder(QWidget*) override { return QStringLiteral("/films"); }
    QString PickVideoFile(QWidget*, const QString& patterns) override { return patterns; }
};

TEST(AppPickersTest, TestsCanAnswerInsteadOfTheDialogs) {
    // By default AppPickers is a DialogPickers, and SetAppPickers(nullptr) restores that default.
    EXPECT_NE(dynamic_cast<DialogPickers*>(&AppPickers()), nullptr);
    FakePickers fake;
    SetAppPickers(&fake);
    EXPECT_EQ(AppPickers().PickFolder(nullptr), QStringLiteral("/films"));
    EXPECT_EQ(AppPickers().PickVideoFile(nullptr, QStringLiteral("*.mp4")),
              QStringLiteral("*.mp4"));
    // A replacement that does not offer the program picker answers as a cancel.
    EXPECT_TRUE(AppPickers().PickProgram(nullptr).isEmpty());
    SetAppPickers(nullptr);
    EXPECT_NE(dynamic_cast<DialogPickers*>(&AppPickers()), nullptr);
}

}  // namespace
}  // namespace cineshelf
