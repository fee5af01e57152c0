// zvx_setup_hold_voltage(data, strobe, data threshold, strobe threshold, maximum count,
//   sample time, default interval) -> [setup times, hold times, data values at strobe crossings]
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

    size_t length = zvx::requireSignalPair(prhs, kData, kStrobe);
    size_t most = zvx::readCount(prhs[4], 0.0, 2147483647.0, kCount);

    ZvArray* outputs[3];
    zvx::makeDoubleColumns(outputs, 3, most);
    zvx::SetupHoldInputs in{zvGetPr(prhs[0]),     zvGetPr(prhs[1]),     length,
                            zvGetScalar(prhs[2]), zvGetScalar(prhs[3]), zvGetScalar(prhs[5]),
                            zvGetScalar(prhs[6])};
    zvx::setupHoldVoltage(in, most,
                          {zvGetPr(outputs[0]), zvGetPr(outputs[1]), zvGetPr(outputs[2])});
    zvx::handOut(nlhs, plhs, outputs);
}
