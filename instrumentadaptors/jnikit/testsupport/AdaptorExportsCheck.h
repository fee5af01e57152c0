// What the export tests of the adaptor libraries share: the symbols a built library exports,
// the set it should export, and the check of its two data exports.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace harlo::jnikit::testsupport {

struct AdaptorLibrary {
    const char* path;
    const char* name;       // lib<name>.so, and the prefix of its data exports
    const char* javaClass;  // the class whose natives it exports
    std::vector<std::string> natives;
};

// The natives of a GPIB adaptor's Java class (a function, so that tables of other files may
// copy it while they are initialised).
const std::vector<std::string>& gpibNatives();

// The defined dynamic symbols of the library at path, as nm lists them.
std::set<std::string> definedDynamicSymbols(const std::string& path);

// Java_com_tessaly_toolbox_instrument_<class>_<native> for every native, and the library's
// <name>_version and <name>_build_date.
std::set<std::string> expectedExports(const AdaptorLibrary& lib);

// Loads the library and checks that <name>_version points to version and <name>_build_date to
// a compiler date ("Mmm dd yyyy").
void checkDataExports(const AdaptorLibrary& lib, const char* version);

}  // namespace harlo::jnikit::testsupport
