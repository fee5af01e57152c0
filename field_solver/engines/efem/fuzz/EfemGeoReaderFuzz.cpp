// libFuzzer target for the ".geo" reader and the entity lists and mesh input built from what it
// read: any input must end in a status, never a crash, hang or leak.
#include "EfemGeometry.h"
#include "EfemLists.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    EfemGeometry geometry;
    try {
        efemReadGeoStream(in, geometry);
        efemBuildMeshInput(geometry);
    } catch (const EfemFailure&) {
    }
    return 0;
}
