// The synchronous NI-488 calls both simulated libraries export alike. Each library links this
// file with its own publishLast, which records status, error and count its own way.
#include "Ni488Calls.h"

using harlo::sim::publishLast;

namespace {
harlo::sim::SimGpibBus& bus() {
    return harlo::sim::SimGpibBus::instance();
}
}  // namespace

// Returns the descriptor, not the status word; a failure shows as -1, and its cause is found only
// in the published state.
SIM_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    int ud = -1;
    publishLast(bus().ibdev(board, pad, sad, tmo, eot, eos, ud));
    return ud;
}
SIM_EXPORT int ibfind(const char* name) {
    int ud = -1;
    // A null name becomes an empty one, which the bus refuses with EARG, since no std::string may
    // be built from null.
    publishLast(bus().ibfind(name ? name : "", ud));
    return ud;
}
SIM_EXPORT int ibonl(int ud, int v) {
    return publishLast(bus().ibonl(ud, v));
}
SIM_EXPORT int ibconfig(int ud, int option, int value) {
    return publishLast(bus().ibconfig(ud, option, value));
}
// The bus writes to a local, so the caller may pass null. If the call fails, a non-null value
// receives 0 rather than staying as it was.
SIM_EXPORT int ibask(int ud, int option, int* value) {
    int v = 0;
    const int sta = publishLast(bus().ibask(ud, option, v));
    if (value) *value = v;
    return sta;
}
// The name passed to simple does two jobs: it selects the action and is the key under which an
// injected failure is found.
SIM_EXPORT int ibsic(int ud) {
    return publishLast(bus().simple(ud, "ibsic"));
}
SIM_EXPORT int ibloc(int ud) {
    return publishLast(bus().simple(ud, "ibloc"));
}
SIM_EXPORT int ibclr(int ud) {
    return publishLast(bus().simple(ud, "ibclr"));
}
SIM_EXPORT int ibtrg(int ud) {
    return publishLast(bus().simple(ud, "ibtrg"));
}
SIM_EXPORT int ibln(int ud, int pad, int sad, short* listen) {
    short l = 0;
    const int sta = publishLast(bus().ibln(ud, pad, sad, l));
    if (listen) *listen = l;
    return sta;
}
SIM_EXPORT int ibwrt(int ud, const void* buf, long cnt) {
    return publishLast(bus().ibwrt(ud, buf, cnt));
}
SIM_EXPORT int ibrd(int ud, void* buf, long cnt) {
    return publishLast(bus().ibrd(ud, buf, cnt));
}
SIM_EXPORT int ibstop(int ud) {
    return publishLast(bus().ibstop(ud));
}
// The poll byte is 0 when the call fails, so only the returned status tells a failure from an idle
// instrument.
SIM_EXPORT int ibrsp(int ud, char* spr) {
    char b = 0;
    const int sta = publishLast(bus().ibrsp(ud, b));
    if (spr) *spr = b;
    return sta;
}
SIM_EXPORT int ibrpp(int ud, char* ppr) {
    char b = 0;
    const int sta = publishLast(bus().ibrpp(ud, b));
    if (ppr) *ppr = b;
    return sta;
}
SIM_EXPORT int ibppc(int ud, int v) {
    return publishLast(bus().ibppc(ud, v));
}
SIM_EXPORT int iblines(int ud, short* lines) {
    short l = 0;
    const int sta = publishLast(bus().iblines(ud, l));
    if (lines) *lines = l;
    return sta;
}
// Returns nothing, so the published state is the caller's only way to learn that the board does
// not exist.
SIM_EXPORT void SendIFC(int board) {
    publishLast(bus().sendIfc(board));
}
