// zvx_tx_wave_jitter_merge(symbols, jitter, table, holdFlags, os, sub, len [, margin])
// -> int16 1 x len: the window of column sym[k] for every symbol, with a held constant after
// flagged symbols.
#include <cstdint>

#include "common/Gateway.h"
#include "common/TxWave.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_tx_wave_jitter_merge:nrhs",
                           "Seven or eight inputs required."};
const zvx::Refusal kSymbols{"ZORVIC:zvx_tx_wave_jitter_merge:symbols",
                            "Symbols must be 16-bit integers."};
const zvx::Refusal kJitter{"ZORVIC:zvx_tx_wave_jitter_merge:jitter",
                           "Jitter offsets must hold one 16-bit integer for every symbol."};
const zvx::Refusal kTable{"ZORVIC:zvx_tx_wave_jitter_merge:table",
                          "Response table must be 16-bit integers."};
const zvx::Refusal kFlags{"ZORVIC:zvx_tx_wave_jitter_merge:holdFlags",
                          "Hold flags must hold one byte for every table column."};
const zvx::Refusal kSymbolRange{"ZORVIC:zvx_tx_wave_jitter_merge:symbolRange",
                                "Symbols must index the table columns."};
const zvx::Refusal kHoldColumn{"ZORVIC:zvx_tx_wave_jitter_merge:holdColumn",
                               "A held symbol needs a table of at least two columns."};
const zvx::Refusal kEdgeRange{"ZORVIC:zvx_tx_wave_jitter_merge:edgeRange",
                              "Jitter offsets must keep every edge inside its response table."};
const zvx::TxRefusals kParams{
    {"ZORVIC:zvx_tx_wave_jitter_merge:oversampling", "Oversampling must be a positive integer."},
    {"ZORVIC:zvx_tx_wave_jitter_merge:subSampling",
     "Sub-sampling must be an integer from 1 to the oversampling."},
    {"ZORVIC:zvx_tx_wave_jitter_merge:length", "Length must be a non-negative integer."},
    {"ZORVIC:zvx_tx_wave_jitter_merge:margin", "Margin must be a non-negative integer."}};

}  // namespace

// Works in two passes over the symbols: the first checks every table column and row that will be
// used, the second writes the windows. A refusal in the first pass therefore comes before the
// result is allocated.
ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs != 7 && nrhs != 8) zvx::refuse(kInputs);

    // The row count is taken as the number of symbols, so symbols and jitter are expected as
    // columns.
    size_t count = zvGetM(prhs[0]);
    size_t rows = zvGetM(prhs[2]);
    size_t columns = zvGetN(prhs[2]);
    zvx::requireInt16s(prhs[0], count, kSymbols);
    zvx::requireInt16s(prhs[1], count, kJitter);
    zvx::requireInt16s(prhs[2], zvx::checkedProduct(rows, columns, kTable), kTable);
    zvx::requireBytes(prhs[3], columns, 1, kFlags);
    // A null margin argument stands for the optional eighth input not being given.
    zvx::TxParams p = zvx::readTxParams(prhs, nrhs == 8 ? prhs[7] : nullptr, rows, count, kParams);
    const auto* symbols = static_cast<const std::int16_t*>(zvGetData(prhs[0]));
    const auto* jitter = static_cast<const std::int16_t*>(zvGetData(prhs[1]));
    const auto* table = static_cast<const std::int16_t*>(zvGetData(prhs[2]));
    const auto* flags = static_cast<const std::uint8_t*>(zvGetData(prhs[3]));
    // Table row where a window starts when its jitter is 0. With os 32 and margin 2 this is 64,
    // and a jitter of -3 moves the start to row 61.
    const long long firstRow = p.os * p.margin;
    // Symbol 0 is neither checked here nor placed below. Both loops must cover the same range,
    // since the second relies on the checks of the first.
    for (size_t k = 1; k < count; ++k) {
        // Has to precede the hold check, which uses the symbol as an index into flags.
        if (symbols[k] < 0 || static_cast<size_t>(symbols[k]) >= columns) zvx::refuse(kSymbolRange);
        if (!zvx::windowInside(p, firstRow + jitter[k])) zvx::refuse(kEdgeRange);
        // The held value is element 2 S - 1, the last row of column 1.
        if (flags[symbols[k]] != 0 && (columns < 2 || rows == 0)) zvx::refuse(kHoldColumn);
    }

    // The casts match the %i conversions, which expect int and not size_t.
    zvxPrintf("nbits %i, samples %i, nsig %i\n", static_cast<int>(count), static_cast<int>(rows),
              static_cast<int>(columns));
    ZvArray* result =
        zvCreateNumericMatrix(1, static_cast<size_t>(p.length), zvINT16_CLASS, zvREAL);
    auto* out = static_cast<std::int16_t*>(zvGetData(result));
    // Lets a hold at the first placed symbol begin at output sample 0.
    long long previousEnd = 0;
    for (size_t k = 1; k < count; ++k) {
        auto symbol = static_cast<size_t>(symbols[k]);
        // Each symbol starts p.sub samples after the one before. With margin 2 and sub 8, k = 1
        // starts at -8 and k = 3 at 8, so early windows can begin before the output does; the cast
        // keeps k signed for that.
        long long start = (static_cast<long long>(k) - p.margin) * p.sub;
        // The table is stored column by column, so column symbol begins at symbol * rows. The row
        // passed is the same sum that windowInside checked in the first pass.
        zvx::addWindow(out, p, start, table + symbol * rows, firstRow + jitter[k], false);
        long long end = start + p.window;
        // The held value does not depend on the symbol: with 100 rows it is element 199, whichever
        // column was flagged. The two ends passed lie p.sub samples apart, except at k = 1, where
        // the first is 0.
        if (flags[symbol] != 0) zvx::addHold(out, p, previousEnd, end, table[2 * rows - 1]);
        // Updated for unflagged symbols as well, so a later hold starts from the end of the window
        // directly before it.
        previousEnd = end;
    }
    plhs[0] = result;
}
