// GoogleTest main with a QApplication, so tests may use event loops, timers and widgets
// (under QT_QPA_PLATFORM=offscreen), under a private temporary folder removed at the end.
#include <gtest/gtest.h>
#include <QApplication>

#include "TestTemporaryFolder.h"

int main(int argc, char** argv) {
    const harlo::test::TestTemporaryFolder temporary;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
