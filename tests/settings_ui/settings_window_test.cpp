/*
 * Tests the settings dialog against a main window and poster wall from WallFixture, in a temporary
 * program folder that starts with no settings file. SettingsWindowTest opens the dialog with a
 * recording notifier and scripted pickers, then finds its widgets by the numeric ids in
 * settings_window_ids.h. Sliders and options preview on the wall and in the in-memory settings at
 * once. Only Save writes the file and reloads it, while reject or the close button undoes the
 * preview. Modal loops are driven by zero-delay timers queued before the call that blocks.
 */
#include "settings_ui/settings_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cineshelf_version.h"
#include "library/owner_lock.h"
#include "library/password.h"
#include "library/settings.h"
#include "library/video_db.h"
#include "online/tmdb.h"
#include "settings_ui/removed_films_dialog.h"
#include "settings_ui/settings_window_ids.h"
#include "style/pickers.h"
#include "support/case_names.h"
#include "support/find_element.h"
#include "support/temp_home.h"
#include "views/image_list_fixture.h"
#include "views/poster_delegate.h"

namespace cineshelf {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Records every notice as one "caption:text" string, so tests can match the caption as a prefix
// (e.g. "提示:") and the message after the colon.
class RecordingNotifier : public Notifier {
  public:
    // The parent widget is ignored; only caption and text are kept, in call order.
    void Show(QWidget*, const QString& text, const QString& caption) override {
        notices.push_back((caption + ":" + text).toStdString());
    }
    std::vector<std::string> notices;
};

// Answers the pickers with what the test set; an empty answer is a cancel.
class AnsweringPickers : public Pickers {
  public:
    // Counts each call, including cancelled ones, so a test can tell "not asked" from "asked and
    // cancelled".
    QString PickFolder(QWidget*) override {
        ++folderCalls;
        return folder;
    }
    // Always answers with an empty string, i.e. a cancelled pick, and counts nothing.
    QString PickVideoFile(QWidget*, const QString&) override { return {}; }
    QString PickProgram(QWidget*) override {
        ++programCalls;
        return program;
    }
    QString folder;
    QString program;
    int folderCalls = 0;
    int programCalls = 0;
};

// Splits text on '\n'; std::getline yields no empty last element for a trailing newline, so
// "a\nb\n" gives two lines, not three.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A main window with the wall, in a program folder without a settings file (see WallFixture).
class SettingsWindowTest : public test::WallFixture {
  protected:
    // The scripted pickers are installed for the whole app, so every folder or program button in
    // the dialog asks this object instead of opening a real file dialog.
    void SetUp() override {
        test::WallFixture::SetUp();
        SetAppPickers(&pickers);
    }
    // Uninstalls the pickers so no later test reaches this fixture's object after it is destroyed.
    void TearDown() override { SetAppPickers(nullptr); }

    // Replaces any earlier dialog: resetting the unique_ptr destroys the previous window before
    // the new one is shown, so each call reads the settings afresh.
    SettingsWindow& Open(SettingsPage page = SettingsPage::kLibrary) {
        form = std::make_unique<SettingsWindow>(&window, wall, page, &notifier);
        form->show();
        return *form;
    }

    // Looks a widget up by its id and records a non-fatal failure naming the id when it is absent
    // or of another type.
    template <typename T>
    T* Element(int id) {
        T* element = FindElementAs<T>(form.get(), id);
        EXPECT_NE(element, nullptr) << "element " << id;
        return element;
    }
    void Click(int id) { Element<QAbstractButton>(id)->click(); }
    bool Checked(int id) { return Element<QAbstractButton>(id)->isChecked(); }
    // Tries a plain text edit, then a line edit, then a label, in that order, so one helper reads
    // filter fields, single-line fields and headings alike.
    QString Text(int id) {
        if (auto* text = FindElementAs<QPlainTextEdit>(form.get(), id)) return text->toPlainText();
        if (auto* line = FindElementAs<QLineEdit>(form.get(), id)) return line->text();
        if (auto* label = FindElementAs<QLabel>(form.get(), id)) return label->text();
        ADD_FAILURE() << "no text element " << id;
        return {};
    }
    // Multi-line filter fields are QPlainTextEdit; any other id must be a QLineEdit or Element
    // reports it missing.
    void SetText(int id, const QString& text) {
        if (auto* field = FindElementAs<QPlainTextEdit>(form.get(), id)) {
            field->setPlainText(text);
        } else {
            Element<QLineEdit>(id)->setText(text);
        }
    }
    int Slider(int id) { return Element<QSlider>(id)->value(); }
    // Reads the library folder list top to bottom, so the order matches the order the folders were
    // added or loaded.
    QStringList Folders() {
        QStringList rows;
        auto* list = Element<QListWidget>(settings_id::kFolderList);
        for (int row = 0; row < list->count(); ++row) rows.append(list->item(row)->text());
        return rows;
    }
    // Uses the first QStackedWidget under the dialog as the page switcher; null when there is
    // none.
    QWidget* CurrentPage() {
        auto* pages = form->findChild<QStackedWidget*>();
        return pages == nullptr ? nullptr : pages->currentWidget();
    }
    // Tests use this to prove that previewing, cancelling or a failed save leaves no file behind.
    bool SettingsFileExists() { return std::filesystem::exists(SettingsFilePath()); }
    std::string SettingsFile() { return test::ReadFile(SettingsFilePath()); }

