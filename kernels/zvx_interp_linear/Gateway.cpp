// zvx_interp_linear(queries, table, step) -> values: linear interpolation of a table sampled at
// 0, h, 2h, ...
#include <cmath>

#include "common/Gateway.h"

namespace {

const zvx::Refusal kInputs{"ZORVIC:zvx_interp_linear:nrhs", "Three inputs required."};
const zvx::Refusal kQueries{"ZORVIC:zvx_interp_linear:queries", "Query points must be doubles."};
const zvx::Refusal kTable{"ZORVIC:zvx_interp_linear:table", "Table must be doubles."};
const zvx::Refusal kRange{"ZORVIC:zvx_interp_linear:queryRange",
                          "Query points must lie from 0 to below the last table point."};

// Sample below q; the reciprocal is formed once by the caller.
double sampleBelow(double q, double inverse) {
    return std::trunc(std::floor(q * inverse));
}

}  // namespace

ZVX_EXPORT void zvxFunction(int, ZvArray* plhs[], int nrhs, const ZvArray* prhs[]) {
    zvx::requireInputCount(nrhs, 3, kInputs);

    size_t count = zvx::lengthOf(prhs[0]);
    size_t samples = zvGetNumberOfElements(prhs[1]);
    zvx::requireDoubles(prhs[0], count, kQueries);
    zvx::requireDoubles(prhs[1], samples, kTable);
    const double* q = zvGetPr(prhs[0]);
    const double* t = zvGetPr(prhs[1]);
    double h = zvGetScalar(prhs[2]);
    double inverse = 1.0 / h;
    // Both t[b] and t[b + 1] are read: b must lie in [0, samples - 2].
    long long lastStart = static_cast<long long>(samples) - 2;
    for (size_t i = 0; i < count; ++i) {
        zvx::checkedIndex(sampleBelow(q[i], inverse), 0, lastStart, kRange);
    }

    ZvArray* result = zvCreateDoubleMatrix(count, 1, zvREAL);
    double* out = zvGetPr(result);
    for (size_t i = 0; i < count; ++i) {
        double b = sampleBelow(q[i], inverse);
        auto k = static_cast<size_t>(b);
        out[i] = t[k] - (t[k] - t[k + 1]) * inverse * (q[i] - b * h);
    }
    plhs[0] = result;
}
