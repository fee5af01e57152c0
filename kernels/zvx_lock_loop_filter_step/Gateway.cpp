// zvx_lock_loop_filter_step(N, u, v, settings, first-step flag, enable, B1, A1, state 1, B2, A2,
//   state 2, FIR taps, FIR state, array) -> [y1, state 1, y2, state 2, y3, FIR state, array]
#include <algorithm>
#include <cstring>

#include "common/Gateway.h"
#include "zvx_lock_loop_filter_step/LockLoopFilterStep.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_lock_loop_filter_step:nrhs", "Fifteen inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_lock_loop_filter_step:nlhs", "At most seven outputs."};
const zvx::Refusal kSteps{"ZORVIC:zvx_lock_loop_filter_step:steps",
                          "Step count must be an integer from 0 to 2147483647."};
const zvx::Refusal kSettings{"ZORVIC:zvx_lock_loop_filter_step:settings",
                             "Settings must be a struct with fields xll_mode, icp and "
                             "icp_mismatch."};
const zvx::Refusal kFilter1{"ZORVIC:zvx_lock_loop_filter_step:filter1",
                            "Filter 1 needs at least one double coefficient in B1 and A1."};
const zvx::Refusal kState1{"ZORVIC:zvx_lock_loop_filter_step:state1",
                           "State 1 must hold one double fewer than the filter 1 coefficients."};
const zvx::Refusal kFilter2{"ZORVIC:zvx_lock_loop_filter_step:filter2",
                            "Filter 2 needs at least one double coefficient in B2 and A2."};
const zvx::Refusal kState2{"ZORVIC:zvx_lock_loop_filter_step:state2",
                           "State 2 must hold one double fewer than the filter 2 coefficients."};
const zvx::Refusal kTaps{"ZORVIC:zvx_lock_loop_filter_step:firTaps",
                         "FIR taps must hold at least one double."};
const zvx::Refusal kFirState{"ZORVIC:zvx_lock_loop_filter_step:firState",
                             "FIR state must hold one double fewer than the FIR taps."};
const zvx::Refusal kArray{"ZORVIC:zvx_lock_loop_filter_step:array",
                          "Array must hold at least N doubles."};

// Reads the named field of the first struct element. A null result is refused here, before
// zvGetScalar is given it.
double field(const ZvArray* settings, const char* name) {
    const ZvArray* value = zvGetField(settings, 0, name);
    if (value == nullptr) zvx::refuse(kSettings);
    return zvGetScalar(value);
}

// Scratch of length values: the first length - 1 state values and a 0.
double* stateCopy(const ZvArray* state, size_t length) {
    // filterSample reads state[length - 1] as the term after the last state value, so that entry
    // must be 0. It is not written here and depends on the allocation for its 0. A filter of
    // length 3 gets s0, s1, 0; one of length 1 has no state but still needs the single 0.
    double* z = zvx::allocateScratch<double>(length);
    // A filter of length 1 has an empty state array, so nothing is read from it.
    if (length > 1) std::memcpy(z, zvGetPr(state), (length - 1) * sizeof(double));
    return z;
}

// A copy of the caller's state array with its first length - 1 values updated.
ZvArray* updatedState(const ZvArray* state, const double* z, size_t length) {
    // Duplicating keeps the caller's shape, and any values past the first length - 1 pass through
    // unchanged.
    ZvArray* out = zvDuplicateArray(state);
    if (length > 1) std::memcpy(zvGetPr(out), z, (length - 1) * sizeof(double));
    return out;
}

}  // namespace

