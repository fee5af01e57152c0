// Each VISA adaptor build, and each simulated back end, exports exactly its natives and its two
// data exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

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
const std::vector<std::string> kPxiNatives = {"FindPXI", "FindPXIBackplane", "GetStringProp"};

// The GPIB natives, which the simulated GPIB back end implements.
const std::vector<std::string> kGpibNatives = {"Clear",
                                               "Close",
                                               "Create",
                                               "Find",
                                               "FindBoards",
                                               "FindInstruments",
                                               "GetAsyncReadData",
                                               "GetDouble",
                                               "HwInfo",
                                               "Lines",
                                               "PPoll",
                                               "PPollConfig",
                                               "Read",
                                               "ReadBinary",
                                               "ReadBinaryByteAsync",
                                               "SPoll",
                                               "Set",
                                               "SetDouble",
                                               "StopAsync",
                                               "TranslateErrorCode",
                                               "Trigger",
                                               "Write",
                                               "WriteBinaryByte",
                                               "WriteBinaryByteAsync",
                                               "WriteBinaryChar",
                                               "WriteBinaryDouble",
                                               "WriteBinaryFloat",
                                               "WriteBinaryInt",
                                               "WriteBinaryShort"};

struct Library {
    const char* path;
    const char* name;
    const char* javaClass;
    std::vector<std::string> natives;
};

std::vector<std::string> plus(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const Library kLibraries[] = {
    {TQNIVISA_PATH, "tqnivisa", "VisaNI", plus(kNatives, kPxiNatives)},
    {TQAGILENTVISA_PATH, "tqagilentvisa", "VisaAGILENT", kNatives},
    {TQTEKVISA_PATH, "tqtekvisa", "VisaTEK", kNatives},
    {TQTESTVISA_PATH, "tqtestvisa", "VisaTEST", plus(kNatives, {"FindPXI", "FindGeneric"})},
    {TQTESTGPIB_PATH, "tqtestgpib", "GpibTEST", kGpibNatives}};

std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return names;
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const auto blank = text.rfind(' ');
        if (blank != std::string::npos) names.insert(text.substr(blank + 1));
    }
    return names;
}

TEST(VisaExports, ExportsExactlyNativesAndDataExports) {
    for (const Library& lib : kLibraries) {
        std::set<std::string> expected;
        for (const std::string& native : lib.natives) {
            expected.insert(std::string("Java_com_tessaly_toolbox_instrument_") + lib.javaClass +
                            "_" + native);
        }
        expected.insert(std::string(lib.name) + "_version");
        expected.insert(std::string(lib.name) + "_build_date");
        EXPECT_EQ(expected, definedDynamicSymbols(lib.path)) << lib.name;
    }
}

TEST(VisaExports, DataExportsPointToVersionAndBuildDate) {
    const std::regex date("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}");
    for (const Library& lib : kLibraries) {
        std::unique_ptr<void, int (*)(void*)> handle(dlopen(lib.path, RTLD_NOW | RTLD_LOCAL),
                                                     dlclose);
        ASSERT_TRUE(handle) << dlerror();
        auto version = static_cast<const char* const*>(
            dlsym(handle.get(), (std::string(lib.name) + "_version").c_str()));
        auto built = static_cast<const char* const*>(
            dlsym(handle.get(), (std::string(lib.name) + "_build_date").c_str()));
        ASSERT_TRUE(version && *version);
        ASSERT_TRUE(built && *built);
        EXPECT_STREQ(HARLO_ADAPTOR_VERSION, *version);
        EXPECT_TRUE(std::regex_match(*built, date)) << *built;
    }
}

}  // namespace
