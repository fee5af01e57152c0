// Each VISA adaptor build, and each simulated back end, exports exactly its natives and its two
// data exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jnikit/testsupport/AdaptorExportsCheck.h"

namespace {

using namespace harlo::jnikit::testsupport;

// The 40 natives common to the four VISA libraries below, given without their Java class, which
// each kLibraries entry names separately. A native added to all four builds belongs here; one that
// only some builds have goes in through plus, or the exact comparison fails for the others.
const std::vector<std::string> kNatives = {"Clear",
                                           "Close",
                                           "Create",
                                           "EnableAction",
                                           "Find",
                                           "FindGPIB",
                                           "FindGPIBVXI",
                                           "FindSerial",
                                           "FindVXI",
                                           "Get",
                                           "GetAliasInfo",
                                           "GetAsyncReadData",
                                           "GetVendor",
                                           "HardwareInfo",
                                           "MapAddress",
                                           "MemRead",
                                           "MemWriteByte",
                                           "MemWriteInt",
                                           "MemWriteShort",
                                           "MemoryPeek",
                                           "MemoryPokeByte",
                                           "MemoryPokeInt",
                                           "MemoryPokeShort",
                                           "Read",
                                           "ReadBinary",
                                           "ReadBinaryByteAsync",
                                           "SPoll",
                                           "Set",
                                           "StopAsync",
                                           "TranslateErrorCode",
                                           "Trigger",
                                           "UnMapAddress",
                                           "Write",
                                           "WriteBinaryByte",
                                           "WriteBinaryByteAsync",
                                           "WriteBinaryChar",
                                           "WriteBinaryDouble",
                                           "WriteBinaryFloat",
                                           "WriteBinaryInt",
                                           "WriteBinaryShort"};
// Only VisaNI takes the whole list, which makes 43 natives; VisaTEST adds FindPXI by itself.
const std::vector<std::string> kPxiNatives = {"FindPXI", "FindPXIBackplane", "GetStringProp"};

// The base list is taken by value, so the insertion changes a copy and kNatives stays the same for
// the next entry. Names are appended as given, neither sorted nor checked for duplicates.
std::vector<std::string> plus(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Must stay below kNatives and kPxiNatives: dynamically initialised objects in one source file are
// built in order of definition, and these entries copy both lists. The GPIB back end shares none
// of them and takes its names from gpibNatives().
const AdaptorLibrary kLibraries[] = {
    {TQNIVISA_PATH, "tqnivisa", "VisaNI", plus(kNatives, kPxiNatives)},
    {TQAGILENTVISA_PATH, "tqagilentvisa", "VisaAGILENT", kNatives},
    {TQTEKVISA_PATH, "tqtekvisa", "VisaTEK", kNatives},
    {TQTESTVISA_PATH, "tqtestvisa", "VisaTEST", plus(kNatives, {"FindPXI", "FindGeneric"})},
    {TQTESTGPIB_PATH, "tqtestgpib", "GpibTEST", gpibNatives()}};

TEST(VisaExports, ExportsExactlyNativesAndDataExports) {
    for (const AdaptorLibrary& lib : kLibraries) {
        // Equality works in both directions, so a missing native and a stray extra symbol both
        // fail. EXPECT lets the loop go on to the remaining libraries, and the name tells which
        // one differed.
        EXPECT_EQ(expectedExports(lib), definedDynamicSymbols(lib.path)) << lib.name;
    }
}

TEST(VisaExports, DataExportsPointToVersionAndBuildDate) {
    // All five libraries are held to the same version string.
    for (const AdaptorLibrary& lib : kLibraries) checkDataExports(lib, HARLO_ADAPTOR_VERSION);
}

}  // namespace
