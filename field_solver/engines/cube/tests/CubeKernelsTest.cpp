#include "CubeKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Gauss-Legendre nodes and weights on [0, 1] by Newton iteration on P_n.
struct Rule {
    std::vector<double> x, w;
};

Rule gaussLegendre(int n) {
    Rule rule;
    for (int i = 1; i <= n; ++i) {
        double z = std::cos(M_PI * (i - 0.25) / (n + 0.5));
        double dp = 0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1);
            const double step = p1 / dp;
            z -= step;
            if (std::fabs(step) < 1e-16) break;
        }
        rule.x.push_back(0.5 * (1 - z));
        rule.w.push_back(1.0 / ((1 - z * z) * dp * dp));
    }
    return rule;
}

// The integrands from the geometry itself: r runs from the target point to the source point,
// t is the source's tangent; ln r^2 and 2 (r x t) / r^2.
struct Integrand {
    double logTerm, angleTerm;
};

Integrand integrand(double tx, double ty, double sx, double sy, double cx, double cy) {
    const double rx = sx - tx, ry = sy - ty;
    const double r2 = rx * rx + ry * ry;
    return {std::log(r2), 2 * (rx * cy - ry * cx) / r2};
}

struct PairCase {
    double la, lb;
    int delta;
    double px, py;
};

// Separated panels in every relative direction, including those the kernel reduces (2, -1,
// 3, -2) by walking the source from its far end.
const PairCase kPairCases[] = {
    {1.0, 0.7, 0, 0.3, 1.2},  {2.0, 1.0, 0, -1.5, -0.8}, {1.0, 1.0, 1, 1.6, 0.4},
    {0.5, 1.5, 1, -1.0, 0.5}, {1.0, 0.7, 2, 1.9, 1.1},   {1.0, 0.6, -1, 0.4, -0.9},
    {0.8, 1.3, 3, 2.2, 0.3},  {1.2, 0.9, -2, 0.5, 1.4},  {1.0, 0.5, 1, 2.0, -0.9},
    {3.0, 0.2, 0, 1.0, 0.6},
};

TEST(CubeKernels, PairIntegralsMatchGaussLegendre) {
    const Rule rule = gaussLegendre(60);
    for (const PairCase& k : kPairCases) {
        double c = 0, s = 0;
        quarterTurn(k.delta, &c, &s);
        double p = 0, q = 0;
        for (size_t a = 0; a < rule.x.size(); ++a)
            for (size_t b = 0; b < rule.x.size(); ++b) {
                const double t = rule.x[a] * k.la, u = rule.x[b] * k.lb;
                const Integrand f = integrand(t, 0, k.px + u * c, k.py + u * s, c, s);
                const double w = rule.w[a] * rule.w[b] * k.la * k.lb;
                p += w * f.logTerm;
                q += w * f.angleTerm;
            }
        double pc = 0, qc = 0;
        segmentPairIntegrals(k.la, k.lb, k.delta, k.px, k.py, &pc, &qc);
        EXPECT_NEAR(pc, p, 1e-10) << "delta " << k.delta << " at " << k.px << "," << k.py;
        EXPECT_NEAR(qc, q, 1e-10) << "delta " << k.delta << " at " << k.px << "," << k.py;
    }
}

TEST(CubeKernels, PointPotentialMatchesGaussLegendre) {
    const Rule rule = gaussLegendre(60);
    // The source starts at q relative to the point (q = source start - point).
    const struct {
        double length;
        int delta;
        double qx, qy;
    } cases[] = {{1.0, 0, 0.3, 1.0},  {1.0, 1, -0.5, 0.8}, {0.7, 2, 1.5, -0.6},
                 {1.3, -1, 0.9, 0.4}, {0.4, 3, -1.2, 1.1}, {2.0, 0, -3.0, 0.0}};
    for (const auto& k : cases) {
        double c = 0, s = 0;
        quarterTurn(k.delta, &c, &s);
        double p = 0, q = 0;
        for (size_t b = 0; b < rule.x.size(); ++b) {
            const double u = rule.x[b] * k.length;
            const Integrand f = integrand(0, 0, k.qx + u * c, k.qy + u * s, c, s);
            p += rule.w[b] * k.length * f.logTerm;
            q += rule.w[b] * k.length * f.angleTerm;
        }
        double pc = 0, qc = 0;
        segmentPotential(k.length, k.delta, k.qx, k.qy, &pc, &qc);
        EXPECT_NEAR(pc, p, 1e-10) << "delta " << k.delta;
        EXPECT_NEAR(qc, q, 1e-10) << "delta " << k.delta;
    }
}

