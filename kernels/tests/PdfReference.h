// Plain reference loops and fixtures for the PDF convolution tests.
#pragma once

#include <cstddef>
#include <vector>

namespace zvx_test {

struct Pdf {
    std::vector<double> values;
    std::vector<double> probabilities;
};

// Every pair of points (of positive probability) summed and binned to the nearest grid point
// of [lo, lo + (bins - 1) * width]; the result is scaled to sum to 1.
std::vector<double> binnedPairSums(const Pdf& p, const Pdf& q, double lo, double width,
                                   size_t bins);

// Raw products pa * pb at bin floor((a + b - lo) / step + 0.5) within [0, bins); no scaling.
std::vector<double> binnedProducts(const Pdf& p, const Pdf& q, double lo, double hi, size_t bins);

// Samples of a normal density at `points` evenly spaced values over mean +- 6 sigma, scaled by
// `scale` (so the probabilities need not sum to 1).
Pdf gaussian(double mean, double sigma, size_t points, double scale);

// Random values in [lo, hi) with random probabilities, every third one zero.
Pdf randomPdf(unsigned seed, size_t points, double lo, double hi);

// Mean and variance of a distribution given on a grid.
void moments(const double* grid, const double* pdf, size_t bins, double* mean, double* variance);

}  // namespace zvx_test

namespace zvx_test {

// Values (or probabilities) of equally long PDFs side by side, one column each.
std::vector<double> valueColumns(const std::vector<Pdf>& pdfs);
std::vector<double> probabilityColumns(const std::vector<Pdf>& pdfs);

}  // namespace zvx_test
