// The settings window tests run as the program does: the built archive registered (the close
// button's and the text buttons' pictures) and the dark theme applied.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/resource_archive.h"
#include "style/theme.h"

namespace cineshelf::test {
namespace {

class SetFormEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(RegisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE, &error))
            << error.toStdString();
        ApplyDarkTheme(*qApp);
    }
};

[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new SetFormEnvironment);

}  // namespace
}  // namespace cineshelf::test
