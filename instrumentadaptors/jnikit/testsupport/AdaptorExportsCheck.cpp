/*
 * Supplies the two sides of an export test and a check at run time. definedDynamicSymbols reads
 * what a built library really exports, while expectedExports puts together the names it should
 * export from the same AdaptorLibrary entry, so a test can compare the two sets. checkDataExports
 * goes further and loads the library to read its two text variables.
 */
#include "jnikit/testsupport/AdaptorExportsCheck.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

namespace harlo::jnikit::testsupport {

const std::vector<std::string>& gpibNatives() {
    static const std::vector<std::string> natives = {"Clear",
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
    return natives;
}

std::set<std::string> definedDynamicSymbols(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    // The deleter runs pclose on every way out. The exit status of nm is not looked at, so a path
    // that nm cannot read shows up as an empty set.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return names;
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The name is what follows the last blank: "0000000000004010 D tqtestgpib_version" gives
        // "tqtestgpib_version".
        const auto blank = text.rfind(' ');
        if (blank != std::string::npos) names.insert(text.substr(blank + 1));
    }
    return names;
}

std::set<std::string> expectedExports(const AdaptorLibrary& lib) {
    std::set<std::string> expected;
    for (const std::string& native : lib.natives) {
        // For class GpibTEST and native Clear this gives
        // Java_com_tessaly_toolbox_instrument_GpibTEST_Clear, the name by which the virtual
        // machine finds the native.
        expected.insert(std::string("Java_com_tessaly_toolbox_instrument_") + lib.javaClass + "_" +
                        native);
    }
    expected.insert(std::string(lib.name) + "_version");
    expected.insert(std::string(lib.name) + "_build_date");
    return expected;
}

void checkDataExports(const AdaptorLibrary& lib, const char* version) {
    SCOPED_TRACE(lib.name);
    // A day below 10 is padded with a blank, as __DATE__ does it, hence the blank in the first
    // set.
    const std::regex date("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}");
    // The texts checked below lie inside the library, so the handle must stay open until the last
    // check. RTLD_NOW makes an unresolved function fail here and not at its first call.
    std::unique_ptr<void, int (*)(void*)> handle(dlopen(lib.path, RTLD_NOW | RTLD_LOCAL), dlclose);
    ASSERT_TRUE(handle) << dlerror();
    // dlsym gives the address of the exported pointer variable, not of the text, so one more
    // dereference is needed to reach the characters.
    auto versionText = static_cast<const char* const*>(
        dlsym(handle.get(), (std::string(lib.name) + "_version").c_str()));
    auto built = static_cast<const char* const*>(
        dlsym(handle.get(), (std::string(lib.name) + "_build_date").c_str()));
    // The symbol's address is tested before it is dereferenced: a missing export ends the check
    // with a failure instead of a crash.
    ASSERT_TRUE(versionText && *versionText);
    ASSERT_TRUE(built && *built);
    EXPECT_STREQ(version, *versionText);
    EXPECT_TRUE(std::regex_match(*built, date)) << *built;
}

}  // namespace harlo::jnikit::testsupport