TEST(CubeKernels, SelfPairHasClosedFormAndNoAngle) {
    // Same panel: the double integral of ln (t - s)^2 over [0, L]^2 is L^2 (2 ln L - 3).
    for (double length : {0.25, 1.0, 3.0}) {
        double p = 0, q = 0;
        segmentPairIntegrals(length, length, 0, 0, 0, &p, &q);
        EXPECT_NEAR(p, length * length * (2 * std::log(length) - 3), 1e-12);
        EXPECT_EQ(q, 0.0);
    }
}

TEST(CubeKernels, CollinearAndTouchingPanelsStayFinite) {
    // Collinear neighbours sharing an end, and a corner where two panels meet at a right angle:
    // the zero-argument log and zero-denominator atan terms drop out.
    double p = 0, q = 0;
    segmentPairIntegrals(1.0, 1.0, 0, 1.0, 0.0, &p, &q);
    // Integral of ln (s + 1 - t)^2 over the unit square: 4 ln 2 - 3.
    EXPECT_NEAR(p, 4 * std::log(2.0) - 3, 1e-12);
    EXPECT_EQ(q, 0.0);
    segmentPairIntegrals(1.0, 1.0, 1, 1.0, 0.0, &p, &q);
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_TRUE(std::isfinite(q));
    // Point on the source line: the angle term vanishes.
    segmentPotential(1.0, 0, -0.5, 0.0, &p, &q);
    EXPECT_EQ(q, 0.0);
    // Integral of ln u^2 for u in [-0.5, 0.5]: 2 (0.5 ln 0.25 - 1) ... = ln 0.25 - 2.
    EXPECT_NEAR(p, std::log(0.25) - 2, 1e-12);
}

// Far pairs take quadratures instead of the closed forms: on random lengths, directions and
// places beyond the far span both give the same integrals to 1e-7 of the pair's size (p
// carries la lb ln r^2 and q la lb / r, r the distance).
TEST(CubeKernels, FarPanelsGiveTheClosedFormsIntegrals) {
    std::mt19937 random(20261225);
    std::uniform_real_distribution<double> length(0.01, 2.0), unit(-1.0, 1.0);
    int far = 0;
    for (int n = 0; n < 4000; ++n) {
        const double la = length(random), lb = length(random);
        const int delta = static_cast<int>(random() % 8) - 4;
        const double reach = (kCubeFarSpan + 6.0) * (la + lb);
        const double px = reach * unit(random), py = reach * unit(random);
        if (!cubePanelsFar(la, lb, delta, px, py)) continue;
        ++far;
        double pointP[3], pointQ[3], p = 0, q = 0;
        farPanelIntegrals(la, lb, delta, px, py, pointP, pointQ, &p, &q);
        const double r = std::hypot(px, py), logScale = 1 + std::fabs(std::log(r * r));
        double pc = 0, qc = 0;
        segmentPairIntegrals(la, lb, delta, px, py, &pc, &qc);
        EXPECT_NEAR(p, pc, 1e-7 * la * lb * logScale) << la << " " << lb << " " << delta;
        EXPECT_NEAR(q, qc, 1e-7 * la * lb / r) << la << " " << lb << " " << delta;
        for (int k = 0; k < 3; ++k) {
            segmentPotential(lb, delta, px - (k + 1) * la / 4.0, py, &pc, &qc);
            EXPECT_NEAR(pointP[k], pc, 1e-7 * lb * logScale);
            EXPECT_NEAR(pointQ[k], qc, 1e-7 * lb / r);
        }
    }
    EXPECT_GT(far, 1000);
}

// Panels side by side or end to end are near whatever their lengths.
TEST(CubeKernels, NeighbouringPanelsAreNotFar) {
    EXPECT_FALSE(cubePanelsFar(1.0, 1.0, 0, 1.0, 0.0));
    EXPECT_FALSE(cubePanelsFar(1.0, 1.0, 2, 2.0, 0.1));
    EXPECT_FALSE(cubePanelsFar(0.1, 5.0, 1, 0.0, -20.0));
    EXPECT_TRUE(cubePanelsFar(0.1, 0.1, 1, 2.0, 0.0));
}

}  // namespace
