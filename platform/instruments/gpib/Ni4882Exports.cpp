// The NI-488.2 entry points the adaptor resolves by name. Status, error and count of the last
// call are kept per calling thread and read back through ThreadIbsta, ThreadIberr, ThreadIbcnt.
#include "SimGpibBus.h"

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

using harlo::sim::SimGpibBus;
using harlo::sim::SimResult;

namespace {
thread_local int tlSta = 0;
thread_local int tlErr = 0;
thread_local long tlCnt = 0;

int publish(const SimResult& r) {
    tlSta = r.sta;
    tlErr = r.err;
    tlCnt = r.cnt;
    return r.sta;
}

SimGpibBus& bus() {
    return SimGpibBus::instance();
}
}  // namespace

SIM_EXPORT int ThreadIbsta() {
    return tlSta;
}
SIM_EXPORT int ThreadIberr() {
    return tlErr;
}
SIM_EXPORT int ThreadIbcnt() {
    return static_cast<int>(tlCnt);
}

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
SIM_EXPORT int ibrda(int ud, void* buf, long cnt) {
    return publish(bus().startAsync(ud, buf, cnt, true));
}
SIM_EXPORT int ibwrta(int ud, const void* buf, long cnt) {
    return publish(bus().startAsync(ud, const_cast<void*>(buf), cnt, false));
}
SIM_EXPORT int ibnotify(int ud, int mask, harlo::sim::NotifyCallback cb, void* refData) {
    return publish(bus().ibnotify(ud, mask, cb, refData));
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