    RecordingNotifier notifier;
    AnsweringPickers pickers;
    std::unique_ptr<SettingsWindow> form;
};

// With no file, every field shows the values the wall is already using, and opening the dialog
// must not create the file.
TEST_F(SettingsWindowTest, WithoutASettingsFileShowsTheDefaults) {
    Open();
    // The patterns the scan uses, not an empty field that would save "no video at all".
    EXPECT_EQ(Text(settings_id::kFormatEdit).toStdString(), GetSettings().videoPatterns);
    // Only the start of the pattern list is pinned here; the full default list appears in the
    // saving test below.
    EXPECT_THAT(Text(settings_id::kFormatEdit).toStdString(), StartsWith("*.wmv;*.asf;"));
    EXPECT_TRUE(Text(settings_id::kNoFoldersEdit).isEmpty());
    EXPECT_TRUE(Text(settings_id::kNoTextEdit).isEmpty());
    EXPECT_TRUE(Text(settings_id::kPlayerEdit).isEmpty());
    EXPECT_TRUE(Folders().isEmpty());

    // The alignment the wall uses without the key: centred.
    EXPECT_TRUE(Checked(settings_id::kAlignCentre));
    EXPECT_TRUE(Checked(settings_id::kSubtitleFullDate));
    // Scans every label in the dialog to make sure that caption is not offered anywhere.
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), QStringLiteral("标题样式")) << "a choice that changed nothing";
    }
    // The defaults are radius 8 and both gaps 12; the maxima 20, 70 and 50 bound what a stored
    // value can move a slider to.
    EXPECT_EQ(Slider(settings_id::kRadiusSlider), 8);
    EXPECT_EQ(Slider(settings_id::kColumnSpaceSlider), 12);
    EXPECT_EQ(Slider(settings_id::kRowSpaceSlider), 12);
    EXPECT_EQ(Element<QSlider>(settings_id::kRadiusSlider)->maximum(), 20);
    EXPECT_EQ(Element<QSlider>(settings_id::kColumnSpaceSlider)->maximum(), 70);
    EXPECT_EQ(Element<QSlider>(settings_id::kRowSpaceSlider)->maximum(), 50);

    // With no stored password the heading offers to create one; the heading changes once a
    // password exists.
    EXPECT_EQ(Text(settings_id::kPasswordHeading), QStringLiteral("创建管理员密码"));
    EXPECT_EQ(Element<QLineEdit>(settings_id::kPasswordEdit)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Element<QLineEdit>(settings_id::kPasswordRepeatEdit)->echoMode(),
              QLineEdit::Password);
    EXPECT_EQ(Text(settings_id::kVersionText), QString::fromLatin1(kCineShelfVersion));
    // The default page argument opens the library page with its navigation button checked.
    EXPECT_EQ(CurrentPage(), FindElement(form.get(), settings_id::kLibraryPage));
    EXPECT_TRUE(Checked(settings_id::kLibraryButton));

    // Opening previews nothing: the wall stays centred with its full-date items.
    EXPECT_EQ(GetSettings().titleAlign, "中");
    // 180 by 310 is the item size with the full-date subtitle; hiding the subtitle gives 290 later
    // in these tests.
    EXPECT_EQ(wall.ItemSize(), QSize(180, 310));
    EXPECT_TRUE(notifier.notices.empty());
    EXPECT_FALSE(SettingsFileExists());
}

// The same section keys feed two kinds of widget: text fields and options are read from the file
// when the window opens, sliders and the folder list from the loaded settings.
TEST_F(SettingsWindowTest, FieldsAndOptionsShowTheFileSlidersAndFoldersShowMemory) {
    test::WriteFile(SettingsFilePath(),
                    "[过滤]\n读取格式=\n不包含=sample\n忽略关键字=1080P;x264\n媒体库=/a|/b\n"
                    "[海报设置]\n圆角=15\n横向间隔=3.6\n纵向间隔=99\n"
                    "[播放设置]\n播放器=/usr/bin/mpv\n");
    // The file is loaded before the two writes below, so memory holds radius 15 and folders /a|/b
    // while the file ends up with 2 and /c.
    LoadSettings();
    // The file changes after the load: the fields follow the file, sliders and folders memory.
    WriteSetting(ini::kPosterSection, ini::kCornerRadius, "2");
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, "/c");
    Open();
    EXPECT_TRUE(Text(settings_id::kFormatEdit).isEmpty());  // present but empty: shown as it is
    EXPECT_EQ(Text(settings_id::kNoFoldersEdit), QStringLiteral("sample"));
    EXPECT_EQ(Text(settings_id::kNoTextEdit), QStringLiteral("1080P;x264"));
    EXPECT_EQ(Text(settings_id::kPlayerEdit), QStringLiteral("/usr/bin/mpv"));
    // Radius 15 is memory's value, not the 2 written afterwards; "3.6" rounds to 4 and "99" is
    // clamped to the row slider's maximum of 50.
    EXPECT_EQ(Slider(settings_id::kRadiusSlider), 15);
    EXPECT_EQ(Slider(settings_id::kColumnSpaceSlider), 4);
    EXPECT_EQ(Slider(settings_id::kRowSpaceSlider), 50);
    // The folders "/a|/b" are split on '|', and the "/c" written after the load is ignored.
    EXPECT_EQ(Folders(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
}

// One stored value of a poster option: checked names the single option id that must be on, or
// nullopt when none of the group may be checked.
struct OptionCase {
    const char* key;
    const char* value;  // nullptr: the key is missing
    std::optional<int> checked;
    std::vector<int> group;
};

// gtest prints a parameter with this, so a failure shows the key and its quoted value, or "
// missing" when the key is not written.
void PrintTo(const OptionCase& c, std::ostream* out) {
    *out << c.key << (c.value == nullptr ? std::string(" missing") : "=" + test::Quoted(c.value));
}

class SettingsWindowOptionTest : public SettingsWindowTest,
                                 public testing::WithParamInterface<OptionCase> {};

// For each stored value, exactly the expected option in its group is checked; with nullopt, every
// one is unchecked, because an empty optional never equals an id.
TEST_P(SettingsWindowOptionTest, SelectsTheOptionOfTheStoredValue) {
    const OptionCase& option = GetParam();
    // A null value leaves the key out of the file, which tests the fallback rather than an empty
    // string.
    if (option.value != nullptr) WriteSetting(ini::kPosterSection, option.key, option.value);
    // The options show the look the wall uses: the settings as loaded.
    LoadSettings();
    Open();
    // Checks every option in the group, not just the expected one, so two checked options also
    // fail.
    for (int id : option.group) {
        EXPECT_EQ(Checked(id), option.checked == id)
            << option.key << "=" << option.value << " " << id;
    }
}

const std::vector<int> kAligns{settings_id::kAlignLeft, settings_id::kAlignCentre,
                               settings_id::kAlignRight};
const std::vector<int> kModes{settings_id::kSubtitleFullDate, settings_id::kSubtitleYear,
                              settings_id::kSubtitleNone};

// Missing keys fall back to centred and full date, while an empty alignment or an unknown subtitle
// such as "月" selects no option at all.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, SettingsWindowOptionTest,
    testing::Values(OptionCase{"标题对齐", nullptr, settings_id::kAlignCentre, kAligns},
                    OptionCase{"标题对齐", "左", settings_id::kAlignLeft, kAligns},
                    OptionCase{"标题对齐", "中", settings_id::kAlignCentre, kAligns},
                    OptionCase{"标题对齐", "右", settings_id::kAlignRight, kAligns},
                    OptionCase{"标题对齐", "", std::nullopt, kAligns},
                    OptionCase{"副标题", nullptr, settings_id::kSubtitleFullDate, kModes},
                    OptionCase{"副标题", "年", settings_id::kSubtitleYear, kModes},
                    OptionCase{"副标题", "不显示", settings_id::kSubtitleNone, kModes},
                    OptionCase{"副标题", "月", std::nullopt, kModes}),
    [](const auto& param) {
        // gtest names may hold only ASCII letters, digits and underscores, so the Chinese key
        // becomes "Align" or "Subtitle" plus the case index.
        const OptionCase& option = param.param;
        const std::string key = option.key == std::string("标题对齐") ? "Align" : "Subtitle";
        return key + std::to_string(param.index);
    });

