// Each adaptor library exports exactly its natives and its two data exports.
#include <gtest/gtest.h>

#include "jnikit/testsupport/AdaptorExportsCheck.h"

namespace {

using namespace harlo::jnikit::testsupport;

const AdaptorLibrary kLibraries[] = {{TQNIGPIB_PATH, "tqnigpib", "GpibNI", gpibNatives()},
                                     {TQICSGPIB_PATH, "tqicsgpib", "GpibICS", gpibNatives()}};

TEST(AdaptorExports, ExportsExactlyNativesAndDataExports) {
    for (const AdaptorLibrary& lib : kLibraries) {
        EXPECT_EQ(expectedExports(lib), definedDynamicSymbols(lib.path)) << lib.name;
    }
}

TEST(AdaptorExports, DataExportsPointToVersionAndBuildDate) {
    for (const AdaptorLibrary& lib : kLibraries) checkDataExports(lib, HARLO_ADAPTOR_VERSION);
}

}  // namespace
