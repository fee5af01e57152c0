// libFuzzer target for the .imp reader: any input must end in a code, never a crash, hang or leak.
#include "ImpReader.h"
#include "OrlaHelpers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    // fmemopen may refuse a buffer of size zero, so an empty input is turned into a single
    // newline.
    if (text.empty()) text.push_back('\n');
    FILE* f = fmemopen(text.data(), text.size(), "r");
    if (f == nullptr) return 0;
    ModelSettings settings{};
    settings.solvMode = 'L';
    StackRecord* stack = static_cast<StackRecord*>(checkedCalloc(1, sizeof(StackRecord)));
    stack->topPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    stack->substrate = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    stack->backPlane = static_cast<PlaneRecord*>(checkedCalloc(1, sizeof(PlaneRecord)));
    // The outputs start as null and zero, so the cleanup below has defined values to work on even
    // if the reader stops before filling them.
    ConductorRecord* conductors = nullptr;
    int count = 0;
    MeshLayerList mesh{};
    double meshSize = 0, unit = 0;
    orlaGCDataContainer gc{};
    char format[256] = "";
    // The code is ignored because a refused input is a normal outcome; every outcome goes through
    // the same cleanup.
    readImpFile(f, format, &settings, stack, &conductors, &count, &mesh, &meshSize, &unit, &gc);
    std::fclose(f);
    freeConductorArray(conductors, count);
    freeStackRecord(stack);
    // These arrays hang off a local struct and must be freed one by one, or the leak check would
    // report them. Freeing a null pointer does nothing.
    std::free(settings.portConductor);
    std::free(settings.portNearEnd);
    std::free(settings.portFarEnd);
    std::free(mesh.layers);
    gcModelVectorFree(&gc);
    return 0;
}
