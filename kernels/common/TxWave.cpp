/*
 * Turns a call's scalar inputs into checked 64-bit parameters, then adds edge windows and held
 * levels into a 16-bit output with sums that wrap. The parameters must be read first, because the
 * window and hold loops take their stride and limits from them. The table check must precede the
 * relative step, which rewrites both tables in place without testing their sizes.
 */
#include "common/TxWave.h"

#include <algorithm>

namespace zvx {

TxParams readTxParams(const ZvArray* prhs[], const ZvArray* marginArray, size_t rows,
                      size_t symbols, const TxRefusals& refusals) {
    TxParams p{};
    const long long most = 2147483647;  // the parameters are 32-bit integers
    p.os = checkedIndex(zvGetScalar(prhs[4]), 1, most, refusals.oversampling);
    // sub at most os keeps the read stride d = os / sub at least 1.
    p.sub = checkedIndex(zvGetScalar(prhs[5]), 1, p.os, refusals.subSampling);
    // The division drops any remainder: os 10 with sub 4 gives a stride of 2 rows.
    p.d = p.os / p.sub;
    p.length = checkedIndex(zvGetScalar(prhs[6]), 0, most, refusals.length);
    p.margin = marginArray ? checkedIndex(zvGetScalar(marginArray), 0, 65535, refusals.margin) : 1;
    // Compared in double because the product could overflow an integer.
    if (static_cast<double>(symbols + static_cast<size_t>(p.margin)) * static_cast<double>(p.sub) >
        static_cast<double>(kMaxIndex)) {
        refuse(refusals.subSampling);
    }
    p.rows = static_cast<long long>(std::min<size_t>(rows, static_cast<size_t>(kMaxIndex)));
    // W = trunc((S - 2 os e - 1) / d) + 1; C++ division truncates toward zero as well.
    p.window = (p.rows - 2 * p.os * p.margin - 1) / p.d + 1;
    return p;
}

bool windowInside(const TxParams& p, long long firstRow) {
    // An empty window reads no row, so any firstRow passes.
    if (p.window <= 0) return true;
    long long lastRow = firstRow + (p.window - 1) * p.d;
    return firstRow >= 0 && lastRow < p.rows;
}

void addWindow(std::int16_t* out, const TxParams& p, long long start, const std::int16_t* column,
               long long firstRow, bool clamp) {
    // Only the positions inside the output: j from max(0, -start) to min(W, len - start).
    long long first = std::max(0LL, -start);
    // With start 4, length 10 and W 24 only j = 0 .. 5 are written; a start past the output leaves
    // end below first and the loop idle.
    long long end = std::min(p.window, p.length - start);
    for (long long j = first; j < end; ++j) {
        long long row = firstRow + j * p.d;
        if (clamp) row = std::clamp(row, 0LL, p.rows - 1);
        out[start + j] = wrap16(out[start + j] + column[row]);
    }
}

void addHold(std::int16_t* out, const TxParams& p, long long from, long long to,
             std::int16_t value) {
    for (long long k = std::max(0LL, from); k < std::min(to, p.length); ++k) {
        out[k] = wrap16(out[k] + value);
    }
}

void makeRelative(std::int16_t* table, size_t rows, size_t columns) {
    if (rows == 0) return;
    for (size_t c = 0; c < columns; ++c) {
        std::int16_t* column = table + c * rows;
        // Kept aside because the pass over r = 0 sets column[0] to 0.
        std::int16_t first = column[0];
        for (size_t r = 0; r < rows; ++r) column[r] = wrap16(column[r] - first);
    }
}

void requireTxTables(const ZvArray* prhs[], const Refusal& fall, const Refusal& rise) {
    size_t tableSize = checkedProduct(zvGetM(prhs[3]), zvGetN(prhs[3]), fall);
    requireInt16s(prhs[3], tableSize, fall);
    requireInt16s(prhs[2], tableSize, rise);
}

ZvArray* relativeTablesAndOutput(const ZvArray* prhs[], const TxParams& p) {
    size_t rows = zvGetM(prhs[3]);
    size_t columns = zvGetN(prhs[3]);
    // Writes into the input arrays themselves, so the caller's tables change.
    makeRelative(static_cast<std::int16_t*>(zvGetData(prhs[2])), rows, columns);
    makeRelative(static_cast<std::int16_t*>(zvGetData(prhs[3])), rows, columns);
    return zvCreateNumericMatrix(1, static_cast<size_t>(p.length), zvINT16_CLASS, zvREAL);
}

}  // namespace zvx
