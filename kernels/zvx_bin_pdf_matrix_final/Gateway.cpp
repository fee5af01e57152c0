// zvx_bin_pdf_matrix_final(values, weights, upper, lower, pdf): column c of the samples is
// added into column c of pdf in place.
#include "common/Gateway.h"
#include "common/GridBinning.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_bin_pdf_matrix_final:nrhs", "Five inputs required."};
const zvx::Refusal kWeights{"ZORVIC:zvx_bin_pdf_matrix_final:weights",
                            "Weights must be doubles, one column per PDF column."};
const zvx::Refusal kValues{"ZORVIC:zvx_bin_pdf_matrix_final:values",
                           "Values must be as large as weights."};
const zvx::Refusal kPdf{"ZORVIC:zvx_bin_pdf_matrix_final:pdfMatrix",
                        "PDF matrix must be doubles with a column for every column of weights."};

}  // namespace

// Bins each column on its own, with one pair of limits shared by all columns. The checks come
// first because pdf is changed in place and a refusal halfway would leave it partly updated.
ZVX_EXPORT void zvxFunction(int, ZvArray*[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);

    // The shape is taken from weights, not from values, and values must then supply as many
    // samples.
    size_t rows = zvGetM(prhs[1]);
    size_t columns = zvGetN(prhs[1]);
    size_t bins = zvGetM(prhs[4]);
    size_t samples = zvx::checkedProduct(rows, columns, kWeights);
    zvx::requireDoubles(prhs[1], samples, kWeights);
    zvx::requireDoubles(prhs[0], samples, kValues);
    // Extra pdf columns are allowed and stay untouched; only the first ones, as many as weights
    // has, are written.
    if (zvGetN(prhs[4]) < columns) zvx::refuse(kPdf);
    zvx::requireDoubles(prhs[4], zvx::checkedProduct(bins, columns, kPdf), kPdf);

    const double* values = zvGetPr(prhs[0]);
    const double* weights = zvGetPr(prhs[1]);
    double* pdf = zvGetPr(prhs[4]);
    double hi = zvGetScalar(prhs[2]);
    double lo = zvGetScalar(prhs[3]);
    for (size_t c = 0; c < columns; ++c) {
        // Storage is column-major, so a column starts at its index times the column height. With
        // 100 rows, 50 bins and c = 2, samples are read from offset 200 and added from offset 100.
        zvx::binOnGrid(values + c * rows, weights + c * rows, rows, lo, hi, pdf + c * bins, bins);
    }
}