// A stored slider text, the value used when it cannot be read, the slider maximum and the position
// expected.
struct SliderCase {
    const char* stored;
    int fallback;
    int maximum;
    int position;
};

// Prints the quoted stored text and the maximum, which are enough to tell the cases apart in a
// failure.
void PrintTo(const SliderCase& c, std::ostream* out) {
    *out << test::Quoted(c.stored) << " up to " << c.maximum;
}

class SliderPositionTest : public testing::TestWithParam<SliderCase> {};

// SliderPosition rounds half up, clamps to 0 and the maximum, and falls back for text that is not
// wholly a finite number.
TEST_P(SliderPositionTest, RoundsAndClamps) {
    EXPECT_EQ(SliderPosition(GetParam().stored, GetParam().fallback, GetParam().maximum),
              GetParam().position)
        << GetParam().stored;
}

// For example "8.5" rounds to 9 and "8.4" to 8; "-3" clamps to 0; "71" and "1e300" clamp to 70;
// "", "12px", "nan" and "inf" give the fallback 12, and "abc" gives its fallback 0.
INSTANTIATE_TEST_SUITE_P(StoredNumbers, SliderPositionTest,
                         testing::Values(SliderCase{"8", 0, 20, 8}, SliderCase{" 12 ", 12, 70, 12},
                                         SliderCase{"+5", 12, 70, 5}, SliderCase{"8.4", 0, 20, 8},
                                         SliderCase{"8.5", 0, 20, 9}, SliderCase{"1e1", 12, 50, 10},
                                         SliderCase{"-3", 12, 50, 0}, SliderCase{"71", 12, 70, 70},
                                         SliderCase{"1e300", 12, 70, 70},
                                         SliderCase{"", 12, 70, 12}, SliderCase{"abc", 0, 20, 0},
                                         SliderCase{"12px", 12, 50, 12},
                                         SliderCase{"nan", 12, 50, 12},
                                         SliderCase{"inf", 12, 50, 12}));

// Each slider changes the wall as soon as it moves, with no save needed.
TEST_F(SettingsWindowTest, SlidersPreviewOnTheWallAtOnce) {
    // Before the dialog opens, the wall's group height is the negative of its row gap of 12.
    ASSERT_EQ(wall.GroupHeight(), -12);
    Open();
    // Moving the row slider to 10 sets the view's row gap and the group height of -10 together,
    // and leaves the column gap at 12.
    Element<QSlider>(settings_id::kRowSpaceSlider)->setValue(10);
    EXPECT_EQ(wall.View()->RowSpace(), 10);
    EXPECT_EQ(wall.GroupHeight(), -10);
    EXPECT_EQ(wall.View()->ColumnSpace(), 12);

    Element<QSlider>(settings_id::kColumnSpaceSlider)->setValue(30);
    EXPECT_EQ(wall.View()->ColumnSpace(), 30);
    EXPECT_EQ(wall.View()->RowSpace(), 10);

    Element<QSlider>(settings_id::kRadiusSlider)->setValue(15);
    // The radius goes into the in-memory settings as text, and the delegate reads its look from
    // there.
    EXPECT_EQ(GetSettings().cornerRadius, "15");
    EXPECT_EQ(wall.View()->Delegate().Look().radius, 15);  // refreshed from the settings

    // Previewing never writes: the file still does not exist after three slider moves.
    EXPECT_FALSE(SettingsFileExists());
}

// Options preview the same way, and choosing an alignment must not bring back the subtitle row
// that "no subtitle" removed.
TEST_F(SettingsWindowTest, OptionsPreviewAndTheNoSubtitleHeightSurvivesAnAlignmentChange) {
    Open();
    Click(settings_id::kSubtitleNone);
    EXPECT_EQ(GetSettings().dateStyle, "不显示");
    // Without a subtitle the item loses 20 pixels of height, from 310 to 290.
    EXPECT_EQ(wall.ItemSize(), QSize(180, 290));

    Click(settings_id::kAlignRight);
    EXPECT_EQ(GetSettings().titleAlign, "右");
    // The height stays 290 after the alignment change, and the delegate is right-aligned.
    EXPECT_EQ(wall.ItemSize(), QSize(180, 290));
    EXPECT_EQ(wall.View()->Delegate().Look().titleAlign, Qt::AlignRight);

    Click(settings_id::kSubtitleYear);
    EXPECT_EQ(GetSettings().dateStyle, "年");
    // Any shown subtitle, here the year, brings back the 310-pixel height.
    EXPECT_EQ(wall.ItemSize(), QSize(180, 310));

    // Closing without saving puts the wall back as it was and writes nothing.
    Element<QSlider>(settings_id::kRadiusSlider)->setValue(15);
    Element<QSlider>(settings_id::kColumnSpaceSlider)->setValue(30);
    Element<QSlider>(settings_id::kRowSpaceSlider)->setValue(40);
    Click(settings_id::kSubtitleNone);
    // reject restores every previewed value, in memory and on the wall, to what it was when the
    // window opened.
    form->reject();
    EXPECT_EQ(GetSettings().titleAlign, "中");
    EXPECT_EQ(GetSettings().dateStyle, "年月日");
    EXPECT_EQ(GetSettings().cornerRadius, "8");
    EXPECT_EQ(wall.ItemSize(), QSize(180, 310));
    EXPECT_EQ(wall.View()->ColumnSpace(), 12);
    EXPECT_EQ(wall.View()->RowSpace(), 12);
    EXPECT_EQ(wall.GroupHeight(), -12);
    EXPECT_EQ(wall.View()->Delegate().Look().titleAlign, Qt::AlignHCenter);
    EXPECT_EQ(wall.View()->Delegate().Look().radius, 8);
    EXPECT_FALSE(SettingsFileExists());

    // Saving keeps what was previewed.
    Open();
    Click(settings_id::kAlignRight);
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(GetSettings().titleAlign, "右");
    EXPECT_EQ(wall.View()->Delegate().Look().titleAlign, Qt::AlignRight);
}

