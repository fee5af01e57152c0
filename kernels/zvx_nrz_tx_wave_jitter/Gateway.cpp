// zvx_nrz_tx_wave_jitter(bits, jitter, rise, fall, os, sub, len [, margin]) -> int16 1 x len;
// rise and fall are made relative to their first row in place.
#include <cstdint>

#include "common/Gateway.h"
#include "common/TxWave.h"
#include "zvx_nrz_tx_wave_jitter/NrzTxWave.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_nrz_tx_wave_jitter:nrhs", "Seven or eight inputs required."};
const zvx::Refusal kBits{"ZORVIC:zvx_nrz_tx_wave_jitter:bits", "Bits must be bytes."};
const zvx::Refusal kJitter{"ZORVIC:zvx_nrz_tx_wave_jitter:jitter",
                           "Jitter offsets must be 16-bit integers shaped as the bits."};
const zvx::Refusal kFall{"ZORVIC:zvx_nrz_tx_wave_jitter:fall",
                         "Fall table must be 16-bit integers with a column for every lane."};
const zvx::Refusal kRise{"ZORVIC:zvx_nrz_tx_wave_jitter:rise",
                         "Rise table must be as large as the fall table."};
const zvx::Refusal kEdgeRange{"ZORVIC:zvx_nrz_tx_wave_jitter:edgeRange",
                              "Jitter offsets must keep every edge inside its response table."};
const zvx::TxRefusals kParams{
    {"ZORVIC:zvx_nrz_tx_wave_jitter:oversampling", "Oversampling must be a positive integer."},
    {"ZORVIC:zvx_nrz_tx_wave_jitter:subSampling",
     "Sub-sampling must be an integer from 1 to the oversampling."},
    {"ZORVIC:zvx_nrz_tx_wave_jitter:length", "Length must be a non-negative integer."},
    {"ZORVIC:zvx_nrz_tx_wave_jitter:margin", "Margin must be a non-negative integer."}};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs != 7 && nrhs != 8) zvx::refuse(kInputs);

    // Each column holds one lane's bits, so the row count is the number of symbols per lane.
    size_t symbols = zvGetM(prhs[0]);
    size_t lanes = zvGetN(prhs[0]);
    size_t rows = zvGetM(prhs[3]);
    size_t columns = zvGetN(prhs[3]);
    // One count covers both bits and jitter, so every bit has a jitter offset at the same index.
    size_t count = zvx::checkedProduct(symbols, lanes, kBits);
    zvx::requireBytes(prhs[0], count, 1, kBits);
    zvx::requireInt16s(prhs[1], count, kJitter);
    zvx::requireTxTables(prhs, kFall, kRise);
    // With seven inputs there is no prhs[7] to read, so a null pointer takes the place of the
    // margin.
    zvx::TxParams p =
        zvx::readTxParams(prhs, nrhs == 8 ? prhs[7] : nullptr, rows, symbols, kParams);
    // The table pointers refer to the caller's own arrays, so the synthesis sees the values made
    // relative further down.
    zvx::NrzInputs in{static_cast<const std::uint8_t*>(zvGetData(prhs[0])),
                      static_cast<const std::int16_t*>(zvGetData(prhs[1])),
                      symbols,
                      lanes,
                      static_cast<std::int16_t*>(zvGetData(prhs[2])),
                      static_cast<std::int16_t*>(zvGetData(prhs[3]))};
    bool laneForm = lanes >= 2;
    // Fewer than two symbols give no transition, so the tables are not read and may be empty.
    if (symbols >= 2) {
        // Every lane reads its own columns (one column without lanes), and the held value is
        // row S - 1; the lane form clamps its rows, the single form is checked per edge.
        if (columns < (laneForm ? lanes : 1) || rows == 0) zvx::refuse(kFall);
        // The laneForm test in the condition skips the whole loop for several lanes. It starts at
        // 1 because each bit is compared with the one before.
        for (size_t k = 1; !laneForm && k < symbols; ++k) {
            // Equal neighbours place no window in synthesiseNrz either, so their jitter offset is
            // never used and needs no check.
            if (in.bits[k] == in.bits[k - 1]) continue;
            // This is the first row that synthesiseNrz will compute: os 16, margin 2 and jitter -3
            // give row 29. The two expressions must stay the same, or the check no longer covers
            // the rows read.
            if (!zvx::windowInside(p, p.os * p.margin + in.jitter[k])) zvx::refuse(kEdgeRange);
        }
    }

    // Rewrites the caller's rise and fall tables, so it comes after the checks above: a call they
    // refuse leaves both tables as they were.
    ZvArray* result = zvx::relativeTablesAndOutput(prhs, p);
    auto* out = static_cast<std::int16_t*>(zvGetData(result));
    if (laneForm) {
        zvx::synthesiseNrzLanes(in, p, out);
    } else {
        zvx::synthesiseNrz(in, p, out);
    }
    plhs[0] = result;
}
