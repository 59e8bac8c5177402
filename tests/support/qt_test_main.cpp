#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "tests/support/qt_harness.h"

// Every Qt test needs one application object for the whole run; the screen under test takes it
// over instead of making its own. The build lists the tests by running this program, outside
// CTest's environment, so the offscreen platform is the default here too.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // What Qt keeps between runs (the file dialog's layout and history) goes to a directory of
    // the tests' own, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    qtscreen::test::DesktopPalette();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
