#include "zvx_pam_tx_wave_jitter/PamTxWave.h"

#include <algorithm>
#include <cmath>

namespace zvx {
namespace {

// trunc(value) stored as int16 (wrapping); a NaN or a value beyond the 64-bit range has no
// integer and stores 0, as the processor's own conversion leaves in the low 16 bits.
std::int16_t truncated16(double value) {
    double t = std::trunc(value);
    if (!(t > -9.2e18 && t < 9.2e18)) return 0;
    return wrap16(static_cast<long long>(t));
}

// out[pos] = trunc(out[pos] + column[row] * factor) over the window.
void scaleWindow(std::int16_t* out, const TxParams& p, long long start, const std::int16_t* column,
                 long long firstRow, double factor) {
    long long first = std::max(0LL, -start);
    long long end = std::min(p.window, p.length - start);
    for (long long j = first; j < end; ++j) {
        std::int16_t& sample = out[start + j];
        sample = truncated16(column[firstRow + j * p.d] * factor + sample);
    }
}

}  // namespace

void synthesisePam(const PamInputs& in, const TxParams& p, std::int16_t* out) {
    // Without an edge the table may be empty: row S - 1 is read only when there is one.
    if (in.count < 2) return;
    const double held = in.rise[p.rows - 1];
    // F: the level the line stands at, reached by the previous edge. Before the first edge
    // the line stands at the level of the symbols before it: starting from 0 would drop the
    // hold of a sequence that begins high and falls, which the two-level (NRZ) wave keeps.
    double reached = 0.0;
    bool edgeSeen = false;
    long long hold = 0;
    for (size_t k = 1; k < in.count; ++k) {
        std::int16_t previous = in.symbols[k - 1];
        std::int16_t current = in.symbols[k];
        if (previous == current) continue;
        if (!edgeSeen) reached = in.levels[previous];
        edgeSeen = true;
        bool rises = previous < current;
        double step = in.levels[current] - in.levels[previous];
        long long start = (static_cast<long long>(k) - 1) * p.sub;
        scaleWindow(out, p, start, rises ? in.rise : in.fall, p.os + in.jitter[k],
                    rises ? step : -step);
        long long end = start + p.window;
        // The stretch since the previous window stands at the level reached then, below 0
        // as well as above: a rise from a negative level that skipped it would overshoot
        // the level it rises to. At level 0 the hold adds nothing; a NaN level holds only on
        // a fall.
        if (!rises || reached > 0.0 || reached < 0.0) {
            for (long long pos = std::max(0LL, hold); pos < std::min(end, p.length); ++pos) {
                out[pos] = truncated16(held * reached + out[pos]);
            }
        }
        hold = end;
        reached = in.levels[current];
    }
}

void synthesisePamLanes(const PamInputs& in, const TxParams& p, std::int16_t* out) {
    synthesiseLanes(in.symbols, in.jitter, in.count, in.lanes, in.rise, in.fall, p, false, out);
}

}  // namespace zvx