// A mismatch is checked before anything is written, so even the changed format field stays unsaved
// while the window keeps what was typed.
TEST_F(SettingsWindowTest, DifferentPasswordsWriteNothingAndKeepTheWindow) {
    Open();
    SetText(settings_id::kFormatEdit, QStringLiteral("*.mkv"));
    SetText(settings_id::kPasswordEdit, QStringLiteral("abc"));
    SetText(settings_id::kPasswordRepeatEdit, QStringLiteral("abd"));
    EXPECT_FALSE(form->Save());
    // One notice only, with the mismatch message under the caption.
    EXPECT_THAT(notifier.notices, ElementsAre("提示:两次输入的密码不一致,请重新输入确认密码"));
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_TRUE(form->isVisible());
    // Save failed, so the dialog was never accepted and stays open for a retry.
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(Text(settings_id::kFormatEdit), QStringLiteral("*.mkv"));
}

// A password already stored in the older scrambled form survives a save with both new fields left
// empty, byte for byte.
TEST_F(SettingsWindowTest, BothPasswordsEmptyKeepTheStoredOne) {
    const std::string stored = ScramblePassword("secret", kPasswordKey);
    WriteSetting(ini::kSecuritySection, ini::kPassword, stored);
    LoadSettings();
    Open();
    // A stored password changes the heading from "create" to "change".
    EXPECT_EQ(Text(settings_id::kPasswordHeading), QStringLiteral("修改管理员密码"));
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(ReadSetting(ini::kSecuritySection, ini::kPassword), stored);
    Open();
    EXPECT_EQ(Text(settings_id::kPasswordHeading), QStringLiteral("修改管理员密码"));
}

// A new password is stored as an Argon2id encoded string, and the reloaded settings hold the same
// text.
TEST_F(SettingsWindowTest, MatchingPasswordsAreStoredHashed) {
    Open();
    SetText(settings_id::kPasswordEdit, QStringLiteral("Pa55 word!"));
    SetText(settings_id::kPasswordRepeatEdit, QStringLiteral("Pa55 word!"));
    EXPECT_TRUE(form->Save());
    const std::string stored = ReadSetting(ini::kSecuritySection, ini::kPassword);
    EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
    EXPECT_TRUE(VerifyPassword(stored, "Pa55 word!"));
    // The check is case-sensitive: changing one letter's case fails.
    EXPECT_FALSE(VerifyPassword(stored, "pa55 word!"));
    EXPECT_EQ(GetSettings().password, stored);
    Open();
    EXPECT_EQ(Text(settings_id::kPasswordHeading), QStringLiteral("修改管理员密码"));
}

// A stored password is changed or removed only with the current one; a wrong or missing
// current password saves nothing at all, and the window stays open.
TEST_F(SettingsWindowTest, ChangingOrClearingAStoredPasswordNeedsTheCurrentOne) {
    // The stored password is "secret" in the scrambled form; every case below starts from it until
    // the last one succeeds.
    const std::string stored = ScramblePassword("secret", kPasswordKey);
    WriteSetting(ini::kSecuritySection, ini::kPassword, stored);
    LoadSettings();
    // One attempt to change or clear the stored password, with the current password typed and the
    // expected outcome.
    struct Case {
        const char* name;
        const char* current;
        const char* newPassword;  // empty: the clear button instead
        bool saved;
        std::string storedAfter;  // "" when cleared, "*" for the new password
    };
    // The only successful case comes last: once it runs the stored password is "fresh", and the
    // earlier cases rely on it still being "secret".
    const Case cases[] = {
        {"change without the current password", "", "fresh", false, stored},
        {"change with a wrong one", "Secret", "fresh", false, stored},
        {"clear without the current password", "", "", false, stored},
        {"clear with a wrong one", "secre", "", false, stored},
        {"change with the right one", "secret", "fresh", true, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notifier lives as long as the fixture, so each case empties it to count only its own
        // notices.
        notifier.notices.clear();
        Open();
        // Shown on its page (the page itself shows once chosen).
        ASSERT_FALSE(Element<QLineEdit>(settings_id::kCurrentPasswordEdit)->isHidden());
        EXPECT_EQ(Element<QLineEdit>(settings_id::kCurrentPasswordEdit)->echoMode(),
                  QLineEdit::Password);
        // A changed format field proves that a refused password blocks the whole save, not only
        // the password key.
        SetText(settings_id::kFormatEdit, QStringLiteral("*.changed"));
        SetText(settings_id::kCurrentPasswordEdit, QString::fromUtf8(c.current));
        // An empty new password means the case tests the clear button instead of typing.
        if (std::string_view(c.newPassword).empty()) {
            Click(settings_id::kClearPasswordButton);
        } else {
            SetText(settings_id::kPasswordEdit, QString::fromUtf8(c.newPassword));
            SetText(settings_id::kPasswordRepeatEdit, QString::fromUtf8(c.newPassword));
        }
        EXPECT_EQ(form->Save(), c.saved);
        const std::string now = ReadSetting(ini::kSecuritySection, ini::kPassword);
        if (c.saved) {
            EXPECT_TRUE(notifier.notices.empty());
            EXPECT_TRUE(VerifyPassword(now, "fresh")) << now;
        } else {
            // A refused current password gives exactly one notice under that caption.
            EXPECT_THAT(notifier.notices, ElementsAre(StartsWith("密码错误:")));
            EXPECT_EQ(now, c.storedAfter);
            // The filter key was never written, so it reads as empty; any save would have put
            // "*.changed" there.
            EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kVideoPatterns), "") << "nothing saved";
            EXPECT_TRUE(form->isVisible());
        }
    }

    // Cleared with the right one: the file keeps an empty password, the page offers a new one.
    Open();
    // The password is now "fresh", after the last case above.
    SetText(settings_id::kCurrentPasswordEdit, QStringLiteral("fresh"));
    Click(settings_id::kClearPasswordButton);
    // Clearing disables the new-password field, so a new password cannot be typed in the same
    // save.
    EXPECT_FALSE(Element<QLineEdit>(settings_id::kPasswordEdit)->isEnabled());
    EXPECT_TRUE(form->Save());
    // The key stays in the file with an empty value; the reloaded settings hold an empty password
    // too.
    EXPECT_EQ(ReadSetting(ini::kSecuritySection, ini::kPassword), "");
    EXPECT_EQ(GetSettings().password, "");
    Open();
    EXPECT_EQ(Text(settings_id::kPasswordHeading), QStringLiteral("创建管理员密码"));
    // With no password stored, the current-password field and the clear button are hidden.
    EXPECT_TRUE(Element<QLineEdit>(settings_id::kCurrentPasswordEdit)->isHidden());
    EXPECT_TRUE(Element<QAbstractButton>(settings_id::kClearPasswordButton)->isHidden());
}

