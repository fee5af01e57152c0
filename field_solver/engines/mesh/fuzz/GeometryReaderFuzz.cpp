// libFuzzer target for the 2-D geometry-file reader and the region builder behind it, and for
// the mesh-file reader: any input must end in a status, never a crash, hang or leak.
#include "RunRecords.h"
#include "SfemMesh.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    {
        ModelSettings settings{};
        SfemMeshContext ctx;
        ctx.settings = &settings;
        std::istringstream in(text);
        sfemReadRaphael2dStream(ctx, in);
    }
    {
        SfemMeshContext ctx;
        std::istringstream in(text);
        readMeshFileStream(ctx, in);
    }
    return 0;
}
