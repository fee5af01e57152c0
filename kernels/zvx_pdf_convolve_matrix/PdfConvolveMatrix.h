// Accumulates the pairwise sums of two PDFs per column onto caller-given grids, then
// normalises every column of the PDF matrix.
#pragma once

#include <cstddef>

namespace zvx {

struct PdfMatrixInputs {
    const double* values1;
    const double* probabilities1;
    size_t rows1;
    const double* values2;
    const double* probabilities2;
    size_t rows2;
    const double* upper;  // one bound per pair
    const double* lower;
    size_t pairs;
};

// pdf is bins x columns (columns >= pairs) and keeps what it held; grid is bins x pairs.
void convolvePdfMatrix(const PdfMatrixInputs& in, double* pdf, size_t bins, size_t columns,
                       double* grid);

}  // namespace zvx
