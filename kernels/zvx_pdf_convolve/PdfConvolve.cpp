#include "zvx_pdf_convolve/PdfConvolve.h"

namespace zvx {
namespace {

// Rows of one column with positive probability, with their extremes and probability sum.
// A column with no such row keeps the extremes of the previous pair.
struct Support {
    size_t count = 0;
    double sum = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

void scanColumn(const double* values, const double* probabilities, size_t rows, std::uint32_t* list,
                Support& support) {
    support.count = 0;
    support.sum = 0.0;
    for (size_t r = 0; r < rows; ++r) {
        if (!(probabilities[r] > 0.0)) continue;
        double v = values[r];
        if (support.count == 0) {
            support.minimum = v;
            support.maximum = v;
        } else {
            if (v > support.maximum) support.maximum = v;
            if (v < support.minimum) support.minimum = v;
        }
        list[support.count++] = static_cast<std::uint32_t>(r);
        support.sum += probabilities[r];
    }
}

// Bin of a position in bin widths (+0.5 already added). Out-of-range positions go to the
// column's own edge bins, never into a neighbouring column; NaN is dropped (-1).
long binOf(double position, size_t bins) {
    if (position >= 0.0 && position < static_cast<double>(bins)) return static_cast<long>(position);
    if (position < 0.0) return 0;
    if (position >= static_cast<double>(bins)) return static_cast<long>(bins) - 1;
    return -1;
}

}  // namespace

void convolvePdfs(const PdfColumns& first, const PdfColumns& second, size_t pairs, size_t bins,
                  const RowLists& lists, double* grid, double* pdf) {
    Support s1;
    Support s2;
    for (size_t i = 0; i < pairs; ++i) {
        const double* a = first.values + i * first.rows;
        const double* pa = first.probabilities + i * first.rows;
        const double* b = second.values + i * second.rows;
        const double* pb = second.probabilities + i * second.rows;
        scanColumn(a, pa, first.rows, lists.first, s1);
        scanColumn(b, pb, second.rows, lists.second, s2);

        double lo = s1.minimum + s2.minimum;
        double width = (s1.maximum + s2.maximum - lo) / static_cast<double>(bins - 1);
        double* column = pdf + i * bins;
        if (width > 1e-20) {
            // Dividing by S1 * S2 makes the column sum to 1 whatever the input sums are.
            double norm = s2.sum * s1.sum;
            for (size_t jj = 0; jj < s1.count; ++jj) {
                std::uint32_t j = lists.first[jj];
                double weight = pa[j] / norm;
                double aj = a[j];
                for (size_t ll = 0; ll < s2.count; ++ll) {
                    std::uint32_t l = lists.second[ll];
                    long k = binOf((b[l] - lo + aj) / width + 0.5, bins);
                    if (k >= 0) column[k] += weight * pb[l];
                }
            }
        } else {
            column[0] = 1.0;  // both PDFs are (at) one point
        }
        double* gridColumn = grid + i * bins;
        for (size_t k = 0; k < bins; ++k) gridColumn[k] = lo + static_cast<double>(k) * width;
    }
}

}  // namespace zvx
