#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/main_window_fixture.h"
#include "app/password_prompt.h"
#include "library/password.h"
#include "style/pickers.h"

namespace cineshelf {
namespace {

using test::WaitUntil;

// Answers the password prompt with what the test set; nothing is a cancel.
class AnsweringPrompt : public PasswordPrompt {
  public:
    AnsweringPrompt() { SetAppPasswordPrompt(this); }
    ~AnsweringPrompt() override { SetAppPasswordPrompt(nullptr); }
    std::optional<QString> Ask(QWidget*, const QString&, std::chrono::seconds wait) override {
        waits.push_back(wait.count());
        return answer;
    }
    std::optional<QString> answer;
    std::vector<long long> waits;  // one per question: the wait the prompt was given
};

// Counts the pickers opened and cancels them.
class CountingPickers : public Pickers {
  public:
    CountingPickers() { SetAppPickers(this); }
    ~CountingPickers() override { SetAppPickers(nullptr); }
    QString PickFolder(QWidget*) override {
        ++opened;
        return {};
    }
    QString PickVideoFile(QWidget*, const QString&) override {
        ++opened;
        return {};
    }
    int opened = 0;
};

class LockTest : public test::MainWindowTest {
  protected:
    void Start(bool withPassword) {
        if (withPassword) {
            WriteSetting(ini::kSecuritySection, ini::kPassword,
                         ScramblePassword("pw", kPasswordKey));
        }
        alien = Film("alien", "Alien");
        brazil = Film("brazil", "Brazil");
        casablanca = Film("casablanca", "Casablanca");
        gone = Film("gone", "Gone");
        Store({{"Alien", alien}, {"Brazil", brazil}, {"Casablanca", casablanca}, {"Gone", gone}});
        std::filesystem::remove(gone);  // for the clean-up to find
        window.InitMainWindow();
        window.ListLibrary({}, ListingMode::kSortTitle);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void Select(const std::string& path) {
        for (int i = 0; i < window.Wall().Count(0); ++i) {
            if (window.Wall().ItemData(0, i)->path == path) {
                ASSERT_TRUE(window.Wall().SetCurrentItem(0, i));
                return;
            }
        }
        FAIL() << "not on the wall: " << path;
    }
    bool InStore(const std::string& path) {
        return !window.Library().Store().GetItem(path, FilmColumn::kPath).empty();
    }
    QString UnlockTip() { return Button(main_id::kUnlockButton)->toolTip(); }
    // The title bar as a picture, when CINESHELF_SHOT_DIR names a folder for it.
    void ShootTitleBar(const QString& name) {
        const char* folder = std::getenv("CINESHELF_SHOT_DIR");
        if (folder == nullptr || *folder == '\0') return;
        QApplication::processEvents();
        window.grab(QRect(0, 0, window.width(), 46))
            .save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
    void EndRename() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !window.Wall().IsRenaming(); }));
    }
    // From now on closes every modal window as soon as it is up, counting it: a look every
    // few milliseconds of the event loop, which runs inside the modal window's own.
    void CountModal() {
        if (modalCloser.isActive()) return;
        modalCloser.callOnTimeout([this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                ++modalsOpened;
                modal->close();
            }
        });
        modalCloser.start(5);
    }
    // Until the wait after a miss is over (it is counted on the clock, in seconds).
    bool MissWaitOver() {
        return WaitUntil(
            [&] { return window.Library().Lock().WaitLeft() == std::chrono::seconds(0); });
    }

    AnsweringPrompt prompt;
    CountingPickers pickers;
    int modalsOpened = 0;
    QTimer modalCloser;
    std::string alien, brazil, casablanca, gone;
};

// A command the lock keeps: how to run it, and whether it did its work.
struct Guarded {
    const char* name;
    std::function<void()> run;
    std::function<bool()> done;  // a look, no wait
    std::function<void()> undo = [] {};
};

