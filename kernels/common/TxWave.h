// Shared rules of the transmitter waveform kernels: the parameters, the edge window (a strided
// walk down one response column added into the 16-bit output) and the hold of a constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/Gateway.h"

namespace zvx {

struct TxParams {
    long long os;      // table rows per unit interval
    long long sub;     // output samples per unit interval
    long long d;       // table rows per output sample, os / sub
    long long length;  // output samples
    long long margin;  // e, in unit intervals
    long long rows;    // S, rows of a response column
    long long window;  // W, output samples written per edge
};

// Lanes from this one on keep no hold marker (the markers live in a fixed table).
constexpr size_t kHeldLanes = 1000;

struct TxRefusals {
    Refusal oversampling;
    Refusal subSampling;
    Refusal length;
    Refusal margin;
};

// Reads os (input 5), sub (input 6) and len (input 7); the margin array is input 8 or null
// (then e = 1). Refuses values that would divide by zero, make a negative row or length, or
// place the windows of `symbols` symbols beyond the 64-bit range.
TxParams readTxParams(const ZvArray* prhs[], const ZvArray* marginArray, size_t rows,
                      size_t symbols, const TxRefusals& refusals);

// Rows firstRow, firstRow + d, ... of a window all lie in [0, S).
bool windowInside(const TxParams& p, long long firstRow);

// Sums wrap modulo 2^16 as 16-bit arithmetic does.
inline std::int16_t wrap16(long long value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Adds column[firstRow + j d] to out[start + j], j < W; positions outside the output are
// skipped. With clamp the row is held to [0, S - 1]; without, the caller has checked it.
void addWindow(std::int16_t* out, const TxParams& p, long long start, const std::int16_t* column,
               long long firstRow, bool clamp);

// Adds value to out[from .. to - 1], within the output.
void addHold(std::int16_t* out, const TxParams& p, long long from, long long to,
             std::int16_t value);

// The lane form of the NRZ and PAM kernels: symbols x lanes values, every lane summed into out
// through its own rise and fall columns; windows from (k - 1) sub, rows from os plus the jitter.
// A fall holds the lane's last rise value from its previous edge on.
template <typename Symbol>
void synthesiseLanes(const Symbol* values, const std::int16_t* jitter, size_t symbols, size_t lanes,
                     const std::int16_t* riseTable, const std::int16_t* fallTable,
                     const TxParams& p, bool clamp, std::int16_t* out) {
    // A fixed marker table: no allocation per call.
    std::array<long long, kHeldLanes> hold{};
    for (size_t k = 1; k < symbols; ++k) {
        long long start = (static_cast<long long>(k) - 1) * p.sub;
        for (size_t lane = 0; lane < lanes; ++lane) {
            size_t at = lane * symbols + k;
            bool rises = values[at - 1] < values[at];
            bool falls = values[at] < values[at - 1];
            if (!rises && !falls) continue;
            const std::int16_t* rise = riseTable + lane * static_cast<size_t>(p.rows);
            const std::int16_t* fall = fallTable + lane * static_cast<size_t>(p.rows);
            addWindow(out, p, start, rises ? rise : fall, p.os + jitter[at], clamp);
            if (lane >= kHeldLanes) continue;
            long long end = start + p.window;
            if (falls) addHold(out, p, hold[lane], end, rise[p.rows - 1]);
            hold[lane] = end;
        }
    }
}

// Subtracts row 0 of every column from all its rows.
void makeRelative(std::int16_t* table, size_t rows, size_t columns);

// The rise (input 3) and fall (input 4) tables: fall must hold its M x N 16-bit values, then rise
// as many.
void requireTxTables(const ZvArray* prhs[], const Refusal& fall, const Refusal& rise);

// Makes rise and fall relative to their first row in place, over the fall table's shape, and
// returns the int16 1 x length output.
ZvArray* relativeTablesAndOutput(const ZvArray* prhs[], const TxParams& p);

}  // namespace zvx
