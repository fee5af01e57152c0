// The SICL entry points of the simulated library (libsicl32.so).
#include <cstring>

#include "SimSicl.h"

// C linkage keeps the symbol unmangled, so a caller can look it up under its plain name. Default
// visibility exports it even from a library built with hidden symbols.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

using harlo::sim::SimSicl;
using harlo::sim::SiclLuInfo;

SIM_EXPORT int iopen(const char* address) {
    // A null address is caught here because open takes a std::string, which must not be built from
    // null. The 0 matches what open returns for a refused address, and real ids start at 1.
    return address ? SimSicl::instance().open(address) : 0;
}
SIM_EXPORT int iclose(int id) {
    return SimSicl::instance().close(id);
}
SIM_EXPORT int iwrite(int id, const char* buf, unsigned long count, int end, unsigned long* sent) {
    return SimSicl::instance().write(id, buf, count, end, sent);
}
SIM_EXPORT int iread(int id, char* buf, unsigned long size, int* reason, unsigned long* got) {
    return SimSicl::instance().read(id, buf, size, reason, got);
}
SIM_EXPORT int itimeout(int id, long ms) {
    return SimSicl::instance().setTimeout(id, ms);
}
SIM_EXPORT int igettimeout(int id, long* ms) {
    return SimSicl::instance().timeout(id, ms);
}
SIM_EXPORT int iclear(int id) {
    // The name is the key under which simple looks for an injected failure, and "iclear" also
    // makes it empty the instrument's output.
    return SimSicl::instance().simple(id, "iclear");
}
SIM_EXPORT int iremote(int id) {
    return SimSicl::instance().simple(id, "iremote");
}
SIM_EXPORT int ilocal(int id) {
    return SimSicl::instance().simple(id, "ilocal");
}
SIM_EXPORT int itrigger(int id) {
    return SimSicl::instance().simple(id, "itrigger");
}
SIM_EXPORT int ireadstb(int id, unsigned char* stb) {
    return SimSicl::instance().readStb(id, stb);
}
SIM_EXPORT int itermchr(int id, int character) {
    return SimSicl::instance().termChar(id, character);
}
SIM_EXPORT int igpibbusstatus(int id, int request, int* result) {
    return SimSicl::instance().busStatus(id, request, result);
}
SIM_EXPORT int igpibppoll(int id, unsigned int* result) {
    return SimSicl::instance().ppoll(id, result);
}
SIM_EXPORT int igpibppollconfig(int id, int value) {
    return SimSicl::instance().ppollConfig(id, value);
}

// The caller's list has room for 32 units and the end mark.
SIM_EXPORT int igetlulist(int* list) {
    // The list is closed by -1, so four ints are copied for three units.
    const int units[] = {7, 8, 2, -1};
    std::memcpy(list, units, sizeof units);
    return 0;
}

SIM_EXPORT int igetluinfo(int lu, SiclLuInfo* info) {
    // An unknown unit is refused before the structure is touched.
    if (lu != 2 && lu != 7 && lu != 8) return harlo::sim::kNoInterface;
    std::memset(info, 0, sizeof *info);
    info->logicalUnit = lu;
    // Unit 2 yields type 4 and "COM1", unit 7 yields type 1 and "hpib7".
    info->interfaceType = lu == 2 ? 4 : 1;
    std::strcpy(info->symbolicName, lu == 2 ? "COM1" : lu == 7 ? "hpib7" : "hpib8");
    return 0;
}
