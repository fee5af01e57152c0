#include "zvx_pdf_convolve_matrix/PdfConvolveMatrix.h"

#include <cmath>

namespace zvx {
namespace {

void normaliseColumns(double* pdf, size_t bins, size_t columns) {
    for (size_t c = 0; c < columns; ++c) {
        double* column = pdf + c * bins;
        double sum = 0.0;
        for (size_t j = 0; j < bins; ++j) sum += column[j];
        if (std::fabs(sum) > 1e-40) {
            for (size_t j = 0; j < bins; ++j) column[j] /= sum;
        }
    }
}

}  // namespace

void convolvePdfMatrix(const PdfMatrixInputs& in, double* pdf, size_t bins, size_t columns,
                       double* grid) {
    const double binLimit = static_cast<double>(bins);
    for (size_t i = 0; i < in.pairs; ++i) {
        double lo = in.lower[i];
        double hi = in.upper[i];
        // Bins per unit of value; a NaN bound counts as different.
        double density = hi != lo ? (binLimit - 1.0) / (hi - lo) : 1e300;
        double* gridColumn = grid + i * bins;
        for (size_t j = 0; j < bins; ++j) gridColumn[j] = static_cast<double>(j) / density + lo;

        const double* a = in.values1 + i * in.rows1;
        const double* pa = in.probabilities1 + i * in.rows1;
        const double* b = in.values2 + i * in.rows2;
        const double* pb = in.probabilities2 + i * in.rows2;
        double* column = pdf + i * bins;
        for (size_t k = 0; k < in.rows1; ++k) {
            double ak = a[k] - lo;
            double pk = pa[k];
            for (size_t l = 0; l < in.rows2; ++l) {
                // floor(x) lies in [0, B) exactly when x does, and there floor is the integer
                // conversion; so the test needs no floor call. Only the pair's own bins: a sum
                // off its grid is dropped, not carried into the neighbouring column. NaN fails.
                double x = (ak + b[l]) * density + 0.5;
                if (x >= 0.0 && x < binLimit) column[static_cast<size_t>(x)] += pk * pb[l];
            }
        }
    }
    normaliseColumns(pdf, bins, columns);
}

}  // namespace zvx
