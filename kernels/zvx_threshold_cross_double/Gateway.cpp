// zvx_threshold_cross_double(waveform, threshold, maximum count, sample time) -> crossing times
#include "common/Gateway.h"
#include "zvx_threshold_cross_double/ThresholdCrossDouble.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_threshold_cross_double:nrhs", "Four inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_threshold_cross_double:nlhs", "At most one output."};
const zvx::Refusal kWaveform{"ZORVIC:zvx_threshold_cross_double:waveform",
                             "Waveform must be doubles."};
const zvx::Refusal kCount{"ZORVIC:zvx_threshold_cross_double:maxCount",
                          "Maximum count must be an integer from 0 to 2147483647."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 4, kInputs);
    zvx::requireOutputsAtMost(nlhs, 1, kOutputs);

    size_t length = zvx::lengthOf(prhs[0]);
    zvx::requireDoubles(prhs[0], length, kWaveform);
    // Read before the allocation because it sets the size of the output as well as the limit on
    // the scan.
    size_t most = zvx::readCount(prhs[2], 0.0, 2147483647.0, kCount);

    // The column keeps this length however few crossings are found. thresholdCrossDouble does not
    // report how many it wrote, so entries past the last crossing stay as they were created.
    ZvArray* times = zvCreateDoubleMatrix(most, 1, zvREAL);
    // Threshold and sample time are both doubles, so swapping them would compile without
    // complaint; they come from inputs 2 and 4.
    zvx::thresholdCrossDouble(zvGetPr(prhs[0]), length, zvGetScalar(prhs[1]), zvGetScalar(prhs[3]),
                              most, zvGetPr(times));
    plhs[0] = times;
}
