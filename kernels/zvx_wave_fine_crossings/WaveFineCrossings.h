// Values of series B where the line through two samples of series A reaches a level.
#pragma once

#include <cstddef>

namespace zvx {

struct FineCrossingInputs {
    const unsigned* intervals;  // 0-based sample i of each interval i .. i + 1, checked
    size_t count;
    const double* a;
    const double* b;
    const double* level1;  // the level is level1[k] + level2[k]
    const double* level2;
};

// atLevel and atZero hold count values each.
void waveFineCrossings(const FineCrossingInputs& in, double* atLevel, double* atZero);

}  // namespace zvx
