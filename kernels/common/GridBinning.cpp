#include "common/GridBinning.h"

#include <cmath>

namespace zvx {

void binOnGrid(const double* values, const double* weights, size_t count, double lo, double hi,
               double* column, size_t bins) {
    // bins - 1 is taken as an integer first; with no bins nothing lands.
    if (bins == 0) return;
    const double step = (hi - lo) / static_cast<double>(bins - 1);
    const double limit = static_cast<double>(bins);
    for (size_t r = 0; r < count; ++r) {
        double bin = std::floor((values[r] - lo) / step + 0.5);
        // Tested as a double so that a huge, infinite or NaN position never becomes an index.
        if (bin >= 0.0 && bin < limit) column[static_cast<size_t>(bin)] += weights[r];
    }
}

}  // namespace zvx
