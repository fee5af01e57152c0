// Each adaptor library exports exactly its natives and its two data exports.
#include "jnikit/testsupport/AdaptorExportsCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace harlo::jnikit::testsupport;

// Each entry gives path, library name, Java class and native names. A native added to, renamed in
// or removed from an adaptor's source must change here too, as the test below compares for
// equality.
const AdaptorLibrary kLibraries[] = {
    {TQAARDVARKI2C_PATH,
     "tqaardvarki2c",
     "I2CAARDVARK",
     {"nativeClose", "nativeFindBoards", "nativeGetBitRate", "nativeGetBoardSerial",
      "nativeGetHardwareTimeout", "nativeGetPullupResistors", "nativeGetTargetPower",
      "nativeOpen", "nativeReadImpl", "nativeSetBitRate", "nativeSetHardwareTimeout",
      "nativeSetPullupResistors", "nativeSetTargetPower", "nativeWriteExtImpl",
      "nativeWriteImpl"}},
    {TQNI845XI2C_PATH,
     "tqni845xi2c",
     "I2CNI845X",
     {"nativeClose", "nativeConfigurationClose", "nativeConfigurationOpen", "nativeFindBoards",
      "nativeFindResourceNames", "nativeGetAddress", "nativeGetBitRate",
      "nativeGetErrorMessageFromHardware", "nativeOpen", "nativeReadImpl", "nativeSetBitRate",
      "nativeSetHardwareTimeout", "nativeSetPullupResistors", "nativeSetRemoteAddress",
      "nativeWriteImpl"}}};

// An export too many fails just as a missing one does. EXPECT_EQ lets the loop go on to the second
// library after a mismatch, and lib.name tells which one failed.
TEST(I2cAdaptorExports, ExportsExactlyNativesAndDataExports) {
    for (const AdaptorLibrary& lib : kLibraries)
        EXPECT_EQ(expectedExports(lib), definedDynamicSymbols(lib.path)) << lib.name;
}

TEST(I2cAdaptorExports, DataExportsPointToVersionAndBuildDate) {
    for (const AdaptorLibrary& lib : kLibraries) checkDataExports(lib, HARLO_ADAPTOR_VERSION);
}

}  // namespace
