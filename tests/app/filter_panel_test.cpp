/*
 * Tests the filter panel of the main window against three films written to disk, two with NFO
 * genres and dates and one with no NFO. Start writes the settings and films, stores them, then
 * opens and shows the window. Picking genre, decade or status choices fills the wall's search
 * group, and the status line reports the count. Clear, or the back button, empties the search
 * group again. Panel opens the panel and finds it by object name, ValueButton finds a choice by
 * its facet and value properties, and Shown reads one wall group's titles in order. Later tests
 * check name escaping and elision, where wheel events go, the shortcut, and how private films hide
 * while locked and return when unlocked.
 */
#include "app/filter_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <functional>
#include <optional>

#include "app/main_window_fixture.h"
#include "app/password_prompt.h"
#include "library/password.h"
#include "views/image_list.h"
#include "views/image_list_view.h"
#include "views/poster_cache.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Installs itself as the application's password prompt for its lifetime and answers every question
// with `answer`, which stays empty until a test sets it.
class AnsweringPrompt : public PasswordPrompt {
  public:
    AnsweringPrompt() { SetAppPasswordPrompt(this); }
    // Clears the registration so the application is not left pointing at a destroyed prompt.
    ~AnsweringPrompt() override { SetAppPasswordPrompt(nullptr); }
    std::optional<QString> Ask(QWidget*, const QString&, std::chrono::seconds) override {
        return answer;
    }
    std::optional<QString> answer;
};

// Three films with NFO genres and dates; "Casablanca" has no NFO.
class FilterPanelTest : public test::MainWindowTest {
  protected:
    // Settings and store rows are written before InitMainWindow, which reads them; with a password
    // set the window starts locked, as the private-film tests assert.
    void Start(bool withPassword = false) {
        if (withPassword) {
            WriteSetting(ini::kSecuritySection, ini::kPassword,
                         ScramblePassword("pw", kPasswordKey));
        }
        // Alien carries two genres and Brazil one, so 科幻 counts 2 and 恐怖 counts 1.
        alien = WriteFilm("alien",
                          "<title>Alien</title><premiered>1979-05-25</premiered>"
                          "<genre>科幻</genre><genre>恐怖</genre>");
        brazil = WriteFilm("brazil",
                           "<title>Brazil</title><premiered>1985-02-20</premiered>"
                           "<genre>科幻</genre>");
        // An empty body writes no NFO, which makes Casablanca the one film under the 缺少影片信息
        // status.
        casablanca = WriteFilm("casablanca", {});
        Store({{"Alien", alien}, {"Brazil", brazil}, {"Casablanca", casablanca}});
        window.InitMainWindow();
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Writes an empty video file and, only for a non-empty body, a wrapped `<movie>` NFO beside
    // it; returns the video path, which the store and wall use as the film's key.
    std::string WriteFilm(const std::string& name, const std::string& nfoBody) {
        const auto video = library / (name + ".mkv");
        test::WriteFile(video, "");
        if (!nfoBody.empty()) {
            test::WriteFile(library / (name + ".nfo"), "<movie>" + nfoBody + "</movie>");
        }
        return video.string();
    }

    std::vector<std::string> Shown(int group) {
        std::vector<std::string> titles;
        for (int i = 0; i < window.Wall().Count(group); ++i) {
            titles.push_back(window.Wall().ItemData(group, i)->title);
        }
        return titles;
    }

    // Uses EXPECT because gtest's ASSERT cannot return a value from a non-void function; callers
    // ASSERT on the pointer instead.
    FilterPanel* Panel() {
        window.OpenFilterPanel();
        auto* panel = window.findChild<FilterPanel*>(QStringLiteral("filter-panel"));
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // Matches both the facet and the value, because the same text could appear under two facets;
    // returns null when nothing matches.
    QPushButton* ValueButton(FilterPanel* panel, Facet facet, const QString& value) {
        for (auto* button : panel->findChildren<QPushButton*>(QStringLiteral("filter-value"))) {
            if (button->property("facet").toInt() == static_cast<int>(facet) &&
                button->property("value").toString() == value) {
                return button;
            }
        }
        return nullptr;
    }

    // A picture of `widget`, when CINESHELF_SHOT_DIR names a folder for it, once the listing
    // overlay has faded and the posters in view are read.
    void Shoot(QWidget* widget, const QString& name) {
        const char* folder = std::getenv("CINESHELF_SHOT_DIR");
        // Without the environment variable set, nothing waits and no picture is taken.
        if (folder == nullptr || *folder == '\0') return;
        // Waits for the listing overlay to hide and the poster cache to have no pending loads, so
        // the picture shows the finished wall.
        EXPECT_TRUE(test::WaitUntil([&] {
            return !window.Overlay()->isVisible() &&
                   window.Wall().View()->Cache().PendingCount() == 0;
        }));
        widget->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }

    std::string alien, brazil, casablanca;
};

TEST_F(FilterPanelTest, ChoicesListTheMatchingFilmsAndTheBackButtonLeaves) {
    Start();
    FilterPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    QPushButton* scienceFiction = ValueButton(panel, Facet::kGenre, QStringLiteral("科幻"));
    ASSERT_NE(scienceFiction, nullptr);
    // The tooltip holds the full value and its film count.
    EXPECT_EQ(scienceFiction->toolTip(), QStringLiteral("科幻 (2)"));
    QPushButton* missingNfo = ValueButton(panel, Facet::kStatus, QStringLiteral("缺少影片信息"));
    ASSERT_NE(missingNfo, nullptr);
    EXPECT_EQ(missingNfo->toolTip(), QStringLiteral("缺少影片信息 (1)"));

    QTest::mouseClick(scienceFiction, Qt::LeftButton);
    EXPECT_THAT(Shown(kSearchGroup), ElementsAre("Alien", "Brazil"));
    Shoot(panel, "filter-panel");
    Shoot(&window, "filter-wall");
    EXPECT_THAT(StatusText().toStdString(), HasSubstr("分类查找 (类型: 科幻) 共2个结果"));
    EXPECT_TRUE(Button(main_id::kBackButton)->isEnabled());

    // A decade choice combines with the genre choice: of the two 科幻 films, only Brazil (1985) lies
    // in the 1980s.
    QTest::mouseClick(ValueButton(panel, Facet::kDecade, QStringLiteral("1980")), Qt::LeftButton);
    EXPECT_THAT(Shown(kSearchGroup), ElementsAre("Brazil"));

    // Opened again, the panel shows the choices in force.
    panel->close();
    QApplication::processEvents();
    panel = Panel();
    // A reopened panel rebuilds its buttons from the filter in force, so the earlier choice shows
    // as checked.
    EXPECT_TRUE(ValueButton(panel, Facet::kGenre, QStringLiteral("科幻"))->isChecked());
    panel->Clear();
    // Clearing empties the search group, and the status line counts the whole library of three.
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 0);
    EXPECT_THAT(StatusText().toStdString(), HasSubstr("共3个结果"));
    panel->close();

    panel = Panel();
    // Choose selects a value in code, with the same effect on the wall as a click.
    panel->Choose(Facet::kStatus, "缺少影片信息", true);
    EXPECT_THAT(Shown(kSearchGroup), ElementsAre("Casablanca"));
    panel->close();
    // The back button leaves the filtered view and leaves no active filter behind.
    QTest::mouseClick(Button(main_id::kBackButton), Qt::LeftButton);
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 0);
    EXPECT_TRUE(window.Library().Listing().ActiveFilter().Empty());
}

