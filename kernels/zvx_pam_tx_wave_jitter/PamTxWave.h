// Multi-level transmitter waveform: the rise or fall response scaled by the level step of each
// transition, or lanes summed as in the binary kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/TxWave.h"

namespace zvx {

struct PamInputs {
    const std::int16_t* symbols;  // symbols x lanes
    const std::int16_t* jitter;
    size_t count;
    size_t lanes;
    const std::int16_t* rise;  // S rows, one column per lane
    const std::int16_t* fall;
    const double* levels;  // indexed by symbol value
};

// One column: every window position becomes trunc(sample * level step + value).
void synthesisePam(const PamInputs& in, const TxParams& p, std::int16_t* out);
// Lanes: windows from (k - 1) sub, rows from os, levels unused.
void synthesisePamLanes(const PamInputs& in, const TxParams& p, std::int16_t* out);

}  // namespace zvx