// Locked, each guarded command asks once and does nothing on a cancel; after the unlock
// button took the password, each runs without asking.
TEST_F(LockTest, GuardedCommandsAskWhileLockedAndRunAfterUnlocking) {
    Start(true);
    ASSERT_TRUE(window.IsLocked());
    const auto dropped = library / "dropped.mkv";
    test::WriteFile(dropped, "");
    QWidget* sink = FindElement(&window, main_id::kFocusSink);
    const Guarded cases[] = {
        {"delete",
         [&] {
             Select(alien);
             window.Commands().DeleteCurrent();
         },
         [&] { return !InStore(alien); }},
        {"rename from the menu",
         [&] {
             Select(brazil);
             window.Commands().Run(WallCommand::kRename);
         },
         [&] { return window.Wall().IsRenaming(); }, [&] { EndRename(); }},
        {"rename with F2",
         [&] {
             Select(brazil);
             sink->setFocus();
             QTest::keyClick(sink, Qt::Key_F2);
         },
         [&] { return window.Wall().IsRenaming(); }, [&] { EndRename(); }},
        {"clean-up", [&] { QTest::mouseClick(Button(main_id::kCleanUpButton), Qt::LeftButton); },
         [&] { return !InStore(gone); }},
        {"settings window",
         [&] {
             CountModal();
             QTest::mouseClick(Button(main_id::kSettingsButton), Qt::LeftButton);
         },
         [&] { return modalsOpened == 1; }, [&] { modalsOpened = 0; }},
        {"metadata editor",
         [&] {
             Select(casablanca);
             CountModal();
             window.Commands().Run(WallCommand::kDownloadInfo);
         },
         [&] { return modalsOpened == 1; }, [&] { modalsOpened = 0; }},
        {"add folder",
         [&] { QTest::mouseClick(Button(main_id::kAddFolderButton), Qt::LeftButton); },
         [&] { return pickers.opened == 1; }, [&] { pickers.opened = 0; }},
        {"add video", [&] { QTest::mouseClick(Button(main_id::kAddVideoButton), Qt::LeftButton); },
         [&] { return pickers.opened == 1; }, [&] { pickers.opened = 0; }},
        {"drop",
         [&] {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
             QDropEvent drop(QPointF(400, 400), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
             // Straight to the window's handler: the application passes a drop on only
             // while a drag of its own runs.
             static_cast<QObject&>(window).event(&drop);
         },
         [&] { return InStore(dropped.string()); }},
    };

    for (const Guarded& c : cases) {
        SCOPED_TRACE(c.name);
        const auto asked = prompt.waits.size();
        c.run();
        // The question comes at once or queued; what the command would start after it (a
        // modal window, a worker) starts from the events then pending.
        ASSERT_TRUE(WaitUntil([&] { return prompt.waits.size() > asked; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(prompt.waits.size(), asked + 1) << "asked once";
        EXPECT_FALSE(c.done());
        EXPECT_EQ(modalsOpened, 0);
        EXPECT_FALSE(window.Library().IsImporting()) << "an import was started";
        EXPECT_TRUE(window.IsLocked());
    }
    EXPECT_TRUE(notifier.notices.empty()) << "a cancel says nothing";
    EXPECT_EQ(window.Library().Store().AllRows().size(), 4u);

    prompt.answer = "pw";
    QTest::mouseClick(Button(main_id::kUnlockButton), Qt::LeftButton);
    ASSERT_FALSE(window.IsLocked());
    prompt.answer.reset();
    const auto asked = prompt.waits.size();
    for (const Guarded& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_TRUE(WaitUntil(c.done));
        c.undo();
    }
    EXPECT_EQ(prompt.waits.size(), asked) << "unlocked, nothing asks";
    EXPECT_TRUE(notifier.notices.empty());
}

// The button's tooltip says what a press does; locking again asks nothing.
TEST_F(LockTest, TheButtonLocksAndUnlocks) {
    Start(true);
    EXPECT_EQ(UnlockTip(), "解锁");
    ShootTitleBar("title-bar-locked");
    prompt.answer = "wrong";
    QTest::mouseClick(Button(main_id::kUnlockButton), Qt::LeftButton);
    EXPECT_TRUE(window.IsLocked());
    EXPECT_EQ(UnlockTip(), "解锁");
    EXPECT_EQ(notifier.notices, std::vector<std::string>{"提示:密码错误"});

    ASSERT_TRUE(MissWaitOver());
    prompt.answer = "pw";
    QTest::mouseClick(Button(main_id::kUnlockButton), Qt::LeftButton);
    EXPECT_FALSE(window.IsLocked());
    EXPECT_EQ(UnlockTip(), "锁定");
    EXPECT_EQ(GetSettings().unlockState, 1);
    ShootTitleBar("title-bar-unlocked");

    const auto asked = prompt.waits.size();
    QTest::mouseClick(Button(main_id::kUnlockButton), Qt::LeftButton);
    EXPECT_TRUE(window.IsLocked());
    EXPECT_EQ(UnlockTip(), "解锁");
    EXPECT_EQ(prompt.waits.size(), asked) << "locking asks nothing";
    prompt.answer.reset();
    Select(alien);
    window.Commands().DeleteCurrent();
    EXPECT_TRUE(InStore(alien)) << "locked again";
}

// A miss makes the next question wait; within the wait even the right password is refused,
// after it the right one unlocks the window for the command and the ones after.
TEST_F(LockTest, AMissMakesTheNextTryWait) {
    Start(true);
    Select(alien);
    prompt.answer = "PW";
    EXPECT_FALSE(window.Commands().DeleteCurrent());
    EXPECT_TRUE(InStore(alien));
    prompt.answer = "pw";
    EXPECT_FALSE(window.Commands().DeleteCurrent());
    EXPECT_TRUE(InStore(alien));
    ASSERT_EQ(prompt.waits.size(), 2u);
    EXPECT_EQ(prompt.waits[0], 0);
    EXPECT_EQ(prompt.waits[1], 1) << "the dialog keeps 确定 off for the wait";
    ASSERT_EQ(notifier.notices.size(), 2u);
    EXPECT_EQ(notifier.notices[0], "提示:密码错误");
    EXPECT_EQ(notifier.notices[1].rfind("提示:密码错误,请等待 1 秒", 0), 0u) << notifier.notices[1];

    ASSERT_TRUE(MissWaitOver());
    EXPECT_TRUE(window.Commands().DeleteCurrent());
    EXPECT_FALSE(InStore(alien));
    EXPECT_FALSE(window.IsLocked());
    EXPECT_EQ(UnlockTip(), "锁定");
}

TEST_F(LockTest, WithoutAPasswordNothingAsks) {
    Start(false);
    EXPECT_FALSE(window.IsLocked());
    EXPECT_EQ(UnlockTip(), "未设置管理员密码");
    QTest::mouseClick(Button(main_id::kUnlockButton), Qt::LeftButton);
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_EQ(notifier.notices[0].rfind("提示:尚未设置管理员密码", 0), 0u) << notifier.notices[0];
    Select(alien);
    EXPECT_TRUE(window.Commands().DeleteCurrent());
    EXPECT_TRUE(prompt.waits.empty());
}

// The dialog itself: masked, and 确定 off while the wait of the last miss runs.
TEST(PasswordDialogTest, KeepsOkOffDuringTheWait) {
    PasswordDialog open(nullptr, QStringLiteral("这项操作需要管理员密码。"),
                        std::chrono::seconds(0));
    EXPECT_EQ(open.Field()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(open.OkButton()->isEnabled());

    PasswordDialog waiting(nullptr, QStringLiteral("这项操作需要管理员密码。"),
                           std::chrono::seconds(1));
    EXPECT_FALSE(waiting.OkButton()->isEnabled());
    if (const char* folder = std::getenv("CINESHELF_SHOT_DIR"); folder != nullptr && *folder) {
        waiting.show();
        QApplication::processEvents();
        waiting.grab().save(QString::fromUtf8(folder) + "/password-dialog-waiting.png");
    }
    EXPECT_TRUE(WaitUntil([&] { return waiting.OkButton()->isEnabled(); }));
}

}  // namespace
}  // namespace cineshelf
