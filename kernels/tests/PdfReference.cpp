/*
 * Builds test distributions and works out, by plain double loops over their points, figures to
 * hold a convolution against. gaussian and randomPdf make the points, valueColumns and
 * probabilityColumns lay several PDFs end to end as matrix columns, and the binned loops and
 * moments give the expected numbers. No state is shared, and a seed alone fixes the random data.
 */
#include "PdfReference.h"

#include <cmath>
#include <random>

namespace zvx_test {

std::vector<double> binnedPairSums(const Pdf& p, const Pdf& q, double lo, double width,
                                   size_t bins) {
    std::vector<long double> sums(bins, 0.0L);
    long double total = 0.0L;
    // Second PDF outer, the reverse of the kernel's order.
    for (size_t l = 0; l < q.values.size(); ++l) {
        if (q.probabilities[l] <= 0.0) continue;
        for (size_t j = 0; j < p.values.size(); ++j) {
            if (p.probabilities[j] <= 0.0) continue;
            double position = (p.values[j] + q.values[l] - lo) / width;
            // Nearest bin: with lo 0 and width 0.5 a sum of 1.2 gives 2.4, so bin 2. The index is
            // used as it is, so lo and width must place every positive pair within the bins.
            long k = std::lround(position);
            long double w = static_cast<long double>(p.probabilities[j]) * q.probabilities[l];
            sums[static_cast<size_t>(k)] += w;
            total += w;
        }
    }
    std::vector<double> out(bins);
    for (size_t k = 0; k < bins; ++k) out[k] = static_cast<double>(sums[k] / total);
    return out;
}

std::vector<double> binnedProducts(const Pdf& p, const Pdf& q, double lo, double hi, size_t bins) {
    std::vector<double> out(bins, 0.0);
    double step = (hi - lo) / static_cast<double>(bins - 1);
    for (size_t l = 0; l < q.values.size(); ++l) {
        for (size_t j = 0; j < p.values.size(); ++j) {
            double position = std::floor((p.values[j] + q.values[l] - lo) / step + 0.5);
            // Tested while still a double, as casting a negative one to size_t is undefined. With
            // lo 0, hi 2 and 5 bins the step is 0.5: a sum of 2.2 goes to bin 4, while 2.25 gives
            // 5 and is dropped.
            if (position < 0 || position >= static_cast<double>(bins)) continue;
            out[static_cast<size_t>(position)] += p.probabilities[j] * q.probabilities[l];
        }
    }
    return out;
}

Pdf gaussian(double mean, double sigma, size_t points, double scale) {
    Pdf pdf;
    for (size_t i = 0; i < points; ++i) {
        double x = mean - 6 * sigma + 12 * sigma * static_cast<double>(i) / (points - 1);
        double z = (x - mean) / sigma;
        pdf.values.push_back(x);
        pdf.probabilities.push_back(scale * std::exp(-0.5 * z * z));
    }
    return pdf;
}

Pdf randomPdf(unsigned seed, size_t points, double lo, double hi) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(lo, hi);
    std::uniform_real_distribution<double> weight(0.05, 1.0);
    Pdf pdf;
    for (size_t i = 0; i < points; ++i) {
        pdf.values.push_back(value(random));
        // Rows 1, 4, 7 and so on get zero without drawing a weight, so changing the pattern shifts
        // the later numbers of the same seed.
        pdf.probabilities.push_back(i % 3 == 1 ? 0.0 : weight(random));
    }
    return pdf;
}

void moments(const double* grid, const double* pdf, size_t bins, double* mean, double* variance) {
    double m = 0.0;
    for (size_t k = 0; k < bins; ++k) m += grid[k] * pdf[k];
    double v = 0.0;
    // Nothing is divided by the sum of pdf, so it must be 1.
    for (size_t k = 0; k < bins; ++k) v += (grid[k] - m) * (grid[k] - m) * pdf[k];
    *mean = m;
    *variance = v;
}

}  // namespace zvx_test

namespace zvx_test {

std::vector<double> valueColumns(const std::vector<Pdf>& pdfs) {
    std::vector<double> out;
    for (const Pdf& p : pdfs) out.insert(out.end(), p.values.begin(), p.values.end());
    return out;
}

std::vector<double> probabilityColumns(const std::vector<Pdf>& pdfs) {
    std::vector<double> out;
    for (const Pdf& p : pdfs) {
        out.insert(out.end(), p.probabilities.begin(), p.probabilities.end());
    }
    return out;
}

}  // namespace zvx_test
