// A PDF per column on a grid that runs from the column's largest value down to its smallest.
#pragma once

#include <cstddef>

namespace zvx {

// values and weights are rows x columns; grid and pdf are bins x columns, zero on entry.
void extractSegmentPdfs(const double* values, const double* weights, size_t rows, size_t columns,
                        size_t bins, double* grid, double* pdf);

}  // namespace zvx
