// GoogleTest main for the test programs without a QApplication: the cases run under a private
// temporary folder that is removed at the end.
#include <gtest/gtest.h>

#include "TestTemporaryFolder.h"

int main(int argc, char** argv) {
    const harlo::test::TestTemporaryFolder temporary;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
