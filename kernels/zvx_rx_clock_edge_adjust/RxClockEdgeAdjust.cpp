#include "zvx_rx_clock_edge_adjust/RxClockEdgeAdjust.h"

namespace zvx {
namespace {

// Index of the last edge below t, or 0 when none is; count > 0.
size_t lastBelow(const double* edges, size_t count, double t) {
    size_t lo = 0;  // edges[0 .. lo) lie below t
    size_t hi = count;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (edges[mid] < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo == 0 ? 0 : lo - 1;
}

}  // namespace

void rxClockEdgeAdjust(const ClockEdges& clock, const ReceiverEdges& receiver, double window) {
    if (clock.count == 0) return;
    for (size_t i = 0; i < receiver.count; ++i) {
        double r = receiver.times[i];
        size_t p = lastBelow(clock.times, clock.count, r);
        double g = clock.times[p];
        // Only an edge strictly below r and within the window moves.
        if (g < r && window > r - g) {
            clock.times[p] = clock.corrections[p] - receiver.offsets[i] + g;
        }
    }
}

}  // namespace zvx