// The stored hash keeps any text: a password in Chinese (or with any other character) is kept
// and unlocks, where the older scrambled form took only codes 1 to 254.
TEST_F(SettingsWindowTest, APasswordInAnyScriptIsKept) {
    // A mix of Chinese, a German letter and an emoji is stored whole; a shorter prefix of it does
    // not match.
    Open();
    SetText(settings_id::kPasswordEdit, QStringLiteral("密码 ß 🔒"));
    SetText(settings_id::kPasswordRepeatEdit, QStringLiteral("密码 ß 🔒"));
    EXPECT_TRUE(form->Save());
    EXPECT_TRUE(notifier.notices.empty());
    const std::string stored = ReadSetting(ini::kSecuritySection, ini::kPassword);
    EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
    EXPECT_TRUE(PasswordMatches(stored, "密码 ß 🔒"));
    EXPECT_FALSE(PasswordMatches(stored, "密码"));
}

// With no password and untouched fields, Save writes every filter, poster and play key in a fixed
// order, with no security section.
TEST_F(SettingsWindowTest, SavingAtOnceWritesEveryKeyInOrderWithAnEmptyLibrary) {
    Open();
    EXPECT_TRUE(form->Save());
    // The full default pattern list, an empty folder list, centred alignment, full date, radius 8
    // and both gaps 12.
    EXPECT_EQ(
        SettingsFile(),
        "[过滤]\n"
        "读取格式=*.wmv;*.asf;*.asx;*.rm;*.rmvb;*.mpg;*.mpeg;*.mpe;*.3gp;*.mov;*.mp4;*.m4v;"
        "*.avi;*.dat;*.mkv;*.flv;*.vob;*.bdmv;*.webm;*.ts;*.m2ts;*.mts;*.ogv;*.m2v;*.divx;*.iso\n"
        "不包含=\n"
        "忽略关键字=\n"
        "媒体库=\n"
        "[海报设置]\n"
        "标题对齐=中\n"
        "副标题=年月日\n"
        "圆角=8\n"
        "横向间隔=12\n"
        "纵向间隔=12\n"
        "[播放设置]\n"
        "播放器=\n");
    // Reloaded: the alignment the window showed is the wall's.
    EXPECT_EQ(GetSettings().titleAlign, "中");
    // A successful Save closes the dialog and accepts it.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Every setting entered in the window reaches the file and the reloaded settings, and shows again
// when the window reopens.
TEST_F(SettingsWindowTest, EverySettingRoundTripsThroughTheFileAndTheReload) {
    Open();
    SetText(settings_id::kFormatEdit, QStringLiteral("*.mkv;*.mp4"));
    SetText(settings_id::kNoFoldersEdit, QStringLiteral("extras"));
    SetText(settings_id::kNoTextEdit, QStringLiteral("1080P"));
    // Left and then centre: only the last option clicked is saved.
    Click(settings_id::kAlignLeft);
    Click(settings_id::kAlignCentre);
    Click(settings_id::kSubtitleYear);
    Element<QSlider>(settings_id::kRadiusSlider)->setValue(5);
    Element<QSlider>(settings_id::kColumnSpaceSlider)->setValue(20);
    Element<QSlider>(settings_id::kRowSpaceSlider)->setValue(30);
    // The scripted picker answers each add-folder click with the folder set just before it.
    pickers.folder = QStringLiteral("/films/影片");
    Click(settings_id::kAddFolderButton);
    pickers.folder = QStringLiteral("/films/b");
    Click(settings_id::kAddFolderButton);
    pickers.folder = QStringLiteral("/films/影片");
    Click(settings_id::kAddFolderButton);  // no duplicate check
    pickers.program = QStringLiteral("/usr/bin/mpv");
    Click(settings_id::kPickPlayerButton);
    SetText(settings_id::kPasswordEdit, QStringLiteral("pw"));
    SetText(settings_id::kPasswordRepeatEdit, QStringLiteral("pw"));
    // Saving also closes the dialog; the test reopens it further down.
    EXPECT_TRUE(form->Save());

    // The reloaded settings hold the gaps and radius as text, and the folders in the order they
    // were added.
    const Settings saved = GetSettings();
    EXPECT_EQ(saved.videoPatterns, "*.mkv;*.mp4");
    EXPECT_EQ(saved.excludedFolders, "extras");
    EXPECT_EQ(saved.ignoredWords, "1080P");
    EXPECT_EQ(saved.titleAlign, "中");
    EXPECT_EQ(saved.dateStyle, "年");
    EXPECT_EQ(saved.cornerRadius, "5");
    EXPECT_EQ(saved.horizontalGap, "20");
    EXPECT_EQ(saved.verticalGap, "30");
    EXPECT_THAT(saved.libraryFolders, ElementsAre("/films/影片", "/films/b", "/films/影片"));
    EXPECT_EQ(saved.player, "/usr/bin/mpv");
    EXPECT_TRUE(VerifyPassword(saved.password, "pw")) << saved.password;

    // Written in the window's order: the password first, the folders after the poster keys.
    const std::vector<std::string> lines = Lines(SettingsFile());
    // 15 lines: the security header and password, then 13 lines of filter, poster and play keys.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "[安全设置]");
    EXPECT_THAT(lines[1], StartsWith("密码="));
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
                ElementsAre("[过滤]", "读取格式=*.mkv;*.mp4", "不包含=extras", "忽略关键字=1080P",
                            "媒体库=/films/影片|/films/b|/films/影片", "[海报设置]", "标题对齐=中",
                            "副标题=年", "圆角=5", "横向间隔=20", "纵向间隔=30", "[播放设置]",
                            "播放器=/usr/bin/mpv"));

    // Opened again, the window shows what was saved.
    Open();
    EXPECT_TRUE(Checked(settings_id::kAlignCentre));
    EXPECT_TRUE(Checked(settings_id::kSubtitleYear));
    EXPECT_EQ(Slider(settings_id::kRowSpaceSlider), 30);
    EXPECT_EQ(Folders().size(), 3);
}

// The watch box is on with no key; only a change from the default writes a key.
TEST_F(SettingsWindowTest, TheWatchBoxIsOnByDefaultAndSavesItsChange) {
    Open();
    EXPECT_TRUE(Checked(settings_id::kWatchLibraryCheck));
    EXPECT_EQ(Element<QAbstractButton>(settings_id::kWatchLibraryCheck)->text(), "监视媒体库");
    // Saving with the default leaves the key out of the file entirely.
    EXPECT_TRUE(form->Save());
    EXPECT_THAT(SettingsFile(), Not(HasSubstr("监视媒体库")));  // the default needs no key

    Open();
    // Unchecking writes 0, and the reloaded settings then report that the library is not watched.
    Click(settings_id::kWatchLibraryCheck);
    EXPECT_TRUE(form->Save());
    EXPECT_THAT(SettingsFile(), HasSubstr("监视媒体库=0\n"));
    EXPECT_FALSE(WatchesLibrary(GetSettings()));

    Open();
    EXPECT_FALSE(Checked(settings_id::kWatchLibraryCheck));
    // Checking it again writes 1 explicitly, since a key now exists.
    Click(settings_id::kWatchLibraryCheck);
    EXPECT_TRUE(form->Save());
    EXPECT_THAT(SettingsFile(), HasSubstr("监视媒体库=1\n"));
    EXPECT_TRUE(WatchesLibrary(GetSettings()));
}

