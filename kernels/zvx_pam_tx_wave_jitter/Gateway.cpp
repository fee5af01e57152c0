// zvx_pam_tx_wave_jitter(symbols, jitter, rise, fall, os, sub, len, levels) -> int16 1 x len;
// rise and fall are made relative to their first row in place.
#include <cstdint>

#include "common/Gateway.h"
#include "common/TxWave.h"
#include "zvx_pam_tx_wave_jitter/PamTxWave.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_pam_tx_wave_jitter:nrhs", "Eight inputs required."};
const zvx::Refusal kSymbols{"ZORVIC:zvx_pam_tx_wave_jitter:symbols",
                            "Symbols must be 16-bit integers."};
const zvx::Refusal kJitter{"ZORVIC:zvx_pam_tx_wave_jitter:jitter",
                           "Jitter offsets must be 16-bit integers shaped as the symbols."};
const zvx::Refusal kFall{"ZORVIC:zvx_pam_tx_wave_jitter:fall",
                         "Fall table must be 16-bit integers with a column for every lane."};
const zvx::Refusal kRise{"ZORVIC:zvx_pam_tx_wave_jitter:rise",
                         "Rise table must be as large as the fall table."};
const zvx::Refusal kLevels{"ZORVIC:zvx_pam_tx_wave_jitter:levels", "Levels must be doubles."};
const zvx::Refusal kSymbolRange{"ZORVIC:zvx_pam_tx_wave_jitter:symbolRange",
                                "Symbols must index the level table."};
const zvx::Refusal kEdgeRange{"ZORVIC:zvx_pam_tx_wave_jitter:edgeRange",
                              "Jitter offsets must keep every edge inside its response table."};
const zvx::TxRefusals kParams{
    {"ZORVIC:zvx_pam_tx_wave_jitter:oversampling", "Oversampling must be a positive integer."},
    {"ZORVIC:zvx_pam_tx_wave_jitter:subSampling",
     "Sub-sampling must be an integer from 1 to the oversampling."},
    {"ZORVIC:zvx_pam_tx_wave_jitter:length", "Length must be a non-negative integer."},
    {"ZORVIC:zvx_pam_tx_wave_jitter:margin", "Margin must be a non-negative integer."}};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 8, kInputs);

    // Symbols run down the rows and lanes across the columns, so this is the number of symbols in
    // one lane.
    size_t count = zvGetM(prhs[0]);
    size_t lanes = zvGetN(prhs[0]);
    size_t rows = zvGetM(prhs[3]);
    size_t columns = zvGetN(prhs[3]);
    size_t levels = zvGetNumberOfElements(prhs[7]);
    // The same total is required of symbols and jitter, so one index serves both.
    size_t total = zvx::checkedProduct(count, lanes, kSymbols);
    zvx::requireInt16s(prhs[0], total, kSymbols);
    zvx::requireInt16s(prhs[1], total, kJitter);
    zvx::requireTxTables(prhs, kFall, kRise);
    zvx::requireDoubles(prhs[7], levels, kLevels);
    // The margin is always 1 here: input 8 is the level table.
    zvx::TxParams p = zvx::readTxParams(prhs, nullptr, rows, count, kParams);
    // rise and fall point into the caller's arrays, which are made relative before the synthesis
    // reads them through this struct.
    zvx::PamInputs in{static_cast<const std::int16_t*>(zvGetData(prhs[0])),
                      static_cast<const std::int16_t*>(zvGetData(prhs[1])),
                      count,
                      lanes,
                      static_cast<std::int16_t*>(zvGetData(prhs[2])),
                      static_cast<std::int16_t*>(zvGetData(prhs[3])),
                      zvGetPr(prhs[7])};
    bool laneForm = lanes >= 2;
    // A single symbol has no edge, so the tables may then be empty. Otherwise several lanes need a
    // column each, and a single one needs at least one column.
    if (count >= 2 && (columns < (laneForm ? lanes : 1) || rows == 0)) zvx::refuse(kFall);
    // Every edge's rows, and in the single form its two symbols as level indices.
    for (size_t lane = 0; lane < (laneForm ? lanes : 1); ++lane) {
        // Starts at 1 so that at - 1 stays within the same lane.
        for (size_t k = 1; k < count; ++k) {
            // Lanes lie one after another in memory: with 100 symbols per lane, lane 2 and k = 5
            // give index 205, compared with 204.
            size_t at = lane * count + k;
            std::int16_t previous = in.symbols[at - 1];
            std::int16_t current = in.symbols[at];
            // A repeated symbol places no window and reads no level, so neither its jitter nor its
            // value is checked.
            if (previous == current) continue;
            // With 4 levels, symbols 0 to 3 pass. Only the single form is tested, because
            // synthesisePam looks up both symbols of an edge in the level table, while
            // synthesisePamLanes does not hand that table on.
            if (!laneForm &&
                (previous < 0 || current < 0 || static_cast<size_t>(previous) >= levels ||
                 static_cast<size_t>(current) >= levels)) {
                zvx::refuse(kSymbolRange);
            }
            // Gives the same first row as synthesisePam passes to scaleWindow: os 16 and jitter -4
            // start at row 12. Lanes are checked here as well, unlike in the NRZ kernel, which
            // checks edges only in its single form.
            if (!zvx::windowInside(p, p.os + in.jitter[at])) zvx::refuse(kEdgeRange);
        }
    }

    // Changes the caller's rise and fall in place, so it must follow the loop above: an edge
    // refused there leaves both tables untouched.
    ZvArray* result = zvx::relativeTablesAndOutput(prhs, p);
    auto* out = static_cast<std::int16_t*>(zvGetData(result));
    // The single form scales each edge by the difference between its two levels. The lane form
    // works from the symbols and tables alone, so the levels have no effect on its result.
    if (laneForm) {
        zvx::synthesisePamLanes(in, p, out);
    } else {
        zvx::synthesisePam(in, p, out);
    }
    plhs[0] = result;
}
