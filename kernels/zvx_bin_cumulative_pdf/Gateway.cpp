// zvx_bin_cumulative_pdf(steps, points, range) -> struct with fields "x" and "y"
#include <algorithm>

#include "common/Gateway.h"
#include "zvx_bin_cumulative_pdf/StepFunction.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_bin_cumulative_pdf:nrhs", "Three inputs required."};
const zvx::Refusal kSteps{"ZORVIC:zvx_bin_cumulative_pdf:steps",
                          "Steps must be a struct with double fields x and y."};
const zvx::Refusal kLevels{"ZORVIC:zvx_bin_cumulative_pdf:levels",
                           "Field y must hold one value more than field x."};
const zvx::Refusal kPoints{"ZORVIC:zvx_bin_cumulative_pdf:pointCount",
                           "Point count must be an integer from 0 to 2^53."};
const zvx::Refusal kRange{"ZORVIC:zvx_bin_cumulative_pdf:range", "Range must hold two doubles."};

}  // namespace

// All inputs are checked before the outputs are allocated. The values themselves are computed in
// evaluateSteps.
ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 3, kInputs);

    // A lookup that finds no such field gives null, and both fields are tested before either one
    // is measured.
    const ZvArray* x = zvGetField(prhs[0], 0, "x");
    const ZvArray* y = zvGetField(prhs[0], 0, "y");
    if (x == nullptr || y == nullptr) zvx::refuse(kSteps);
    // The length of x sets the size of the whole step function: 3 breakpoints bound 4 intervals,
    // so y must then hold 4 values.
    size_t breakpoints = zvGetNumberOfElements(x);
    zvx::requireDoubles(x, breakpoints, kSteps);
    // The last interval reads y[L]: a y of L values would be read past its end.
    zvx::requireDoubles(y, breakpoints + 1, kLevels);
    // A count of 0 is accepted and gives two empty columns, since the evaluation loop then never
    // runs.
    size_t points = zvx::readCount(prhs[1], 0.0, static_cast<double>(zvx::kMaxIndex), kPoints);
    zvx::requireDoubles(prhs[2], 2, kRange);
    const double* range = zvGetPr(prhs[2]);
    // The two ends may come in either order. With range {5, 1} and 5 points, lo is 1 and hi is 5,
    // so the step is (5 - 1) / 4 = 1 and x reads 1, 2, 3, 4, 5. The quick walk in evaluateSteps
    // needs a step that is not negative.
    double lo = std::min(range[0], range[1]);
    double hi = std::max(range[0], range[1]);

    ZvArray* gridOut = zvCreateDoubleMatrix(points, 1, zvREAL);
    ZvArray* valuesOut = zvCreateDoubleMatrix(points, 1, zvREAL);
    // A grid point equal to a breakpoint still takes the level on its left, as the comparison is
    // strict: breakpoints {2} with levels {0, 1} give 0 at 2 and 1 at 3.
    zvx::evaluateSteps({zvGetPr(x), zvGetPr(y), breakpoints}, points, lo, hi, zvGetPr(gridOut),
                       zvGetPr(valuesOut));
    const char* names[] = {"x", "y"};
    const size_t dims[] = {1, 1};
    ZvArray* result = zvCreateStructArray(2, dims, 2, names);
    zvSetField(result, 0, "x", gridOut);
    zvSetField(result, 0, "y", valuesOut);
    plhs[0] = result;
}
