// Moves clock edges that lie just before receiver edges.
#pragma once

#include <cstddef>

namespace zvx {

struct ClockEdges {
    double* times;              // ascending; updated in place
    const double* corrections;  // one per clock edge
    size_t count;
};

struct ReceiverEdges {
    const double* times;
    const double* offsets;  // one per receiver edge
    size_t count;
};

void rxClockEdgeAdjust(const ClockEdges& clock, const ReceiverEdges& receiver, double window);

}  // namespace zvx
