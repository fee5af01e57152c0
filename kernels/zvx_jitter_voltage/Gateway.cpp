// zvx_jitter_voltage(data, clock, data threshold, clock threshold, maximum count, sample time)
//   -> [data crossing times, clock crossing times, data values at clock crossings]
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

    size_t length = zvx::requireSignalPair(prhs, kData, kClock);
    size_t most = zvx::readCount(prhs[4], 0.0, 2147483647.0, kCount);

    ZvArray* outputs[3];
    zvx::makeDoubleColumns(outputs, 3, most);
    zvx::jitterVoltage(zvGetPr(prhs[0]), zvGetPr(prhs[1]), length, zvGetScalar(prhs[2]),
                       zvGetScalar(prhs[3]), most, zvGetScalar(prhs[5]),
                       {zvGetPr(outputs[0]), zvGetPr(outputs[1]), zvGetPr(outputs[2])});
    zvx::handOut(nlhs, plhs, outputs);
}
