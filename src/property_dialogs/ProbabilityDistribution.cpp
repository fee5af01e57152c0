/*
 * Samples a density at 601 evenly spaced positions by averaging four shifted copies of one basic
 * shape. Density picks that shape from sigma and uniform: a Gaussian, a smoothed box or a plain
 * box. The early returns keep the plain box from being used with a uniform part of zero or less.
 */
#include "property_dialogs/ProbabilityDistribution.h"

#include <cmath>

namespace {

constexpr int kSteps = 600;
// Below this sigma (in the caller's unit) the Gaussian part is neglected.
constexpr double kSmallSigma = 0.1;

double Density(double s, double sigma, double uniform) {
    if (sigma >= kSmallSigma) {
        if (uniform < kSmallSigma)
            return std::exp(-s * s / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * M_PI));
        // Gaussian convolved with the uniform density on (-U, U).
        const double root2Sigma = std::sqrt(2.0) * sigma;
        return (std::erf((s + uniform) / root2Sigma) - std::erf((s - uniform) / root2Sigma)) /
               (4 * uniform);
    }
    return uniform > std::abs(s) ? 1.0 / (2 * uniform) : 0.0;
}

}  // namespace

DistributionSamples SampleProbabilityDistribution(double sigma, double uniform, double bimodal,
                                                  double dcd) {
    DistributionSamples result;
    const double w = 6 * sigma + uniform + bimodal + dcd;
    if (sigma == 0 || w == 0) return result;
    if (sigma < kSmallSigma && uniform <= 0) return result;
    result.linearAxis = sigma < kSmallSigma;
    const double step = 2 * w / kSteps;
    result.points.reserve(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
        const double x = -w + i * step;
        // Each entry is the distance of x from one of the four centres; with bimodal 2 and dcd 1
        // these lie at 1, 3, -3 and -1, in this order.
        const double shifted[4] = {x - bimodal + dcd, x - bimodal - dcd, x + bimodal + dcd,
                                   x + bimodal - dcd};
        double p = 0;
        for (double s : shifted) p += Density(s, sigma, uniform);
        result.points.append(QPointF(x, p / 4));
    }
    return result;
}
