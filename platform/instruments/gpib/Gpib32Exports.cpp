// The ICS GPIB-32 entry points: the synchronous NI-488 calls, the classic setters (ibrsc, ibsre,
// ibeot, ibeos, ibtmo, ibpad, ibsad) and the exported status variables, 16-bit status and error.
// No asynchronous calls: the ICS adaptor does not offer them.
#include "SimGpibBus.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

using harlo::sim::SimGpibBus;
using harlo::sim::SimResult;

extern "C" {
__attribute__((visibility("default"))) short ibsta = 0;
__attribute__((visibility("default"))) short iberr = 0;
__attribute__((visibility("default"))) int ibcnt = 0;
}

namespace {
int publish(const SimResult& r) {
    ibsta = static_cast<short>(static_cast<unsigned short>(r.sta));
    iberr = static_cast<short>(r.err);
    ibcnt = static_cast<int>(r.cnt);
    return r.sta;
}

SimGpibBus& bus() {
    return SimGpibBus::instance();
}
}  // namespace

SIM_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    int ud = -1;
    publish(bus().ibdev(board, pad, sad, tmo, eot, eos, ud));
    return ud;
}
SIM_EXPORT int ibfind(const char* name) {
    int ud = -1;
    publish(bus().ibfind(name ? name : "", ud));
    return ud;
}
SIM_EXPORT int ibonl(int ud, int v) {
    return publish(bus().ibonl(ud, v));
}
SIM_EXPORT int ibconfig(int ud, int option, int value) {
    return publish(bus().ibconfig(ud, option, value));
}
SIM_EXPORT int ibask(int ud, int option, int* value) {
    int v = 0;
    const int sta = publish(bus().ibask(ud, option, v));
    if (value) *value = v;
    return sta;
}
SIM_EXPORT int ibrsc(int ud, int v) {
    return publish(bus().ibconfig(ud, 10, v));
}
SIM_EXPORT int ibsre(int ud, int v) {
    return publish(bus().ibconfig(ud, 11, v));
}
SIM_EXPORT int ibeot(int ud, int v) {
    return publish(bus().ibconfig(ud, 4, v));
}
SIM_EXPORT int ibeos(int ud, int v) {
    return publish(bus().ibconfig(ud, 0x25, v));
}
SIM_EXPORT int ibtmo(int ud, int v) {
    return publish(bus().ibconfig(ud, 3, v));
}
SIM_EXPORT int ibpad(int ud, int v) {
    return publish(bus().ibconfig(ud, 1, v));
}
SIM_EXPORT int ibsad(int ud, int v) {
    return publish(bus().ibconfig(ud, 2, v));
}
SIM_EXPORT int ibsic(int ud) {
    return publish(bus().simple(ud, "ibsic"));
}
SIM_EXPORT int ibloc(int ud) {
    return publish(bus().simple(ud, "ibloc"));
}
SIM_EXPORT int ibclr(int ud) {
    return publish(bus().simple(ud, "ibclr"));
}
SIM_EXPORT int ibtrg(int ud) {
    return publish(bus().simple(ud, "ibtrg"));
}
SIM_EXPORT int ibln(int ud, int pad, int sad, short* listen) {
    short l = 0;
    const int sta = publish(bus().ibln(ud, pad, sad, l));
    if (listen) *listen = l;
    return sta;
}
SIM_EXPORT int ibwrt(int ud, const void* buf, long cnt) {
    return publish(bus().ibwrt(ud, buf, cnt));
}
SIM_EXPORT int ibrd(int ud, void* buf, long cnt) {
    return publish(bus().ibrd(ud, buf, cnt));
}
SIM_EXPORT int ibstop(int ud) {
    return publish(bus().ibstop(ud));
}
SIM_EXPORT int ibrsp(int ud, char* spr) {
    char b = 0;
    const int sta = publish(bus().ibrsp(ud, b));
    if (spr) *spr = b;
    return sta;
}
SIM_EXPORT int ibrpp(int ud, char* ppr) {
    char b = 0;
    const int sta = publish(bus().ibrpp(ud, b));
    if (ppr) *ppr = b;
    return sta;
}
SIM_EXPORT int ibppc(int ud, int v) {
    return publish(bus().ibppc(ud, v));
}
SIM_EXPORT int iblines(int ud, short* lines) {
    short l = 0;
    const int sta = publish(bus().iblines(ud, l));
    if (lines) *lines = l;
    return sta;
}
SIM_EXPORT void SendIFC(int board) {
    publish(bus().sendIfc(board));
}
