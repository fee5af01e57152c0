#include "zvx_nrz_tx_wave_jitter/NrzTxWave.h"

#include <array>

namespace zvx {

void synthesiseNrz(const NrzInputs& in, const TxParams& p, std::int16_t* out) {
    // Without an edge the table may be empty: row S - 1 is read only when there is one.
    if (in.symbols < 2) return;
    const std::int16_t held = in.rise[p.rows - 1];
    long long hold = 0;
    for (size_t k = 1; k < in.symbols; ++k) {
        bool rises = in.bits[k - 1] < in.bits[k];
        bool falls = in.bits[k] < in.bits[k - 1];
        if (!rises && !falls) continue;
        long long start = (static_cast<long long>(k) - p.margin) * p.sub;
        long long firstRow = p.os * p.margin + in.jitter[k];
        addWindow(out, p, start, rises ? in.rise : in.fall, firstRow, false);
        long long end = start + p.window;
        // Before a fall the line was high since the previous edge (since 0 for the first).
        if (falls) addHold(out, p, hold, end, held);
        hold = end;
    }
}

void synthesiseNrzLanes(const NrzInputs& in, const TxParams& p, std::int16_t* out) {
    // A fixed marker table: no allocation per call.
    std::array<long long, kHeldLanes> hold{};
    for (size_t k = 1; k < in.symbols; ++k) {
        long long start = (static_cast<long long>(k) - 1) * p.sub;
        for (size_t lane = 0; lane < in.lanes; ++lane) {
            size_t at = lane * in.symbols + k;
            bool rises = in.bits[at - 1] < in.bits[at];
            bool falls = in.bits[at] < in.bits[at - 1];
            if (!rises && !falls) continue;
            const std::int16_t* rise = in.rise + lane * static_cast<size_t>(p.rows);
            const std::int16_t* fall = in.fall + lane * static_cast<size_t>(p.rows);
            addWindow(out, p, start, rises ? rise : fall, p.os + in.jitter[at], true);
            if (lane >= kHeldLanes) continue;
            long long end = start + p.window;
            if (falls) addHold(out, p, hold[lane], end, rise[p.rows - 1]);
            hold[lane] = end;
        }
    }
}

}  // namespace zvx
