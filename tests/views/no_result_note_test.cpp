/*
 * Checks that the note starts hidden, shows the searched text quoted after a fixed prefix, stays
 * horizontally centred on its parent when the parent resizes, lets mouse clicks through to the
 * parent, and hides again for an empty text.
 */
#include "views/no_result_note.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace cineshelf {
namespace {

TEST(NoResultNote, NamesTheSearchedTextCentredOverTheWall) {
    QWidget wall;
    wall.resize(800, 600);
    NoResultNote note(&wall);
    wall.show();
    EXPECT_TRUE(note.isHidden());

    note.ShowFor(QStringLiteral("Léon"));
    EXPECT_FALSE(note.isHidden());
    EXPECT_EQ(note.text(), "没有找到 \"Léon\"");
    EXPECT_NEAR(note.geometry().center().x(), wall.width() / 2, 1);
    EXPECT_TRUE(note.testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the wall";

    wall.resize(400, 300);
    EXPECT_NEAR(note.geometry().center().x(), wall.width() / 2, 1) << "it follows the wall";

    note.ShowFor({});
    EXPECT_TRUE(note.isHidden());
}

}  // namespace
}  // namespace cineshelf
