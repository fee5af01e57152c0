#pragma once

#include <QPointF>
#include <QVector>

// Samples of the distribution of a Gaussian part (sigma) convolved with a uniform part (+-U),
// centred at the four positions +-B +-D (bi-modal half-separation B, duty-cycle distortion D).
struct DistributionSamples {
    QVector<QPointF> points;  // x from -W to W in 600 steps, W = 6 sigma + U + B + D
    bool linearAxis = false;  // a uniform density alone is drawn on a linear axis
};

// Empty points when sigma is 0, when W is 0, and when sigma is below 0.1 without a uniform
// part (the density is then undefined).
DistributionSamples SampleProbabilityDistribution(double sigma, double uniform, double bimodal,
                                                  double dcd);
