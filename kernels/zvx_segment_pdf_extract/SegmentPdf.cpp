#include "zvx_segment_pdf_extract/SegmentPdf.h"

#include <cmath>

namespace zvx {

void extractSegmentPdfs(const double* values, const double* weights, size_t rows, size_t columns,
                        size_t bins, double* grid, double* pdf) {
    const double limit = static_cast<double>(bins);
    for (size_t c = 0; c < columns; ++c) {
        const double* x = values + c * rows;
        const double* w = weights + c * rows;
        double vmin = rows > 0 ? x[0] : 0.0;
        double vmax = vmin;
        for (size_t r = 1; r < rows; ++r) {
            if (x[r] < vmin) vmin = x[r];
            if (x[r] > vmax) vmax = x[r];
        }
        // Negative or zero: the grid runs from the maximum down to the minimum.
        double step = (vmin - vmax) / static_cast<double>(bins - 1);
        double* column = pdf + c * bins;
        if (std::fabs(step) > 1e-60) {
            for (size_t r = 0; r < rows; ++r) {
                double bin = std::trunc((x[r] - vmax) / step + 0.5);
                // A NaN value (or a NaN extreme) gives no bin; the rest lie in [0, bins).
                if (bin >= 0.0 && bin < limit) column[static_cast<size_t>(bin)] += w[r];
            }
        } else {
            column[0] = 1.0;
        }
        double* gridColumn = grid + c * bins;
        for (size_t k = 0; k < bins; ++k) gridColumn[k] = static_cast<double>(k) * step + vmax;
    }
}

}  // namespace zvx
