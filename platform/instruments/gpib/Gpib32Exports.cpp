// The ICS GPIB-32 entry points beyond the shared NI-488 calls: the classic setters (ibrsc, ibsre,
// ibeot, ibeos, ibtmo, ibpad, ibsad) and the exported status variables, 16-bit status and error.
// No asynchronous calls: the ICS adaptor does not offer them.
#include "Ni488Calls.h"

using harlo::sim::publishLast;
using harlo::sim::SimGpibBus;
using harlo::sim::SimResult;

extern "C" {
__attribute__((visibility("default"))) short ibsta = 0;
__attribute__((visibility("default"))) short iberr = 0;
__attribute__((visibility("default"))) int ibcnt = 0;
}

namespace harlo::sim {
int publishLast(const SimResult& r) {
    ibsta = static_cast<short>(static_cast<unsigned short>(r.sta));
    iberr = static_cast<short>(r.err);
    ibcnt = static_cast<int>(r.cnt);
    return r.sta;
}
}  // namespace harlo::sim

namespace {
SimGpibBus& bus() {
    return SimGpibBus::instance();
}
}  // namespace

SIM_EXPORT int ibrsc(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 10, v));
}
SIM_EXPORT int ibsre(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 11, v));
}
SIM_EXPORT int ibeot(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 4, v));
}
SIM_EXPORT int ibeos(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 0x25, v));
}
SIM_EXPORT int ibtmo(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 3, v));
}
SIM_EXPORT int ibpad(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 1, v));
}
SIM_EXPORT int ibsad(int ud, int v) {
    return publishLast(bus().ibconfig(ud, 2, v));
}
