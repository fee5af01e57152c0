// zvx_bin_pdf_matrix(values, weights, upper, lower, pdf): the samples are added into the first
// column of pdf in place.
#include "common/Gateway.h"
#include "common/GridBinning.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_bin_pdf_matrix:nrhs", "Five inputs required."};
const zvx::Refusal kValues{"ZORVIC:zvx_bin_pdf_matrix:values", "Values must be doubles."};
const zvx::Refusal kWeights{"ZORVIC:zvx_bin_pdf_matrix:weights",
                            "Weights must hold one double for every row of values."};
const zvx::Refusal kPdf{"ZORVIC:zvx_bin_pdf_matrix:pdf", "PDF must be doubles."};

}  // namespace

// Nothing is returned through the output slots. The result is the change made to the fifth input's
// own storage, so every size check has to come before binOnGrid.
ZVX_EXPORT void zvxFunction(int, ZvArray*[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);

    // The row count of values is the number of samples, and the row count of pdf is the number of
    // bins.
    size_t rows = zvGetM(prhs[0]);
    size_t bins = zvGetM(prhs[4]);
    zvx::requireDoubles(prhs[0], rows, kValues);
    zvx::requireDoubles(prhs[1], rows, kWeights);
    zvx::requireDoubles(prhs[4], bins, kPdf);

    // The upper limit comes first in the inputs, while binOnGrid takes the lower one first.
    double hi = zvGetScalar(prhs[2]);
    double lo = zvGetScalar(prhs[3]);
    zvx::binOnGrid(zvGetPr(prhs[0]), zvGetPr(prhs[1]), rows, lo, hi, zvGetPr(prhs[4]), bins);
}
