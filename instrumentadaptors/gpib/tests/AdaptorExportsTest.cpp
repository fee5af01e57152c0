// Each adaptor library exports exactly its natives and its two data exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jnikit/testsupport/AdaptorExportsCheck.h"

namespace {

using namespace harlo::jnikit::testsupport;

// The SICL build has no asynchronous natives.
bool isAsync(const std::string& native) {
    // StopAsync contains "Async" too but is exempt, because the SICL library does export it.
    return native.find("Async") != std::string::npos && native != "StopAsync";
}

std::vector<std::string> withoutAsync(std::vector<std::string> natives) {
    std::vector<std::string> kept;
    for (const std::string& native : natives) {
        if (!isAsync(native)) kept.push_back(native);
    }
    return kept;
}

// The SICL row expects the shared list less its asynchronous natives, so a native added to
// gpibNatives() is expected of all three libraries unless isAsync drops it.
const AdaptorLibrary kLibraries[] = {
    {TQNIGPIB_PATH, "tqnigpib", "GpibNI", gpibNatives()},
    {TQICSGPIB_PATH, "tqicsgpib", "GpibICS", gpibNatives()},
    {TQAGILENTGPIB_PATH, "tqagilentgpib", "GpibAGILENT", withoutAsync(gpibNatives())}};

TEST(AdaptorExports, ExportsExactlyNativesAndDataExports) {
    for (const AdaptorLibrary& lib : kLibraries) {
        // An export too many fails just like a missing one. EXPECT lets the loop go on to the
        // other libraries after a mismatch.
        EXPECT_EQ(expectedExports(lib), definedDynamicSymbols(lib.path)) << lib.name;
    }
}

TEST(AdaptorExports, DataExportsPointToVersionAndBuildDate) {
    for (const AdaptorLibrary& lib : kLibraries) checkDataExports(lib, HARLO_ADAPTOR_VERSION);
}

}  // namespace
