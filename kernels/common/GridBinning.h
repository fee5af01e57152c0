// Weighted samples added to the nearest point of an evenly spaced grid, as the binning kernels
// share it.
#pragma once

#include <cstddef>

namespace zvx {

// The grid has `bins` points from lo to hi. Each sample's weight goes to bin
// floor((x - lo) / ((hi - lo) / (bins - 1)) + 0.5); a sample whose bin lies outside
// [0, bins) or is not a number is dropped, so only `column` (bins values) is written.
void binOnGrid(const double* values, const double* weights, size_t count, double lo, double hi,
               double* column, size_t bins);

}  // namespace zvx
