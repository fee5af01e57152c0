// zvx_setup_hold_voltage(data, strobe, data threshold, strobe threshold, maximum count,
//   sample time, default interval) -> [setup times, hold times, data values at strobe crossings]
#include <algorithm>

#include "common/Gateway.h"
#include "zvx_setup_hold_voltage/SetupHoldVoltage.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_setup_hold_voltage:nrhs", "Seven inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_setup_hold_voltage:nlhs", "At most three outputs."};
const zvx::Refusal kData{"ZORVIC:zvx_setup_hold_voltage:data", "Data must be doubles."};
const zvx::Refusal kStrobe{"ZORVIC:zvx_setup_hold_voltage:strobe", "Strobe must be doubles."};
const zvx::Refusal kCount{"ZORVIC:zvx_setup_hold_voltage:maxCount",
                          "Maximum count must be an integer from 0 to 2147483647."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 7, kInputs);
    zvx::requireOutputsAtMost(nlhs, 3, kOutputs);

    size_t dataLength = zvx::lengthOf(prhs[0]);
    size_t strobeLength = zvx::lengthOf(prhs[1]);
    zvx::requireDoubles(prhs[0], dataLength, kData);
    zvx::requireDoubles(prhs[1], strobeLength, kStrobe);
    size_t most = zvx::readCount(prhs[4], 0.0, 2147483647.0, kCount);

    ZvArray* outputs[3];
    for (ZvArray*& out : outputs) out = zvCreateDoubleMatrix(most, 1, zvREAL);
    zvx::SetupHoldInputs in{
        zvGetPr(prhs[0]),     zvGetPr(prhs[1]),     std::min(dataLength, strobeLength),
        zvGetScalar(prhs[2]), zvGetScalar(prhs[3]), zvGetScalar(prhs[5]),
        zvGetScalar(prhs[6])};
    zvx::setupHoldVoltage(in, most,
                          {zvGetPr(outputs[0]), zvGetPr(outputs[1]), zvGetPr(outputs[2])});
    // The host offers as many slots as outputs were asked for, and at least one.
    for (int k = 0; k < std::max(nlhs, 1); ++k) plhs[k] = outputs[k];
}
