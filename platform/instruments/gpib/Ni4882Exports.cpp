// The NI-488.2 entry points beyond the shared calls: asynchronous I/O, notify and the status of
// the last call, kept per calling thread and read back through ThreadIbsta, ThreadIberr,
// ThreadIbcnt.
#include "Ni488Calls.h"

using harlo::sim::publishLast;
using harlo::sim::SimGpibBus;
using harlo::sim::SimResult;

namespace {
thread_local int tlSta = 0;
thread_local int tlErr = 0;
thread_local long tlCnt = 0;

SimGpibBus& bus() {
    return SimGpibBus::instance();
}
}  // namespace

namespace harlo::sim {
int publishLast(const SimResult& r) {
    tlSta = r.sta;
    tlErr = r.err;
    tlCnt = r.cnt;
    return r.sta;
}
}  // namespace harlo::sim

SIM_EXPORT int ThreadIbsta() {
    return tlSta;
}
SIM_EXPORT int ThreadIberr() {
    return tlErr;
}
SIM_EXPORT int ThreadIbcnt() {
    return static_cast<int>(tlCnt);
}

SIM_EXPORT int ibrda(int ud, void* buf, long cnt) {
    return publishLast(bus().startAsync(ud, buf, cnt, true));
}
SIM_EXPORT int ibwrta(int ud, const void* buf, long cnt) {
    return publishLast(bus().startAsync(ud, const_cast<void*>(buf), cnt, false));
}
SIM_EXPORT int ibnotify(int ud, int mask, harlo::sim::NotifyCallback cb, void* refData) {
    return publishLast(bus().ibnotify(ud, mask, cb, refData));
}
