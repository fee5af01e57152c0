// zvx_pdf_convolve(values1, probabilities1, values2, probabilities2, bins) -> [grid, pdf]
#include <cstdint>
#include <limits>

#include "common/Gateway.h"
#include "zvx_pdf_convolve/PdfConvolve.h"

namespace {

// The refusals for values 1 and values 2 each serve two checks: the product of rows and pairs, and
// the array's type and size.
const zvx::Refusal kInputs{"ZORVIC:zvx_pdf_convolve:nrhs", "Five inputs required."};
const zvx::Refusal kOutputs{"ZORVIC:zvx_pdf_convolve:nlhs", "At most two outputs."};
const zvx::Refusal kValues1{"ZORVIC:zvx_pdf_convolve:values1",
                            "Values 1 must be doubles, one column per pair."};
const zvx::Refusal kProbabilities1{"ZORVIC:zvx_pdf_convolve:probabilities1",
                                   "Probabilities 1 must be as large as values 1."};
const zvx::Refusal kValues2{"ZORVIC:zvx_pdf_convolve:values2",
                            "Values 2 must have a column for every pair."};
const zvx::Refusal kProbabilities2{"ZORVIC:zvx_pdf_convolve:probabilities2",
                                   "Probabilities 2 must have a column for every pair."};
const zvx::Refusal kRows{"ZORVIC:zvx_pdf_convolve:rows", "Too many rows."};
const zvx::Refusal kBins{"ZORVIC:zvx_pdf_convolve:binCount",
                         "Bin count must be an integer from 2 to 2147483647."};

}  // namespace

ZVX_EXPORT void zvxFunction(int nlhs, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 5, kInputs);
    zvx::requireOutputsAtMost(nlhs, 2, kOutputs);

    size_t rows1 = zvGetM(prhs[0]);
    // The column count of values 1 sets the number of pairs; the sizes demanded of the other three
    // arrays follow from it.
    size_t pairs = zvGetN(prhs[0]);
    size_t rows2 = zvGetM(prhs[2]);
    size_t size1 = zvx::checkedProduct(rows1, pairs, kValues1);
    size_t size2 = zvx::checkedProduct(rows2, pairs, kValues2);
    zvx::requireDoubles(prhs[0], size1, kValues1);
    zvx::requireDoubles(prhs[1], size1, kProbabilities1);
    zvx::requireDoubles(prhs[2], size2, kValues2);
    zvx::requireDoubles(prhs[3], size2, kProbabilities2);
    // Row lists hold 32-bit indices.
    if (rows1 > std::numeric_limits<std::uint32_t>::max() ||
        rows2 > std::numeric_limits<std::uint32_t>::max()) {
        zvx::refuse(kRows);
    }
    // The bin width is the range of sums divided by bins - 1, so one bin would divide by zero:
    // sums from 0 to 10 in 11 bins give width 1.
    size_t bins = zvx::readCount(prhs[4], 2.0, 2147483647.0, kBins);

    // Any row may have positive probability, so each list has room for a whole column; every pair
    // overwrites them.
    zvx::RowLists lists{zvx::allocateScratch<std::uint32_t>(rows1),
                        zvx::allocateScratch<std::uint32_t>(rows2)};
    ZvArray* grid = zvCreateDoubleMatrix(bins, pairs, zvREAL);
    // The convolution adds into these columns, and for a pair of single points sets only the first
    // bin, so they must start at zero.
    ZvArray* pdf = zvCreateDoubleMatrix(bins, pairs, zvREAL);
    zvx::convolvePdfs({zvGetPr(prhs[0]), zvGetPr(prhs[1]), rows1},
                      {zvGetPr(prhs[2]), zvGetPr(prhs[3]), rows2}, pairs, bins, lists,
                      zvGetPr(grid), zvGetPr(pdf));
    // Helper threads are joined before convolvePdfs returns, so nothing still reads the lists
    // here.
    zvFree(lists.first);
    zvFree(lists.second);

    // Set even when nlhs is 0, which the output check lets through.
    plhs[0] = grid;
    // The host offers a second slot only when the caller asked for two outputs.
    if (nlhs > 1) plhs[1] = pdf;
}
