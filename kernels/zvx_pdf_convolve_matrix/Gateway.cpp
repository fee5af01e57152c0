// zvx_pdf_convolve_matrix(values1, probabilities1, values2, probabilities2, upper, lower,
//                         pdf, grid): pdf and grid are updated in place.
#include "common/Gateway.h"
#include "zvx_pdf_convolve_matrix/PdfConvolveMatrix.h"

namespace {

// Each argument has its own refusal, so a failed check names the input at fault; size products
// carry the refusal of the argument they measure.
const zvx::Refusal kInputs{"ZORVIC:zvx_pdf_convolve_matrix:nrhs", "Eight inputs required."};
const zvx::Refusal kProbabilities1{"ZORVIC:zvx_pdf_convolve_matrix:probabilities1",
                                   "Probabilities 1 must be doubles, one column per pair."};
const zvx::Refusal kValues1{"ZORVIC:zvx_pdf_convolve_matrix:values1",
                            "Values 1 must be as large as probabilities 1."};
const zvx::Refusal kProbabilities2{"ZORVIC:zvx_pdf_convolve_matrix:probabilities2",
                                   "Probabilities 2 must have a column for every pair."};
const zvx::Refusal kValues2{"ZORVIC:zvx_pdf_convolve_matrix:values2",
                            "Values 2 must be as large as probabilities 2."};
const zvx::Refusal kUpper{"ZORVIC:zvx_pdf_convolve_matrix:upperBounds",
                          "Upper bounds must hold one value for every pair."};
const zvx::Refusal kLower{"ZORVIC:zvx_pdf_convolve_matrix:lowerBounds",
                          "Lower bounds must hold one value for every pair."};
const zvx::Refusal kPdf{"ZORVIC:zvx_pdf_convolve_matrix:pdfMatrix",
                        "PDF matrix must be doubles with a column for every pair."};
const zvx::Refusal kGrid{"ZORVIC:zvx_pdf_convolve_matrix:gridMatrix",
                         "Grid matrix must have as many rows as the PDF matrix for every pair."};

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray*[], int nrhs, const ZvArray* prhs[]) {
    // Comes first because the lines below index prhs up to 7.
    zvx::requireInputCount(nrhs, 8, kInputs);

    // Probabilities 1 set the number of pairs that the other arguments are measured against; the
    // two sides may differ in rows.
    size_t rows1 = zvGetM(prhs[1]);
    size_t pairs = zvGetN(prhs[1]);
    size_t rows2 = zvGetM(prhs[3]);
    size_t bins = zvGetM(prhs[6]);
    size_t columns = zvGetN(prhs[6]);
    size_t size1 = zvx::checkedProduct(rows1, pairs, kProbabilities1);
    size_t size2 = zvx::checkedProduct(rows2, pairs, kProbabilities2);
    zvx::requireDoubles(prhs[1], size1, kProbabilities1);
    zvx::requireDoubles(prhs[0], size1, kValues1);
    zvx::requireDoubles(prhs[3], size2, kProbabilities2);
    zvx::requireDoubles(prhs[2], size2, kValues2);
    zvx::requireDoubles(prhs[4], pairs, kUpper);
    zvx::requireDoubles(prhs[5], pairs, kLower);
    // Extra PDF columns are allowed: with 3 pairs and 5 columns, the last two receive no sums but
    // are still normalised. With fewer columns than pairs, the sums of the later pairs would land
    // past the end.
    if (columns < pairs) zvx::refuse(kPdf);
    zvx::requireDoubles(prhs[6], zvx::checkedProduct(bins, columns, kPdf), kPdf);
    // Sized by pairs rather than columns, since one grid column is written per pair.
    zvx::requireDoubles(prhs[7], zvx::checkedProduct(bins, pairs, kGrid), kGrid);

    // The order must follow the fields of PdfMatrixInputs: values before probabilities, upper
    // before lower. The pointers share one type, so a swap would compile.
    zvx::PdfMatrixInputs in{zvGetPr(prhs[0]), zvGetPr(prhs[1]), rows1,
                            zvGetPr(prhs[2]), zvGetPr(prhs[3]), rows2,
                            zvGetPr(prhs[4]), zvGetPr(prhs[5]), pairs};
    // The first write to caller memory, reached only after all the checks: the PDF is added to and
    // then normalised, while the grid is overwritten.
    zvx::convolvePdfMatrix(in, zvGetPr(prhs[6]), bins, columns, zvGetPr(prhs[7]));
}
