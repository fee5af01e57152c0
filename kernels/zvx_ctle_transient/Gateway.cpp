// zvx_ctle_transient(x, a2, a3, a4, a5, a6, a7, L, p) -> y (1 x L)
#include "common/Gateway.h"
#include "zvx_ctle_transient/CtleTransient.h"

namespace {

const zvx::Refusal kInputs{"MyToolbox:DDR4_algorithm:nrhs", "9 inputs required."};
const zvx::Refusal kOutputs{"MyToolbox:DDR4_algorithm:nlhs", "1 outputs required."};
// The upper bound is the largest 32-bit signed integer.
const zvx::Refusal kLength{"ZORVIC:zvx_ctle_transient:length",
                           "Output length must be an integer from 0 to 2147483647."};
const zvx::Refusal kWaveform{"ZORVIC:zvx_ctle_transient:waveform",
                             "Input waveform must hold at least L doubles."};
const zvx::Refusal kPolynomial{"ZORVIC:zvx_ctle_transient:polynomial",
                               "Polynomial must hold ten double coefficients."};

}  // namespace

// Checks the counts and sizes, gathers the scalars and leaves the recursion to ctleTransient,
// which does no size checks of its own.
ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    if (nrhs != 9) zvx::refuse(kInputs);
    // Exactly one output must be requested, so a call that asks for none is refused too.
    if (nlhs != 1) zvx::refuse(kOutputs);

    size_t length = zvx::readCount(prhs[7], 0.0, 2147483647.0, kLength);
    // The waveform may be longer than L; only its first L samples are used.
    zvx::requireDoubles(prhs[0], length, kWaveform);
    // The Horner loop reads p[0] to p[9] for every sample after the first, whatever the degree
    // really needed, so a lower-degree polynomial must be padded with leading zeros.
    zvx::requireDoubles(prhs[8], 10, kPolynomial);
    // Input numbers count from 1 and prhs from 0, so a2 is prhs[1] and a7 is prhs[6]. The order
    // here must match the member order of CtleCoefficients.
    zvx::CtleCoefficients a{zvGetScalar(prhs[1]), zvGetScalar(prhs[2]), zvGetScalar(prhs[3]),
                            zvGetScalar(prhs[4]), zvGetScalar(prhs[5]), zvGetScalar(prhs[6])};

    // L = 0 asks for no samples: the first one is not written either.
    ZvArray* y = zvCreateDoubleMatrix(1, length, zvREAL);
    zvx::ctleTransient(zvGetPr(prhs[0]), a, zvGetPr(prhs[8]), length, zvGetPr(y));
    plhs[0] = y;
}
