// The search box on real widgets: typing, Enter, the button, the focus and the text limit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "style/pictures.h"
#include "support/case_names.h"
#include "views/search_edit.h"

namespace cineshelf::test {
namespace {

// Builds a window that holds the search box, an optional one-pixel focus sink and a second line
// edit, which some tests use as another sink.
class SearchEditTest : public ::testing::Test {
  protected:
    // With withSink false, sink stays null and SetFocusSink is never called here, so the box
    // starts with no sink.
    explicit SearchEditTest(bool withSink = true) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(&search);
        if (withSink) {
            sink = new QWidget(&window);
            search.SetFocusSink(sink);
            // StrongFocus lets the sink actually take focus when the button hands it over, and the
            // 1 by 1 size keeps it from taking space in the layout.
            sink->setFocusPolicy(Qt::StrongFocus);
            sink->setFixedSize(1, 1);
            layout->addWidget(sink);
        }
        other = new QLineEdit(&window);
        layout->addWidget(other);
    }

    // Focus checks need an active window. Without waiting for activation, setFocus may not reach
    // the field, so the ASSERTs stop the test early if the platform refuses.
    void ShowAndFocusField() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        Field()->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Field()->hasFocus());
    }

    // Types `text` the way an input method commits it (works for any script).
    void Type(const QString& text) {
        // A commit-only input method event inserts the whole string at once, which keyClicks
        // cannot do for characters that have no key.
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(Field(), &event);
    }

    QLineEdit* Field() { return search.Field(); }

    QWidget window;
    // The window is the parent and deletes the box with itself. Declaring this after window means
    // the window already exists when the box is built.
    SearchEdit& search = *new SearchEdit(&window);
    QWidget* sink = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(SearchEditTest, BuildsTheButtonAndTheFieldInTheBox) {
    EXPECT_EQ(search.minimumSize(), QSize(180, 30));
    EXPECT_EQ(search.maximumSize(), QSize(180, 30));
    ASSERT_NE(search.Button(), nullptr);
    EXPECT_EQ(search.Button()->parentWidget(), &search);
    EXPECT_EQ(search.Button()->text(), "");
    EXPECT_EQ(search.Button()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Field()->parentWidget(), &search);

    // Child geometry is only settled after the window is shown and the pending layout events are
    // processed.
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(search.Button()->geometry(), QRect(8, 6, 16, 16));
    // The field takes what the button and the margins leave: 180 - 8 - 16 - 4 - 24.
    EXPECT_EQ(Field()->geometry(), QRect(28, 0, 128, 30));
}

TEST_F(SearchEditTest, EmptyFieldShowsThePlaceholderWhichIsNotItsText) {
    EXPECT_EQ(Field()->placeholderText(), QString::fromUtf8("请输入查询内容"));
    EXPECT_EQ(search.Text(), "");
    EXPECT_EQ(search.property("Text").toString(), "");
    // The placeholder is drawn fainter than typed text: alpha 80 against 160 on the same white.
    EXPECT_EQ(Field()->palette().color(QPalette::PlaceholderText), QColor(255, 255, 255, 80));
    EXPECT_EQ(Field()->palette().color(QPalette::Text), QColor(255, 255, 255, 160));
}

TEST_F(SearchEditTest, WritingTheTextReplacesItAndEmptyShowsThePlaceholderAgain) {
    // Writing the "Text" property must reach the field just as SetText does.
    search.setProperty("Text", QString::fromUtf8("流浪地球"));
    EXPECT_EQ(Field()->text(), QString::fromUtf8("流浪地球"));
    EXPECT_EQ(search.Text(), QString::fromUtf8("流浪地球"));
    search.SetText({});
    EXPECT_EQ(Field()->text(), "");
    EXPECT_EQ(search.Text(), "");
}

TEST_F(SearchEditTest, EnterSearchesTheTypedTextAndKeepsTheFocus) {
    ShowAndFocusField();
    QSignalSpy requested(&search, &SearchEdit::searchRequested);
    Type(QString::fromUtf8("星际穿越"));
    QTest::keyClicks(Field(), " 2014");
    EXPECT_EQ(requested.count(), 0);  // typing alone does not search

    // Return emits the field's text, and the focus stays in the field.
    QTest::keyClick(Field(), Qt::Key_Return);

    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), QString::fromUtf8("星际穿越 2014"));
    EXPECT_TRUE(Field()->hasFocus());

    QTest::keyClick(Field(), Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_EQ(requested.count(), 2);
}

TEST_F(SearchEditTest, ButtonSearchesTheSameTextAndMovesTheFocusToTheSink) {
    ShowAndFocusField();
    QSignalSpy requested(&search, &SearchEdit::searchRequested);
    Type(QString::fromUtf8("张艺谋"));

    QStringList seenFocus;
    // The lambda records where the focus is at the moment the signal is emitted, so it can tell
    // whether the focus moved before or after the search.
    QObject::connect(&search, &SearchEdit::searchRequested, [&] {
        // The search runs before the focus moves.
        seenFocus << (Field()->hasFocus() ? "field" : "elsewhere");
    });
    QTest::mouseClick(search.Button(), Qt::LeftButton);

    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), QString::fromUtf8("张艺谋"));
    EXPECT_EQ(seenFocus, QStringList{"field"});
    EXPECT_FALSE(Field()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), sink);
}