// The extras box follows the same rule: on by default, no key until changed, then 0 or 1.
TEST_F(SettingsWindowTest, TheExtrasBoxIsOnByDefaultAndSavesItsChange) {
    Open();
    EXPECT_TRUE(Checked(settings_id::kSkipExtrasCheck));
    EXPECT_EQ(Element<QAbstractButton>(settings_id::kSkipExtrasCheck)->text(),
              "忽略样片、花絮与回收站");
    EXPECT_TRUE(form->Save());
    EXPECT_THAT(SettingsFile(), Not(HasSubstr("忽略样片花絮")));  // the default needs no key

    Open();
    Click(settings_id::kSkipExtrasCheck);
    EXPECT_TRUE(form->Save());
    // The key goes in the filter section.
    EXPECT_THAT(SettingsFile(), HasSubstr("[过滤]"));
    EXPECT_THAT(SettingsFile(), HasSubstr("忽略样片花絮=0\n"));
    EXPECT_FALSE(SkipsExtras(GetSettings()));

    Open();
    EXPECT_FALSE(Checked(settings_id::kSkipExtrasCheck));
    Click(settings_id::kSkipExtrasCheck);
    EXPECT_TRUE(form->Save());
    EXPECT_THAT(SettingsFile(), HasSubstr("忽略样片花絮=1\n"));
    EXPECT_TRUE(SkipsExtras(GetSettings()));
}

// The defaults button fills the three filter fields only in the window; closing then leaves the
// file unchanged.
TEST_F(SettingsWindowTest, DefaultsButtonFillsTheFiltersButWritesNothing) {
    const std::string before = "[过滤]\n读取格式=*.mkv\n";
    test::WriteFile(SettingsFilePath(), before);
    Open();
    Click(settings_id::kDefaultsButton);
    EXPECT_EQ(Text(settings_id::kFormatEdit).toStdString(),
              kDefaultVideoPatterns);  // with its blank
    EXPECT_EQ(Text(settings_id::kNoFoldersEdit).toStdString(), kDefaultExcludedFolders);
    EXPECT_EQ(Text(settings_id::kNoTextEdit).toStdString(), kDefaultIgnoredWords);
    // The close button rejects, like reject, so the defaults never reach the file.
    Click(settings_id::kCloseButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // The file is compared with what was written before, text for text.
    EXPECT_EQ(SettingsFile(), before);
}

// Add, remove and remove-all edit only the list in the window, with no notices.
TEST_F(SettingsWindowTest, FolderButtonsAddRemoveAndClear) {
    Open();
    // An empty picker answer is a cancel: the picker is still asked once, and nothing is added.
    pickers.folder.clear();  // cancelled
    Click(settings_id::kAddFolderButton);
    EXPECT_EQ(pickers.folderCalls, 1);
    EXPECT_TRUE(Folders().isEmpty());

    for (const char* folder : {"/a", "/b", "/c"}) {
        pickers.folder = QString::fromUtf8(folder);
        Click(settings_id::kAddFolderButton);
    }
    auto* list = Element<QListWidget>(settings_id::kFolderList);
    list->clearSelection();
    // Remove acts on the current selection only; with none it removes nothing.
    Click(settings_id::kRemoveFolderButton);  // nothing selected: nothing removed
    EXPECT_EQ(Folders().size(), 3);
    // Row 1 is "/b", so "/a" and "/c" remain.
    list->setCurrentRow(1);
    Click(settings_id::kRemoveFolderButton);
    EXPECT_EQ(Folders(), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
    Click(settings_id::kRemoveAllFoldersButton);
    EXPECT_TRUE(Folders().isEmpty());
    EXPECT_TRUE(notifier.notices.empty());
}

// '|' separates folders in the stored value and a line break would split the ini line, so both
// folders are refused with one notice each.
TEST_F(SettingsWindowTest, AFolderThatCannotBeStoredIsRefused) {
    Open();
    for (const char* folder : {"/films/a|b", "/films/two\nlines"}) {
        pickers.folder = QString::fromUtf8(folder);
        Click(settings_id::kAddFolderButton);
    }
    EXPECT_TRUE(Folders().isEmpty());
    ASSERT_EQ(notifier.notices.size(), 2u);
    EXPECT_THAT(notifier.notices[0], StartsWith("提示:"));
}

// A folder name holding a byte that is not valid UTF-8 passes through the list and Save unchanged.
TEST_F(SettingsWindowTest, FolderNamesThatAreNotUtf8KeepTheirBytes) {
    // \xE9 alone is not valid UTF-8; the whole value must come back as the same bytes.
    const std::string odd = home.path().string() + "/caf\xE9|/ok";  // Latin-1 byte in a name
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders, odd);
    LoadSettings();
    Open();
    EXPECT_EQ(Folders().size(), 2);
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kLibraryFolders), odd);
}

// The language box defaults to zh-CN, lists common tags, accepts a typed tag, and refuses text
// that is not a language tag.
TEST_F(SettingsWindowTest, TheNetworkPageKeepsTheLanguageOfTitlesAndPlots) {
    Open();
    auto* language = Element<QComboBox>(settings_id::kLanguageBox);
    EXPECT_EQ(language->currentText(), "zh-CN") << "the default without a setting";
    EXPECT_TRUE(language->isEditable());
    EXPECT_GE(language->findText("en-US"), 0);
    EXPECT_GE(language->findText("ja-JP"), 0);

    // A language of the list, and one typed in.
    for (const char* chosen : {"en-US", "it-IT"}) {
        // en-US is one of the listed entries; it-IT is typed in, which the editable box allows.
        language->setCurrentText(QString::fromLatin1(chosen));
        // The save button saves and closes, so the loop reopens the window and looks the box up
        // again on the new dialog.
        Click(settings_id::kSaveButton);
        EXPECT_EQ(ReadSetting(ini::kNetwork, ini::kTmdbLanguage), chosen);
        Open();
        language = Element<QComboBox>(settings_id::kLanguageBox);
        EXPECT_EQ(language->currentText(), chosen) << "shown again on the next opening";
    }

    // Not a language tag: said, and nothing is written.
    language->setCurrentText(QStringLiteral("en US&x=1"));
    Click(settings_id::kSaveButton);
    // Exactly one notice, because the two saves before it produced none.
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_NE(notifier.notices[0].find("语言代码"), std::string::npos) << notifier.notices[0];
    // The refused save keeps the last good value, it-IT.
    EXPECT_EQ(ReadSetting(ini::kNetwork, ini::kTmdbLanguage), "it-IT");
    EXPECT_TRUE(form->isVisible());
}

