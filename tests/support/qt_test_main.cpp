// main() for the Qt test executables: one QApplication for the whole run (offscreen by
// default), then GoogleTest. Built twice: the usual main also gives the run the program's
// look once, before any test - the built resource archive registered and the dark theme
// applied, as the program does at start-up; the bare main (CINESHELF_BARE_QT_TEST_MAIN) leaves
// both out, for the tests of the archive registration itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>

#ifndef CINESHELF_BARE_QT_TEST_MAIN
#include "platform/resource_archive.h"
#include "style/theme.h"
#endif

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
#ifndef CINESHELF_BARE_QT_TEST_MAIN
    QString error;
    if (!cineshelf::RegisterResourceArchive(CINESHELF_RESOURCE_ARCHIVE, &error)) {
        // Every window test draws with the archive's pictures: without it their failures
        // would only mislead.
        std::cerr << "cannot register the resource archive " << CINESHELF_RESOURCE_ARCHIVE << ": "
                  << error.toStdString() << '\n';
        return 1;
    }
    cineshelf::ApplyDarkTheme(app);
#endif
    return RUN_ALL_TESTS();
}
