// zvx_type2_loop_step(k1, ..., k14) -> output sequence (L x 1)
#include <cmath>

#include "common/Gateway.h"
#include "zvx_type2_loop_step/Type2LoopStep.h"

namespace {

const zvx::Refusal kInputs{"MyToolbox:t2loop:nrhs", "14 inputs required."};
const zvx::Refusal kOutputs{"MyToolbox:t2loop:nlhs", "1 outputs required."};
const zvx::Refusal kLength{"ZORVIC:zvx_type2_loop_step:length",
                           "Output length must be an integer from 0 to 2147483647."};
const zvx::Refusal kDecimation{"ZORVIC:zvx_type2_loop_step:decimation",
                               "Decimation must be an integer from -2147483648 to 2147483647."};
const zvx::Refusal kReference{"ZORVIC:zvx_type2_loop_step:reference",
                              "Reference phases must cover every step that reads one."};
// In the order of the three singles calls below, which pick their message by position.
const zvx::Refusal kSequences[] = {
    {"ZORVIC:zvx_type2_loop_step:input9", "Input 9 must hold at least L single values."},
    {"ZORVIC:zvx_type2_loop_step:input10", "Input 10 must hold at least L single values."},
    {"ZORVIC:zvx_type2_loop_step:input11", "Input 11 must hold at least L single values."},
};

// Checks the size before handing out the pointer, because the loop reads count values without
// further tests. The pointer refers to the input array's own data, so nothing is to be freed.
const float* singles(const ZvArray* array, size_t count, const zvx::Refusal& refusal) {
    zvx::requireBytes(array, count, sizeof(float), refusal);
    return static_cast<const float*>(zvGetData(array));
}

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs != 14) zvx::refuse(kInputs);
    if (nlhs != 1) zvx::refuse(kOutputs);

    // The last input is read first because the three single-precision sequences are checked
    // against it while the struct is being filled.
    size_t length = zvx::readCount(prhs[13], 0.0, 2147483647.0, kLength);
    // Filled by position, so the order must follow the fields of Type2Inputs; many neighbours are
    // doubles and a swap would go unnoticed. The mode is truncated, so 0.5 counts as 0 and selects
    // the closed form when the decimation is 1.
    zvx::Type2Inputs in{
        zvGetScalar(prhs[0]),
        zvGetScalar(prhs[1]),
        zvx::checkedIndex(zvGetScalar(prhs[2]), -2147483648LL, 2147483647, kDecimation),
        zvGetScalar(prhs[3]),
        zvGetScalar(prhs[4]),
        zvGetPr(prhs[5]),
        zvGetScalar(prhs[6]),
        std::trunc(zvGetScalar(prhs[7])),
        singles(prhs[8], length, kSequences[0]),
        singles(prhs[9], length, kSequences[1]),
        singles(prhs[10], length, kSequences[2]),
        zvGetScalar(prhs[11]),
        zvGetScalar(prhs[12]),
        length};
    // Checked only now because the needed size depends on mode, decimation and length together.
    // Length 10 with decimation 4 has 10 / 4 = 2 detector steps and needs 3 elements, while the
    // closed form needs all 10.
    zvx::requireDoubles(prhs[5], zvx::type2ReferenceNeeded(in), kReference);

    // L = 0 asks for no steps: step 0 is not run either.
    ZvArray* out = zvCreateDoubleMatrix(length, 1, zvREAL);
    // Must stay after the reference check, since the loop reads in.reference without testing its
    // bounds.
    zvx::type2LoopStep(in, zvGetPr(out));
    plhs[0] = out;
}