// The pick button fills the player field, a cancelled pick leaves it alone, and the clear button
// empties it.
TEST_F(SettingsWindowTest, PlayerButtonsPickAndClear) {
    // Written without a reload, yet the field shows it: the player field is read from the file
    // when the window opens.
    WriteSetting(ini::kPlaySection, ini::kPlayer, "/opt/old");
    Open();
    pickers.program.clear();  // cancelled: the field keeps its text
    Click(settings_id::kPickPlayerButton);
    EXPECT_EQ(pickers.programCalls, 1);
    EXPECT_EQ(Text(settings_id::kPlayerEdit), QStringLiteral("/opt/old"));
    pickers.program = QStringLiteral("/usr/bin/vlc");
    Click(settings_id::kPickPlayerButton);
    EXPECT_EQ(Text(settings_id::kPlayerEdit), QStringLiteral("/usr/bin/vlc"));
    Click(settings_id::kClearPlayerButton);
    EXPECT_TRUE(Text(settings_id::kPlayerEdit).isEmpty());
    // An empty player is still saved, as a key with no value.
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(GetSettings().player, "");
    EXPECT_THAT(SettingsFile(), HasSubstr("播放器=\n"));
}

// The filter fields never hold a line break: Return is swallowed, and pasted breaks become
// separators.
TEST_F(SettingsWindowTest, FilterFieldsStayOneLine) {
    Open();
    auto* formats = Element<QPlainTextEdit>(settings_id::kFormatEdit);
    formats->setPlainText(QStringLiteral("*.mkv"));
    formats->setFocus();
    formats->moveCursor(QTextCursor::End);
    // Return adds no line break, so the typed text continues the same line.
    QTest::keyClick(formats, Qt::Key_Return);
    QTest::keyClicks(formats, QStringLiteral(";*.avi"));
    EXPECT_EQ(formats->toPlainText(), QStringLiteral("*.mkv;*.avi"));
    // A pasted line break separates two entries.
    SetText(settings_id::kNoTextEdit, QStringLiteral("1080P\n720P\r\nx264"));
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kVideoPatterns), "*.mkv;*.avi");
    EXPECT_EQ(ReadSetting(ini::kFilterSection, ini::kIgnoredWords), "1080P;720P;x264");
}

// Each folder is "/" plus 1100 letters, 1101 characters; the same folder added twice joins with
// '|' into 2203 characters, over the limit the notice names.
TEST_F(SettingsWindowTest, AValueTooLongToReadBackIsNotSaved) {
    Open();
    const QString longFolder = QStringLiteral("/") + QString(1100, u'f');
    pickers.folder = longFolder;
    Click(settings_id::kAddFolderButton);
    // No duplicate check, so the second click adds the same long folder again.
    Click(settings_id::kAddFolderButton);
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_THAT(notifier.notices[0], HasSubstr("2047"));
    EXPECT_FALSE(SettingsFileExists());
    EXPECT_TRUE(form->isVisible());
}

// A write failure leaves the dialog open with everything the user entered.
TEST_F(SettingsWindowTest, AFailedWriteIsShownAndTheInputKept) {
    // A folder where the settings file should be: the file cannot be replaced.
    std::filesystem::create_directories(SettingsFilePath());
    Open();
    SetText(settings_id::kFormatEdit, QStringLiteral("*.mkv"));
    Click(settings_id::kAlignRight);
    EXPECT_FALSE(form->Save());
    ASSERT_EQ(notifier.notices.size(), 1u);
    EXPECT_THAT(notifier.notices[0], StartsWith("提示:"));
    // The notice carries the write error's own text after the caption.
    EXPECT_THAT(notifier.notices[0], HasSubstr("Unable to write to"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(Text(settings_id::kFormatEdit), QStringLiteral("*.mkv"));
    // The previewed alignment is still selected after the failure.
    EXPECT_TRUE(Checked(settings_id::kAlignRight));
}

// A navigation button id and the id of the page it must show.
struct PageCase {
    int button;
    int page;
};

// Prints only the button id, which identifies the case.
void PrintTo(const PageCase& c, std::ostream* out) { *out << "button " << c.button; }

class SettingsWindowPageTest : public SettingsWindowTest,
                               public testing::WithParamInterface<PageCase> {};

// Each navigation button shows its page, which becomes visible, and leaves exactly that button
// checked among the six.
TEST_P(SettingsWindowPageTest, EachNavigationButtonShowsItsPage) {
    Open();
    Click(GetParam().button);
    EXPECT_EQ(CurrentPage(), FindElement(form.get(), GetParam().page));
    EXPECT_TRUE(FindElement(form.get(), GetParam().page)->isVisible());
    for (int other :
         {settings_id::kLibraryButton, settings_id::kPosterButton, settings_id::kPlayButton,
          settings_id::kNetworkButton, settings_id::kSecurityButton, settings_id::kAboutButton}) {
        EXPECT_EQ(Checked(other), other == GetParam().button) << other;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, SettingsWindowPageTest,
    testing::Values(PageCase{settings_id::kLibraryButton, settings_id::kLibraryPage},
                    PageCase{settings_id::kPosterButton, settings_id::kPosterPage},
                    PageCase{settings_id::kPlayButton, settings_id::kPlayPage},
                    PageCase{settings_id::kNetworkButton, settings_id::kNetworkPage},
                    PageCase{settings_id::kSecurityButton, settings_id::kSecurityPage},
                    PageCase{settings_id::kAboutButton, settings_id::kAboutPage}));

// The page argument picks the page the window opens on, and the library page stays hidden.
TEST_F(SettingsWindowTest, PageTwoOpensOnThePosterWallPage) {
    Open(SettingsPage::kPosterWall);
    EXPECT_EQ(CurrentPage(), FindElement(form.get(), settings_id::kPosterPage));
    EXPECT_TRUE(Checked(settings_id::kPosterButton));
    EXPECT_FALSE(Checked(settings_id::kLibraryButton));
    EXPECT_FALSE(FindElement(form.get(), settings_id::kLibraryPage)->isVisible());
}

// The dialog is a modal child of the main window with no frame.
TEST_F(SettingsWindowTest, TheWindowIsAFramelessModalChildOfTheMainWindow) {
    Open();
    EXPECT_EQ(form->parentWidget(), &window);
    EXPECT_TRUE(form->isModal());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Element<QAbstractButton>(settings_id::kCloseButton)->toolTip(),
              QStringLiteral("关闭"));
}

// Runs `act` on the settings window once ShowSettingsWindow has it up.
void WhenTheWindowIsUp(std::function<void(QWidget&)> act) {
    // act is moved into the lambda, and the retry passes a copy of it on to the next timer.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* modal = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            WhenTheWindowIsUp(act);
            return;
        }
        act(*modal);
    });
}

