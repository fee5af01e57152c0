// zvx_eye_density_rxnoise(positions, int16 waveform, n_reduce, nsp, dt, int16 offsets
//   [, bin count]) -> [image above, image below]
#include <cmath>
#include <cstdint>

#include "common/Gateway.h"
#include "zvx_eye_density_rxnoise/EyeDensity.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:eye_vv_zvx:nrhs", "At least six inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:eye_vv_zvx:nlhs", "At most two outputs."};
const zvx::Refusal kReduceScalar{"ZORVIC:eye_vv_zvx:xNotScalar", "n_reduce must be a scalar."};
const zvx::Refusal kNspScalar{"ZORVIC:eye_vv_zvx:xNotScalar", "nsp must be a scalar."};
const zvx::Refusal kDtScalar{"ZORVIC:eye_vv_zvx:xNotScalar", "dt must be a scalar."};
const zvx::Refusal kReduce{"ZORVIC:eye_vv_zvx:n_reduce",
                           "n_reduce must be an integer from 0 to 2147483647."};
const zvx::Refusal kNsp{"ZORVIC:eye_vv_zvx:nsp", "nsp must be an integer from 1 to 2147483647."};
const zvx::Refusal kDt{"ZORVIC:eye_vv_zvx:dt", "dt must be an integer from 1 to 2147483647."};
const zvx::Refusal kBins{"ZORVIC:eye_vv_zvx:bins",
                         "Bin count must be an integer from 0 to 2147483647."};
const zvx::Refusal kPositions{"ZORVIC:eye_vv_zvx:positions", "Positions must be doubles."};
const zvx::Refusal kWaveform{"ZORVIC:eye_vv_zvx:waveform", "Waveform must be int16 samples."};
const zvx::Refusal kOffsets{"ZORVIC:eye_vv_zvx:offsets",
                            "Offsets must hold an int16 for every position."};
const zvx::Refusal kWalk{"ZORVIC:eye_vv_zvx:walk",
                         "Every position must keep its walk inside the waveform."};

// Demands exactly one real double, so an empty array is refused before flooredInteger reads a
// value from it.
void requireRealScalar(const ZvArray* array, const zvx::Refusal& refusal) {
    if (!zvIsDouble(array) || zvIsComplex(array) || zvGetNumberOfElements(array) != 1) {
        zvx::refuse(refusal);
    }
}

// Floors before testing the range, so 2.9 becomes 2, while an nsp of 0.5 becomes 0 and is refused
// against its lowest of 1.
long long flooredInteger(const ZvArray* array, double lowest, const zvx::Refusal& refusal) {
    double value = std::floor(zvGetScalar(array));
    // The negated test also refuses NaN, for which both comparisons are false, so the cast below
    // gets a value that fits.
    if (!(value >= lowest && value <= 2147483647.0)) zvx::refuse(refusal);
    return static_cast<long long>(value);
}

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs < 6) zvx::refuse(kInputs);
    zvx::requireOutputsAtMost(nlhs, 2, kOutputs);
    requireRealScalar(prhs[2], kReduceScalar);
    requireRealScalar(prhs[3], kNspScalar);
    requireRealScalar(prhs[4], kDtScalar);

    // Stands as the row count of both images when the seventh input is left out.
    long long bins = 256;
    if (nrhs < 7) {
        zvxPrintf("EYE PDF BIN SIZE NOT SET, ASSUMING .008V and 256BINS\n");
    } else {
        bins = zvx::checkedIndex(zvGetScalar(prhs[6]), 0, 2147483647, kBins);
    }
    // The number of positions also sets how many offsets are required, since eyeDensity takes one
    // count for both arrays.
    size_t count = zvx::lengthOf(prhs[0]);
    size_t samples = zvx::lengthOf(prhs[1]);
    zvx::requireDoubles(prhs[0], count, kPositions);
    zvx::requireInt16s(prhs[1], samples, kWaveform);
    zvx::requireInt16s(prhs[5], count, kOffsets);
    // The braces fill EyeWalk by position and are evaluated left to right, so a bad n_reduce is
    // refused before nsp and dt are looked at.
    zvx::EyeWalk walk{static_cast<const std::int16_t*>(zvGetData(prhs[1])),
                      samples,
                      flooredInteger(prhs[2], 0.0, kReduce),
                      flooredInteger(prhs[3], 1.0, kNsp),
                      flooredInteger(prhs[4], 1.0, kDt),
                      bins};

    // Each walk reads coarse samples from u - 1 on; all are checked before any count.
    const double* positions = zvGetPr(prhs[0]);
    // u is set by eyeStartInterval and reaches eyeWalkInside only when that returned true. With
    // n_reduce 4 and u = 1 the walk covers samples 0 to 10, so the waveform needs at least 11.
    for (size_t i = 0; i < count; ++i) {
        long long u = 0;
        if (!zvx::eyeStartInterval(walk, positions[i], &u) || !zvx::eyeWalkInside(walk, u)) {
            zvx::refuse(kWalk);
        }
    }

    // Each image spans two unit intervals: nsp = 32 gives 64 columns.
    size_t columns = static_cast<size_t>(2 * walk.nsp);
    // eyeDensity adds to what the images already hold, so both must start at zero.
    ZvArray* above = zvCreateDoubleMatrix(static_cast<size_t>(bins), columns, zvREAL);
    ZvArray* below = zvCreateDoubleMatrix(static_cast<size_t>(bins), columns, zvREAL);
    // Both images are filled even when one output is asked for, because eyeDensity writes to both
    // pointers. It relies on the loop above having passed every position.
    zvx::eyeDensity(walk, positions, static_cast<const std::int16_t*>(zvGetData(prhs[5])), count,
                    zvGetPr(above), zvGetPr(below));
    plhs[0] = above;
    // The host offers a second slot only when the caller asked for two outputs.
    if (nlhs > 1) plhs[1] = below;
}
