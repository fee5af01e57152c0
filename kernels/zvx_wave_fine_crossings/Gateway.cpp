// zvx_wave_fine_crossings(interval numbers, series A, series B, level part 1, level part 2)
//   -> [values of B at the level, values of B at zero]
#include <algorithm>
#include <cmath>

#include "common/Gateway.h"
#include "zvx_wave_fine_crossings/WaveFineCrossings.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_wave_fine_crossings:nrhs", "Five inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_wave_fine_crossings:nlhs", "At most two outputs."};
const zvx::Refusal kIntervals{"ZORVIC:zvx_wave_fine_crossings:intervals",
                              "Interval numbers must be doubles."};
const zvx::Refusal kSeriesA{"ZORVIC:zvx_wave_fine_crossings:seriesA", "Series A must be doubles."};
const zvx::Refusal kSeriesB{"ZORVIC:zvx_wave_fine_crossings:seriesB", "Series B must be doubles."};
const zvx::Refusal kLevel1{"ZORVIC:zvx_wave_fine_crossings:level1",
                           "Level part 1 must hold a value for every interval."};
const zvx::Refusal kLevel2{"ZORVIC:zvx_wave_fine_crossings:level2",
                           "Level part 2 must hold a value for every interval."};
const zvx::Refusal kRange{"ZORVIC:zvx_wave_fine_crossings:intervalRange",
                          "Interval numbers must lie from 1 to the length of series A and B "
                          "less one."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);
    zvx::requireOutputsAtMost(nlhs, 2, kOutputs);

    size_t count = zvx::lengthOf(prhs[0]);
    size_t lengthA = zvx::lengthOf(prhs[1]);
    size_t lengthB = zvx::lengthOf(prhs[2]);
    zvx::requireDoubles(prhs[0], count, kIntervals);
    zvx::requireDoubles(prhs[1], lengthA, kSeriesA);
    zvx::requireDoubles(prhs[2], lengthB, kSeriesB);
    zvx::requireDoubles(prhs[3], count, kLevel1);
    zvx::requireDoubles(prhs[4], count, kLevel2);

    // Interval k reads samples i and i + 1 of both series; an interval number outside them
    // would read past the series, so the call ends instead (the host reclaims the scratch).
    auto* intervals = zvx::allocateScratch<unsigned>(count);
    double highest = static_cast<double>(std::min({lengthA, lengthB, size_t{4294967296}})) - 1;
    const double* numbers = zvGetPr(prhs[0]);
    for (size_t k = 0; k < count; ++k) {
        double number = std::trunc(numbers[k]);
        if (!(number >= 1.0 && number <= highest)) zvx::refuse(kRange);
        intervals[k] = static_cast<unsigned>(number) - 1;
    }

    ZvArray* atLevel = zvCreateDoubleMatrix(1, count, zvREAL);
    ZvArray* atZero = zvCreateDoubleMatrix(1, count, zvREAL);
    zvx::waveFineCrossings(
        {intervals, count, zvGetPr(prhs[1]), zvGetPr(prhs[2]), zvGetPr(prhs[3]), zvGetPr(prhs[4])},
        zvGetPr(atLevel), zvGetPr(atZero));
    zvFree(intervals);

    plhs[0] = atLevel;
    // The host offers a second slot only when the caller asked for two outputs.
    if (nlhs > 1) plhs[1] = atZero;
}