TEST_F(FilterPanelTest, NamesFromTheFilmsShowAnAmpersandAndEndInAnEllipsis) {
    const std::string duo =
        WriteFilm("duo",
                  "<title>Duo</title><actor><name>Tom &amp; Jerry</name></actor>"
                  "<actor><name>Bartholomew Maximilian Fitzgerald-Wolfeschlegel</name></actor>");
    Store({{"Duo", duo}});
    Start();
    FilterPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    QPushButton* pair = ValueButton(panel, Facet::kActor, QStringLiteral("Tom & Jerry"));
    ASSERT_NE(pair, nullptr);
    // The NFO's `&amp;` arrives as one ampersand and is doubled in the button text, so Qt draws
    // one '&' instead of making a mnemonic.
    EXPECT_EQ(pair->text(), QStringLiteral("Tom && Jerry (1)")) << "shown as one '&', no shortcut";
    QPushButton* longName = ValueButton(
        panel, Facet::kActor, QStringLiteral("Bartholomew Maximilian Fitzgerald-Wolfeschlegel"));
    ASSERT_NE(longName, nullptr);
    EXPECT_TRUE(longName->text().startsWith(QStringLiteral("Bartholomew"))) << "cut at its end";
    // The long name keeps its start and is cut with U+2026, the horizontal ellipsis.
    EXPECT_TRUE(longName->text().endsWith(QChar(0x2026)));
}

// A film with many actors with long names: the panel is taller than it can show.
std::string ManyActors() {
    std::string body = "<title>Crowd</title><premiered>1999-01-01</premiered>";
    // Sixty long actor names make the panel taller than its window and force some names to be cut.
    for (int i = 0; i < 60; ++i) {
        body += "<actor><name>Maximilian Fitzgerald-Wolfeschlegel " + std::to_string(i) +
                "</name></actor>";
    }
    return body;
}