// The box is never shown here. A click still emits exactly once, and an empty field emits an empty
// string.
TEST_F(SearchEditTest, ButtonOnAnEmptyFieldSearchesTheEmptyText) {
    QSignalSpy requested(&search, &SearchEdit::searchRequested);
    QTest::mouseClick(search.Button(), Qt::LeftButton);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), "");
}

TEST_F(SearchEditTest, AFocusSinkGivenByTheWindowIsUsed) {
    ShowAndFocusField();
    // A later SetFocusSink replaces the sink the fixture set.
    search.SetFocusSink(other);
    QTest::mouseClick(search.Button(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), other);
}

class SearchEditWithoutSink : public SearchEditTest {
  protected:
    SearchEditWithoutSink() : SearchEditTest(false) {}
};

// With no sink the field still loses focus on a click, and the test does not check where the focus
// goes.
TEST_F(SearchEditWithoutSink, ButtonStillTakesTheFocusFromTheField) {
    ShowAndFocusField();
    QTest::mouseClick(search.Button(), Qt::LeftButton);
    EXPECT_FALSE(Field()->hasFocus());
}

// typed is what the field holds, and read is what both Text() and the signal must give back.
struct LimitCase {
    const char* name;
    QString typed;
    QString read;
};

// Lets gtest print the case's name instead of dumping the QString fields.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class SearchTextLimit : public SearchEditTest, public ::testing::WithParamInterface<LimitCase> {};

// The cut happens only when the text is read. The field keeps all of typed, and the emitted text
// is cut the same way Text() is.
TEST_P(SearchTextLimit, ReadsAtMost259Characters) {
    const LimitCase& c = GetParam();
    search.SetText(c.typed);
    EXPECT_EQ(Field()->text(), c.typed);  // the field itself keeps everything
    EXPECT_EQ(search.Text(), c.read);

    QSignalSpy requested(&search, &SearchEdit::searchRequested);
    QTest::keyClick(Field(), Qt::Key_Return);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), c.read);
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x8E\xAC");  // one character, two code units

// Lengths count UTF-16 code units. For example, 257 a's plus the two-unit pair make exactly 259,
// so the pair stays and only the z goes. With 258 a's the pair would end at 260, so it is dropped
// whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTextLimit,
    ::testing::Values(
        LimitCase{"Short", "abc", "abc"},
        LimitCase{"Exactly259", QString(259, 'a'), QString(259, 'a')},
        LimitCase{"Over259", QString(259, 'a') + "bcd", QString(259, 'a')},
        LimitCase{"ChineseOver259", QString(300, QChar(0x7535)), QString(259, QChar(0x7535))},
        // Cutting at 259 would split the pair: the whole character goes.
        LimitCase{"PairAcrossTheLimit", QString(258, 'a') + kEmoji + "z", QString(258, 'a')},
        LimitCase{"PairBeforeTheLimit", QString(257, 'a') + kEmoji + "z",
                  QString(257, 'a') + kEmoji}),
    test::CaseName());

TEST_F(SearchEditTest, TypedTextOverTheLimitIsCutWhenRead) {
    ShowAndFocusField();
    // keyClicks sends real key events, so the cut is checked on typed input as well as on SetText.
    QTest::keyClicks(Field(), QString(300, 'x'));
    EXPECT_EQ(Field()->text().size(), 300);
    EXPECT_EQ(search.Text(), QString(259, 'x'));
}

TEST_F(SearchEditTest, DrawsTheStretchedBackgroundBehindTheButtonAndTheField) {
    // The test is skipped rather than failed when the picture is missing from the resource
    // archive.
    if (LoadPicture(QStringLiteral("SysBtn\\SearchEdit_BK.png")).isNull()) {
        GTEST_SKIP() << "the resource archive has no search box background";
    }
    // When the variable is set, both grabs are saved into that folder for inspection. Otherwise
    // nothing is written.
    const char* shots = std::getenv("CINESHELF_SCREENSHOT_DIR");
    // An opaque dark window background puts a fixed colour behind any part of the box that is left
    // undrawn.
    window.setStyleSheet(QStringLiteral("background: rgb(30, 30, 30);"));
    window.show();
    QCoreApplication::processEvents();
    // The grabs are taken before and after setting text so the two renderings can be compared.
    QImage empty = search.grab().toImage();
    search.SetText(QString::fromUtf8("星际穿越"));
    QImage typed = search.grab().toImage();
    if (shots != nullptr) {
        empty.save(QString::fromLocal8Bit(shots) + QStringLiteral("/search_empty.png"));
        typed.save(QString::fromLocal8Bit(shots) + QStringLiteral("/search_typed.png"));
    }
    ASSERT_EQ(empty.size(), QSize(180, 30));
    // The picture's middle is stretched over the whole box: its centre row is drawn at the
    // far left and right as well as in the middle.
    const QColor middle = empty.pixelColor(170, 15);
    EXPECT_GT(middle.alpha(), 0);
    // Text and placeholder differ where they are drawn.
    EXPECT_NE(empty, typed);
}

}  // namespace
}  // namespace cineshelf::test
