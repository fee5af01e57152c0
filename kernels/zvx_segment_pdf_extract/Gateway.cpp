// zvx_segment_pdf_extract(values, weights, bins) -> [grid, pdf]
#include <cmath>

#include "common/Gateway.h"
#include "zvx_segment_pdf_extract/SegmentPdf.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_segment_pdf_extract:nrhs", "Three inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_segment_pdf_extract:nlhs", "At most two outputs."};
const zvx::Refusal kValues{"ZORVIC:zvx_segment_pdf_extract:values", "Values must be doubles."};
const zvx::Refusal kWeights{"ZORVIC:zvx_segment_pdf_extract:weights",
                            "Weights must be as large as values."};
const zvx::Refusal kBins{"ZORVIC:zvx_segment_pdf_extract:binCount",
                         "Bin count must be at most 2147483647."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 3, kInputs);
    zvx::requireOutputsAtMost(nlhs, 2, kOutputs);

    size_t rows = zvGetM(prhs[0]);
    size_t columns = zvGetN(prhs[0]);
    size_t samples = zvx::checkedProduct(rows, columns, kValues);
    zvx::requireDoubles(prhs[0], samples, kValues);
    zvx::requireDoubles(prhs[1], samples, kWeights);
    // A fractional count is cut toward zero before the checks, so 2.9 gives 2 bins while 1.9
    // becomes 1 and is refused.
    double count = std::trunc(zvGetScalar(prhs[2]));
    // Two is the least because extractSegmentPdfs divides the value range by bins - 1. The negated
    // comparison refuses NaN as well.
    if (!(count >= 2.0)) zvxErrMsgTxt("Too few number of bins input to zvx_segment_pdf_extract.");
    // Has to come before the cast below, since converting an infinite or oversized double to
    // size_t is undefined.
    if (count > 2147483647.0) zvx::refuse(kBins);
    size_t bins = static_cast<size_t>(count);

    ZvArray* grid = zvCreateDoubleMatrix(bins, columns, zvREAL);
    // extractSegmentPdfs adds weights onto this matrix without clearing it, so it must hold zeros
    // here.
    ZvArray* pdf = zvCreateDoubleMatrix(bins, columns, zvREAL);
    zvx::extractSegmentPdfs(zvGetPr(prhs[0]), zvGetPr(prhs[1]), rows, columns, bins, zvGetPr(grid),
                            zvGetPr(pdf));
    plhs[0] = grid;
    // The pdf is computed even when only the grid was asked for, but is handed over only if there
    // is a second output.
    if (nlhs > 1) plhs[1] = pdf;
}