TEST_F(FilterPanelTest, EveryChoiceShowsItsWholeNameOrItsStartAndAnEllipsis) {
    Store({{"Crowd", WriteFilm("crowd", ManyActors())}});
    Start();
    FilterPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    const auto choices = panel->findChildren<QPushButton*>(QStringLiteral("filter-value"));
    ASSERT_FALSE(choices.isEmpty());
    // Scrolls the last choices, the actors, into view for the picture.
    panel->findChild<QScrollArea*>()->ensureWidgetVisible(choices.back());  // the actors
    Shoot(panel, "filter-panel-actors");
    int cut = 0;
    for (auto* button : choices) {
        QString shown = button->text();
        // Undoes the '&&' escaping so the text can be compared with the tooltip, which holds the
        // whole name.
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString whole = button->toolTip();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The width the button's style leaves for its text; the drawn text must fit within it.
        const int room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        EXPECT_LE(button->fontMetrics().horizontalAdvance(shown), room) << whole.toStdString();
        // A cut name must end in the ellipsis, and what comes before the ellipsis must be the
        // start of the whole name.
        if (shown != whole) {
            ++cut;
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
    EXPECT_GT(cut, 0) << "the long names are cut at their end";
}

TEST_F(FilterPanelTest, TheWheelOverAYearBoxGoesToThePanelUnlessTheBoxHasFocus) {
    Store({{"Crowd", WriteFilm("crowd", ManyActors())}});
    Start();
    FilterPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    auto* area = panel->findChild<QScrollArea*>();
    auto* from = panel->findChild<QSpinBox*>(QStringLiteral("filter-year-from"));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(from, nullptr);
    QApplication::processEvents();
    // A positive maximum proves the scroll area has content to scroll through.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the panel scrolls as one";
    // StrongFocus takes focus from Tab or a click but not from the wheel, so hovering alone never
    // makes the box the wheel's target.
    EXPECT_EQ(from->focusPolicy(), Qt::StrongFocus) << "the wheel alone gives it no focus";
    const int year = from->value();

    // A turn of the wheel over the box: left unaccepted, the window system's wheel event goes
    // on to the box's parents, and the scroll area scrolls.
    const auto turn = [&] {
        const QPointF local = from->rect().center();
        // An angle delta of 120 is one notch of the wheel, turned away from the user.
        QWheelEvent wheel(local, from->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(from, &wheel);
        // An accepted event means the spin box used the wheel itself.
        return wheel.isAccepted();
    };
    EXPECT_FALSE(turn()) << "passed on to the panel";
    EXPECT_EQ(from->value(), year) << "the box keeps its year";

    from->setFocus(Qt::MouseFocusReason);
    // Some platforms give no keyboard focus inside the popup, and without focus the rest of the
    // test cannot run.
    if (!from->hasFocus()) GTEST_SKIP() << "no keyboard focus in the popup on this platform";
    EXPECT_TRUE(turn()) << "a box with the focus takes the wheel";
    // With focus, one notch raises the year by one.
    EXPECT_EQ(from->value(), year + 1);
}

TEST_F(FilterPanelTest, ShortcutOpensThePanel) {
    Start();
    // Ctrl+Shift+F.
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(window.findChild<FilterPanel*>(QStringLiteral("filter-panel")), nullptr);
}

// Locked, private films are absent from the wall, the filter and the count; the context menu
// offers 设为私密 only while unlocked; unlocked, a private film carries its mark.
TEST_F(FilterPanelTest, PrivateFilmsWhileLockedAndUnlocked) {
    {
        // Brazil is marked private before the window starts; the block ends this store's lifetime
        // before the window opens its own.
        VideoDatabase store;
        store.Create();
        store.SetPrivate(test::MainWindowTest::library.string() + "/brazil.mkv", true);
    }
    // The prompt has no answer yet, so any question it is asked while locked goes unanswered.
    AnsweringPrompt prompt;
    Start(/*withPassword=*/true);
    ASSERT_TRUE(window.IsLocked());
    // While locked, Brazil is missing from the library group.
    EXPECT_THAT(Shown(kLibraryGroup), ElementsAre("Alien", "Casablanca"));
    Shoot(&window, "wall-locked");
    EXPECT_THAT(StatusText().toStdString(), HasSubstr("共2个结果"));
    FilterPanel* panel = Panel();
    // The genre count leaves out the private film: 1, not 2.
    EXPECT_EQ(ValueButton(panel, Facet::kGenre, QStringLiteral("科幻"))->toolTip(),
              QStringLiteral("科幻 (1)"));
    panel->Choose(Facet::kGenre, "科幻", true);
    EXPECT_THAT(Shown(kSearchGroup), ElementsAre("Alien"));
    panel->close();
    window.ListLibrary(QStringLiteral("Brazil"), ListingMode::kSearch);
    EXPECT_EQ(window.Wall().Count(kSearchGroup), 0) << "a search does not find it either";

    QMenu lockedMenu;
    // Index 0 is Alien. While locked, the menu built for it must not offer to make it private.
    window.Wall().SetCurrentItem(kLibraryGroup, 0);
    window.Commands().BuildContextMenu(lockedMenu);
    for (QAction* action : lockedMenu.actions()) {
        EXPECT_NE(action->text(), QStringLiteral("设为私密")) << "not offered while locked";
    }

    prompt.answer = QStringLiteral("pw");
    window.ToggleLock();
    ASSERT_FALSE(window.IsLocked());
    // Relisting by title puts Brazil at index 1, where its private mark is checked.
    window.ListLibrary({}, ListingMode::kSortTitle);
    EXPECT_THAT(Shown(kLibraryGroup), ElementsAre("Alien", "Brazil", "Casablanca"));
    EXPECT_TRUE(window.Wall().ItemData(kLibraryGroup, 1)->isPrivate);
    EXPECT_FALSE(window.Wall().ItemData(kLibraryGroup, 0)->isPrivate);
    Shoot(&window, "wall-unlocked");

    // Alien made private from the menu, then the window locked again: both leave.
    window.Wall().SetCurrentItem(kLibraryGroup, 0);
    QMenu menu;
    window.Commands().BuildContextMenu(menu);
    QAction* makePrivate = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->text() == QStringLiteral("设为私密")) makePrivate = action;
    }
    ASSERT_NE(makePrivate, nullptr);
    // Triggering the action marks Alien private both in the wall's item data and in the store.
    makePrivate->trigger();
    EXPECT_TRUE(window.Wall().ItemData(kLibraryGroup, 0)->isPrivate);
    EXPECT_TRUE(window.Library().Store().IsPrivate(alien));
    // Locking again hides both private films, leaving Casablanca and a count of one.
    window.ToggleLock();
    ASSERT_TRUE(window.IsLocked());
    EXPECT_THAT(Shown(kLibraryGroup), ElementsAre("Casablanca"));
    EXPECT_THAT(StatusText().toStdString(), HasSubstr("共1个结果"));
}

// The padlock shows the private films again at once, and hides them again, wherever the wall
// is: the library, a search, a filter.
TEST_F(FilterPanelTest, ThePadlockRelistsWhatIsShown) {
    {
        VideoDatabase store;
        store.Create();
        store.SetPrivate(test::MainWindowTest::library.string() + "/brazil.mkv", true);
    }
    // Holds one view of the wall: its trace name, how to show it, the group it fills, the titles
    // expected locked and unlocked, and the count text expected after unlocking.
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> show;  // what the wall shows before the padlock
        int group;
        std::vector<std::string> locked, unlocked;
        const char* unlockedCount;
    };
    const std::vector<Case> cases = {
        {"library",
         [](MainWindow&) {},
         kLibraryGroup,
         {"Alien", "Casablanca"},
         {"Alien", "Brazil", "Casablanca"},
         "共3个结果"},
        {"search",
         [](MainWindow& w) { w.ListLibrary(QStringLiteral("a"), ListingMode::kSearch); },
         kSearchGroup,
         {"Alien", "Casablanca"},
         {"Alien", "Brazil", "Casablanca"},
         "共3个结果"},
        {"filter",
         [](MainWindow& w) {
             // Sets the genre filter through the library directly rather than through the panel.
             FilmFilter filter;
             filter.Of(Facet::kGenre) = {"科幻"};
             w.Library().Filter(filter);
         },
         kSearchGroup,
         {"Alien"},
         {"Alien", "Brazil"},
         "共2个结果"},
    };
    // The answer is set in advance, so each unlock in the loop succeeds at once.
    AnsweringPrompt prompt;
    prompt.answer = QStringLiteral("pw");
    Start(/*withPassword=*/true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.IsLocked());
        // Returns to the library listing first, so each case starts from the same view whatever
        // the previous case left.
        window.ListLibrary({}, ListingMode::kBack);
        c.show(window);
        EXPECT_THAT(Shown(c.group), ElementsAreArray(c.locked));

        // Unlocking relists the view in place, and the library group regains Brazil as well.
        window.ToggleLock();
        ASSERT_FALSE(window.IsLocked());
        EXPECT_THAT(Shown(c.group), ElementsAreArray(c.unlocked));
        EXPECT_THAT(Shown(kLibraryGroup), ElementsAre("Alien", "Brazil", "Casablanca"));
        EXPECT_THAT(StatusText().toStdString(), HasSubstr(c.unlockedCount));

        // Locking again restores the locked lists and leaves the window locked, which the next
        // case asserts.
        window.ToggleLock();
        ASSERT_TRUE(window.IsLocked());
        EXPECT_THAT(Shown(c.group), ElementsAreArray(c.locked));
        EXPECT_THAT(Shown(kLibraryGroup), ElementsAre("Alien", "Casablanca"));
    }
}

}  // namespace
}  // namespace cineshelf
