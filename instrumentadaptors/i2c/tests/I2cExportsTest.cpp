// Each adaptor library exports exactly its natives and its two data exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Library {
    const char* path;
    const char* name;
    const char* javaClass;
    std::vector<const char*> natives;
};

const Library kLibraries[] = {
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

TEST(I2cAdaptorExports, ExportsExactlyNativesAndDataExports) {
    for (const Library& lib : kLibraries) {
        std::set<std::string> expected;
        for (const char* native : lib.natives) {
            expected.insert(std::string("Java_com_tessaly_toolbox_instrument_") + lib.javaClass +
                            "_" + native);
        }
        expected.insert(std::string(lib.name) + "_version");
        expected.insert(std::string(lib.name) + "_build_date");
        EXPECT_EQ(expected, definedDynamicSymbols(lib.path)) << lib.name;
    }
}

TEST(I2cAdaptorExports, DataExportsPointToVersionAndBuildDate) {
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
