// zvx_jitter_voltage(data, clock, data threshold, clock threshold, maximum count, sample time)
//   -> [data crossing times, clock crossing times, data values at clock crossings]
#include <algorithm>

#include "common/Gateway.h"
#include "zvx_jitter_voltage/JitterVoltage.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_jitter_voltage:nrhs", "Six inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_jitter_voltage:nlhs", "At most three outputs."};
const zvx::Refusal kData{"ZORVIC:zvx_jitter_voltage:data", "Data must be doubles."};
const zvx::Refusal kClock{"ZORVIC:zvx_jitter_voltage:clock", "Clock must be doubles."};
const zvx::Refusal kCount{"ZORVIC:zvx_jitter_voltage:maxCount",
                          "Maximum count must be an integer from 0 to 2147483647."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 6, kInputs);
    zvx::requireOutputsAtMost(nlhs, 3, kOutputs);

    size_t dataLength = zvx::lengthOf(prhs[0]);
    size_t clockLength = zvx::lengthOf(prhs[1]);
    zvx::requireDoubles(prhs[0], dataLength, kData);
    zvx::requireDoubles(prhs[1], clockLength, kClock);
    size_t most = zvx::readCount(prhs[4], 0.0, 2147483647.0, kCount);

    ZvArray* outputs[3];
    for (ZvArray*& out : outputs) out = zvCreateDoubleMatrix(most, 1, zvREAL);
    zvx::jitterVoltage(zvGetPr(prhs[0]), zvGetPr(prhs[1]), std::min(dataLength, clockLength),
                       zvGetScalar(prhs[2]), zvGetScalar(prhs[3]), most, zvGetScalar(prhs[5]),
                       {zvGetPr(outputs[0]), zvGetPr(outputs[1]), zvGetPr(outputs[2])});
    // The host offers as many slots as outputs were asked for, and at least one.
    for (int k = 0; k < std::max(nlhs, 1); ++k) plhs[k] = outputs[k];
}
