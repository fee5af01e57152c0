#include "zvx_nrz_tx_wave_jitter/NrzTxWave.h"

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
    synthesiseLanes(in.bits, in.jitter, in.symbols, in.lanes, in.rise, in.fall, p, true, out);
}

}  // namespace zvx
