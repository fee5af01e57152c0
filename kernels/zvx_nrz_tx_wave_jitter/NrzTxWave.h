// Binary transmitter waveform: rise and fall responses at the transitions of one or more lanes
// of bits, each edge shifted by its jitter offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/TxWave.h"

namespace zvx {

struct NrzInputs {
    const std::uint8_t* bits;  // bits x lanes
    const std::int16_t* jitter;
    size_t symbols;
    size_t lanes;
    const std::int16_t* rise;  // S rows, one column per lane
    const std::int16_t* fall;
};

// One column of bits (lanes < 2): windows from (k - e) sub, rows from os e.
void synthesiseNrz(const NrzInputs& in, const TxParams& p, std::int16_t* out);
// Lanes summed into one output: windows from (k - 1) sub, rows from os, clamped to the column.
void synthesiseNrzLanes(const NrzInputs& in, const TxParams& p, std::int16_t* out);

}  // namespace zvx
