// zvx_value_weight_shrink(values, weights, lower, span, bins) -> [values, weights, count];
// input 1 is updated in place with the bin numbers.
#include <cmath>

#include "common/Gateway.h"
#include "zvx_value_weight_shrink/ValueWeightShrink.h"

namespace {

const zvx::Refusal kInputs{"MyToolbox:val_count_weight_zvx:nrhs", "Five inputs required."};
const zvx::Refusal kOutputs{"MyToolbox:val_count_weight_zvx:nlhs", "Three outputs required."};
const zvx::Refusal kValues{"MyToolbox:val_count_weight_zvx:values", "Values must be doubles."};
const zvx::Refusal kWeights{"MyToolbox:val_count_weight_zvx:weights",
                            "Weights must be as long as values."};
const zvx::Refusal kBins{"MyToolbox:val_count_weight_zvx:bins",
                         "Bin count must not be 1: the grid step divides by the count less 1."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);
    if (nlhs != 3) zvx::refuse(kOutputs);

    size_t length = zvx::lengthOf(prhs[0]);
    // max(M, N) may exceed the element count of an empty matrix (0 x 5).
    zvx::requireDoubles(prhs[0], length, kValues);
    zvx::requireDoubles(prhs[1], length, kWeights);
    zvx::ShrinkGrid grid{zvGetScalar(prhs[2]), zvGetScalar(prhs[3]),
                         std::trunc(zvGetScalar(prhs[4]))};
    // Refused before the values are overwritten with bin numbers.
    if (grid.bins == 1.0) zvx::refuse(kBins);

    zvx::Shrunk shrunk = zvx::shrinkValues(zvGetPr(prhs[0]), zvGetPr(prhs[1]), length, grid);
    const size_t merged = shrunk.count;

    ZvArray* values = zvCreateDoubleMatrix(1, merged, zvREAL);
    ZvArray* weights = zvCreateDoubleMatrix(1, merged, zvREAL);
    double* v = zvGetPr(values);
    double* w = zvGetPr(weights);
    for (size_t k = 0; k < merged; ++k) {
        v[k] = shrunk.pairs[k].value;
        w[k] = shrunk.pairs[k].weight;
    }
    zvFree(shrunk.pairs);
    plhs[0] = values;
    plhs[1] = weights;
    plhs[2] = zvCreateDoubleScalar(static_cast<double>(merged));
}
