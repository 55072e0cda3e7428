// Qt's own dialogs and buttons speak the interface's language.
#include "platform/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace cineshelf {
namespace {

TEST(QtTranslationsTest, StandardButtonsAndDialogTextsAreChinese) {
    ASSERT_TRUE(LoadQtTranslations(*QCoreApplication::instance()))
        << "Qt's catalogue is missing (qt6-translations-l10n)";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace cineshelf