// ShowSettingsWindow blocks until the dialog closes and returns its result: the close button gives
// Rejected and no file, the save button gives Accepted and a file.
TEST_F(SettingsWindowTest, ShowSettingsWindowRunsTheWindowUntilItCloses) {
    bool sawPosterPage = false;
    // Must be queued before ShowSettingsWindow, since that call does not return until the window
    // is closed.
    WhenTheWindowIsUp([&](QWidget& shown) {
        sawPosterPage =
            FindElementAs<QAbstractButton>(&shown, settings_id::kPosterButton)->isChecked();
        FindElementAs<QAbstractButton>(&shown, settings_id::kCloseButton)->click();
    });
    EXPECT_EQ(ShowSettingsWindow(&window, wall, SettingsPage::kPosterWall), QDialog::Rejected);
    EXPECT_TRUE(sawPosterPage);
    EXPECT_FALSE(SettingsFileExists());

    WhenTheWindowIsUp([](QWidget& shown) {
        FindElementAs<QAbstractButton>(&shown, settings_id::kSaveButton)->click();
    });
    EXPECT_EQ(ShowSettingsWindow(&window, wall, SettingsPage::kLibrary), QDialog::Accepted);
    EXPECT_TRUE(SettingsFileExists());
}

// Runs `act` on the modal dialog of type T once it is up.
template <typename T>
void WhenAModalIsUp(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            WhenAModalIsUp<T>(act);
            return;
        }
        act(*modal);
    });
}

// The library page offers removed films back only when it has a store; restoring acts on the store
// at once and reports the count.
TEST_F(SettingsWindowTest, LibraryPageBringsRemovedFilmsBack) {
    Open();
    // isVisibleTo asks about visibility inside the dialog, so it does not depend on the dialog's
    // own state on screen.
    EXPECT_FALSE(Element<QWidget>(settings_id::kRestoreRemovedButton)->isVisibleTo(form.get()))
        << "no store, no offer";

    VideoDatabase store;
    store.Create();
    store.AddItem("Alien", "/f/alien.mkv", "", "1979-05-25");
    store.AddItem("Heat", "/f/heat.mkv", "", "");
    // Renamed before removal: the restore must bring back the renamed title, not the scanned one.
    store.UpdateItem("/f/alien.mkv", FilmColumn::kName, "我的异形");
    store.DeleteItem("/f/alien.mkv");
    store.DeleteItem("/f/heat.mkv");
    std::vector<int> restoredCalls;
    // The callback receives how many films were restored; the test keeps every call.
    form->SetRemovedFilms(&store, [&](int count) { restoredCalls.push_back(count); });
    auto* button = Element<QAbstractButton>(settings_id::kRestoreRemovedButton);
    EXPECT_TRUE(button->isVisibleTo(form.get()));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(Text(settings_id::kRemovedFilmsText),
              QStringLiteral("2 部影片已从媒体库删除,扫描时跳过。"));

    // The button opens the list; closed without a choice, nothing comes back.
    const auto inTheList = [](std::function<void(RemovedFilmsDialog&)> act) {
        WhenAModalIsUp<RemovedFilmsDialog>([act = std::move(act)](RemovedFilmsDialog& list) {
            list.SetQuestion([](QWidget*, const QString&) { return true; });
            act(list);
            list.accept();
        });
    };
    // Queued before the click, since the click blocks until the list dialog closes.
    inTheList([](RemovedFilmsDialog&) {});
    Click(settings_id::kRestoreRemovedButton);
    // Accepting with nothing restored brings nothing back and does not call the callback.
    EXPECT_THAT(restoredCalls, IsEmpty());
    EXPECT_EQ(store.RemovedItems().size(), 2u);

    inTheList([](RemovedFilmsDialog& list) { list.RestoreAll(); });
    Click(settings_id::kRestoreRemovedButton);
    // One call with the count 2 after RestoreAll.
    EXPECT_THAT(restoredCalls, ElementsAre(2));
    EXPECT_EQ(store.GetItem("/f/alien.mkv", FilmColumn::kName), "我的异形");
    EXPECT_TRUE(store.HasItem("/f/heat.mkv"));
    EXPECT_TRUE(store.RemovedItems().empty());
    EXPECT_THAT(Text(settings_id::kRemovedFilmsText).toStdString(), HasSubstr("已恢复 2 部影片"));
    // With both films back, the button is disabled.
    EXPECT_FALSE(button->isEnabled()) << "nothing left to bring back";
    EXPECT_FALSE(SettingsFileExists()) << "the films come back at once; the settings wait for 保存";
    store.Close();
}

// Renders every page to $CINESHELF_SHOT_DIR/settings-page-<n>.png for a look at the layout.
TEST_F(SettingsWindowTest, Screenshots) {
    const char* folder = std::getenv("CINESHELF_SHOT_DIR");
    if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "CINESHELF_SHOT_DIR not set";
    // Sample folders, a player and a stored password fill the pages so each shows its full layout.
    WriteSetting(ini::kFilterSection, ini::kLibraryFolders,
                 "/srv/films/电影|/mnt/media/Movies/Collection 2023");
    WriteSetting(ini::kPlaySection, ini::kPlayer, "/usr/bin/mpv");
    WriteSetting(ini::kSecuritySection, ini::kPassword, ScramblePassword("pw", kPasswordKey));
    LoadSettings();
    Open();
    VideoDatabase store;
    store.Create();
    // Each path is added and then removed, giving three removed films for the library page.
    for (const char* path : {"/f/a.mkv", "/f/b.mkv", "/f/c.mkv"}) {
        store.AddItem(path, path, "", "");
        store.DeleteItem(path);
    }
    // An empty callback is passed, since nothing is restored here.
    form->SetRemovedFilms(&store, {});
    const int buttons[] = {settings_id::kLibraryButton,  settings_id::kPosterButton,
                           settings_id::kPlayButton,     settings_id::kNetworkButton,
                           settings_id::kSecurityButton, settings_id::kAboutButton};
    for (int n = 0; n < static_cast<int>(std::size(buttons)); ++n) {
        Click(buttons[n]);
        // Lets the new page lay out and paint before it is grabbed.
        QApplication::processEvents();
        const QString file =
            QStringLiteral("%1/settings-page-%2.png").arg(QString::fromUtf8(folder)).arg(n + 1);
        EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
    }
}

}  // namespace
}  // namespace cineshelf