// Checks the arguments, runs the filters on scratch copies of the three states, then builds the
// outputs from the results. The caller's own state arrays are only read.
ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 15, kInputs);
    zvx::requireOutputsAtMost(nlhs, 7, kOutputs);

    const ZvArray* b1 = prhs[6];
    const ZvArray* a1 = prhs[7];
    const ZvArray* b2 = prhs[9];
    const ZvArray* a2 = prhs[10];
    // The lengths are later taken from A1 and A2 alone, so B1 and B2 must have as many columns for
    // the same length to fit both.
    if (zvGetN(a1) != zvGetN(b1) || zvGetN(a2) != zvGetN(b2)) {
        zvxErrMsgTxt("Filtering expects A and B to be of the same size");
    }
    // With a single row, the column count is the number of coefficients. A 0 x 0 array is stopped
    // here, while a 1 x 0 array passes and is refused by the length test further down.
    if (zvGetM(a1) != 1 || zvGetM(a2) != 1) zvxErrMsgTxt("Filtering expects SISO LTI systems");

    // N = 0 is allowed: the loop does not run, y1 to y3 stay 0 and the states come back as they
    // were given.
    size_t steps = zvx::readCount(prhs[0], 0.0, 2147483647.0, kSteps);
    // An empty struct array has no element 0 for field to read, so it is refused along with inputs
    // of other classes.
    if (zvGetClassID(prhs[3]) != zvSTRUCT_CLASS || zvGetNumberOfElements(prhs[3]) == 0) {
        zvx::refuse(kSettings);
    }
    // Filled by position, so the order must stay that of PumpSettings: mode, icp, mismatch, u, v,
    // first-step flag, enable.
    zvx::PumpSettings pump{
        field(prhs[3], "xll_mode"), field(prhs[3], "icp"), field(prhs[3], "icp_mismatch"),
        zvGetScalar(prhs[1]),       zvGetScalar(prhs[2]),  zvGetScalar(prhs[4]),
        zvGetScalar(prhs[5])};

    // Every coefficient and state value the loop reads must be there.
    size_t length1 = zvGetN(a1);
    size_t length2 = zvGetN(a2);
    size_t length3 = zvx::lengthOf(prhs[12]);
    if (length1 == 0) zvx::refuse(kFilter1);
    zvx::requireDoubles(b1, length1, kFilter1);
    zvx::requireDoubles(a1, length1, kFilter1);
    // length1 is unsigned, so the zero test above has to come first: 0 - 1 would wrap to a huge
    // count.
    zvx::requireDoubles(prhs[8], length1 - 1, kState1);
    if (length2 == 0) zvx::refuse(kFilter2);
    zvx::requireDoubles(b2, length2, kFilter2);
    zvx::requireDoubles(a2, length2, kFilter2);
    zvx::requireDoubles(prhs[11], length2 - 1, kState2);
    if (length3 == 0) zvx::refuse(kTaps);
    zvx::requireDoubles(prhs[12], length3, kTaps);
    zvx::requireDoubles(prhs[13], length3 - 1, kFirState);
    // The last step's y3 is stored at element N - 1 of a copy of this array, so it needs N values.
    zvx::requireDoubles(prhs[14], steps, kArray);

    double* z1 = stateCopy(prhs[8], length1);
    double* z2 = stateCopy(prhs[11], length2);
    double* z3 = stateCopy(prhs[13], length3);
    // Each section's state is updated in place, so z1 to z3 hold the final states afterwards. The
    // null denominator makes the third section an FIR filter with a leading divisor of 1.
    zvx::FilterOutputs y = zvx::lockLoopFilterStep(
        steps, pump, {zvGetPr(b1), zvGetPr(a1), length1, z1},
        {zvGetPr(b2), zvGetPr(a2), length2, z2}, {zvGetPr(prhs[12]), nullptr, length3, z3});

    ZvArray* outputs[7] = {zvCreateDoubleScalar(y.y1), updatedState(prhs[8], z1, length1),
                           zvCreateDoubleScalar(y.y2), updatedState(prhs[11], z2, length2),
                           zvCreateDoubleScalar(y.y3), updatedState(prhs[13], z3, length3),
                           zvDuplicateArray(prhs[14])};
    // With no step there is no last output to store (element N - 1 would be element -1).
    if (steps > 0) zvGetPr(outputs[6])[steps - 1] = y.y3;
    // Freed only now, because updatedState has just copied the final states out of them.
    zvFree(z1);
    zvFree(z2);
    zvFree(z3);
    // The host offers as many slots as outputs were asked for, and at least one.
    for (int k = 0; k < std::max(nlhs, 1); ++k) plhs[k] = outputs[k];
}
