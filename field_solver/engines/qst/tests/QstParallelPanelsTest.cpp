// Panel pairs on parallel lines (the top and bottom of a plane, a strip over a plane): the one-
// dimensional means against a plain double loop, against the general rules of a pair tilted out
// of parallel, and in the limit of coinciding lines.
#include "QstKelvin.h"
#include "QstSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace {

using Complex = std::complex<double>;
constexpr double kDelta = 1e-6;                     // skin depth, m
const double kUnit = kDelta / std::sqrt(2.0);      // m per scaled unit of the diffusion kernel

// A panel from (x0, y0) to (x1, y1), in scaled units.
QstPanel panel(double x0, double y0, double x1, double y1) {
    QstPanel p{};
    p.x0 = x0 * kUnit, p.y0 = y0 * kUnit, p.x1 = x1 * kUnit, p.y1 = y1 * kUnit;
    p.length = std::hypot(p.x1 - p.x0, p.y1 - p.y0);
    p.mx = (p.x0 + p.x1) / 2, p.my = (p.y0 + p.y1) / 2;
    p.ux = (p.x1 - p.x0) / p.length, p.uy = (p.y1 - p.y0) / p.length;
    p.nx = p.uy, p.ny = -p.ux;
    return p;
}

// Mean of sample(R, r) over both panels (R from the observation to the source point, m) by
// 20-point rules on equal pieces of at most `piece` m: a plain loop, fine enough that the
// nearly singular kernels need no grading.
template <typename Sample>
auto plainMean(const QstPanel& o, const QstPanel& f, double piece, Sample sample) {
    const QstGaussRule rule = qstGauss20();
    const int no = static_cast<int>(std::ceil(o.length / piece));
    const int nf = static_cast<int>(std::ceil(f.length / piece));
    decltype(sample(0.0, 0.0, 1.0)) sum{};
    for (int a = 0; a < no; ++a)
        for (int i = 0; i < rule.n; ++i) {
            const double s = o.length / no * (a + (rule.nodes[i] + 1) / 2);
            const double ws = rule.weights[i] / 2 / no;
            for (int b = 0; b < nf; ++b)
                for (int k = 0; k < rule.n; ++k) {
                    const double t = f.length / nf * (b + (rule.nodes[k] + 1) / 2);
                    const double wt = rule.weights[k] / 2 / nf;
                    const double rx = f.x0 + t * f.ux - o.x0 - s * o.ux;
                    const double ry = f.y0 + t * f.uy - o.y0 - s * o.uy;
                    sum += ws * wt * sample(rx, ry, std::hypot(rx, ry));
                }
        }
    return sum;
}

struct PairCase {
    const char* name;
    QstPanel o, f;
};

// Scaled units: the lines lie 0.5 to 3 apart, the panels 4 to 60 long.
const PairCase kCases[] = {
    {"plane top over its bottom", panel(6, 0.5, 0, 0.5), panel(0, 0, 6, 0)},
    {"shorter panel, same direction", panel(0, 0, 4, 0), panel(2.5, 0.8, 7.5, 0.8)},
    {"vertical sides, reaching past the kernel", panel(0, 30, 0, 0), panel(3, 10, 3, 70)},
};

TEST(QstParallelPanelsTest, MeansAreThoseOfAPlainDoubleLoop) {
    for (const PairCase& c : kCases) {
        ASSERT_TRUE(qstParallelOffset(c.o, c.f)) << c.name;
        const double scale = std::sqrt(2.0) / kDelta;
        // Pieces of a fifth of the lines' distance.
        const double apart = std::fabs((c.f.x0 - c.o.x0) * c.f.nx + (c.f.y0 - c.o.y0) * c.f.ny);
        const double piece = apart / 5;
        const Complex g = plainMean(c.o, c.f, piece, [&](double, double, double r) {
            return qstKernel(r * scale);
        });
        const Complex d = plainMean(c.o, c.f, piece, [&](double rx, double ry, double r) {
            return (rx * c.f.nx + ry * c.f.ny) / r * qstKernelPrime(r * scale);
        });
        // The flow's normalisation: G is the double integral in scaled units over 2 pi L'o L'f,
        // D over -2 pi L'o Lf (Lf unscaled), so the means over 2 pi and over -2 pi / scale.
        const Complex wantG = g / (2 * M_PI), wantD = d * scale / (-2 * M_PI);
        Complex single, dbl;
        qstParallelHelmholtz(c.o, c.f, kDelta, &single, &dbl);
        EXPECT_NEAR(std::abs(single - wantG), 0, 1e-8 * std::abs(wantG)) << c.name;
        EXPECT_NEAR(std::abs(dbl - wantD), 0, 1e-8 * std::abs(wantD)) << c.name;

        const double logMean = plainMean(c.o, c.f, piece, [](double, double, double r) {
            return std::log(r);
        });
        const double layerMean = plainMean(c.o, c.f, piece, [&](double rx, double ry, double r) {
            return (rx * c.f.nx + ry * c.f.ny) / (2 * M_PI * r * r);
        });
        EXPECT_NEAR(qstParallelLaplaceSingle(c.o, c.f), logMean, 1e-10 * std::fabs(logMean))
            << c.name;
        EXPECT_NEAR(qstParallelLaplaceDouble(c.o, c.f), layerMean, 1e-9 * std::fabs(layerMean))
            << c.name;
    }
}

// Tilted by 1e-9 the pair takes the general rules (observation pieces refined until two passes
// agree to 1e-4): both give one value within that tolerance.
TEST(QstParallelPanelsTest, GeneralRulesOfATiltedPairGiveTheSameValues) {
    for (const PairCase& c : kCases) {
        QstPanel tilted = c.f;
        tilted.ux = c.f.ux - 1e-9 * c.f.uy;
        tilted.uy = c.f.uy + 1e-9 * c.f.ux;
        tilted.x1 = tilted.x0 + tilted.length * tilted.ux;
        tilted.y1 = tilted.y0 + tilted.length * tilted.uy;
        tilted.nx = tilted.uy, tilted.ny = -tilted.ux;
        ASSERT_FALSE(qstParallelOffset(c.o, tilted)) << c.name;
        Complex single, dbl, generalSingle, generalDbl;
        qstHelmholtzPair(c.o, c.f, kDelta, &single, &dbl);
        qstHelmholtzPair(c.o, tilted, kDelta, &generalSingle, &generalDbl);
        EXPECT_NEAR(std::abs(single - generalSingle), 0, 1e-4 * std::abs(single)) << c.name;
        EXPECT_NEAR(std::abs(dbl - generalDbl), 0, 1e-4 * std::abs(dbl)) << c.name;
        EXPECT_NEAR(qstLaplaceSingleLayer(0, c.o, c.f), qstLaplaceSingleLayer(0, c.o, tilted),
                    1e-6 * std::fabs(qstLaplaceSingleLayer(0, c.o, c.f)))
            << c.name;
        EXPECT_NEAR(qstLaplaceDoubleLayer(0, c.o, c.f), qstLaplaceDoubleLayer(0, c.o, tilted),
                    1e-4 * std::fabs(qstLaplaceDoubleLayer(0, c.o, c.f)))
            << c.name;
    }
}

// Top and bottom of a plane 1e-9 scaled units thick (a thousandth of a nanometre at a skin
// depth of a micrometre), each panel 1e-3 long: the single layer is the self value of one
// panel, (3/2 - ln(L'/2) - gamma + j pi/4) / (2 pi) for K ~ -ln(t/2) - gamma + j pi/4, and the
// double layers are the jump of a layer, sign(c) / (2 L). The lines' distance enters at 1e-6
// of the values, the kernel's next term at L'^2.
TEST(QstParallelPanelsTest, CoincidingLinesGiveTheSelfValueAndTheJump) {
    const double length = 1e-3, apart = 1e-9;
    const QstPanel top = panel(length, apart, 0, apart), bottom = panel(0, 0, length, 0);
    ASSERT_TRUE(qstParallelOffset(top, bottom));
    Complex single, dbl;
    qstParallelHelmholtz(top, bottom, kDelta, &single, &dbl);
    const double self = (1.5 - std::log(length / 2) - 0.5772156649015329) / (2 * M_PI);
    EXPECT_NEAR(single.real(), self, 1e-5 * self);
    EXPECT_NEAR(single.imag(), 0.125, 1e-5);
    // c = (bottom - top) . n_bottom = (-apart)(-1) > 0.
    const double jump = 0.5 / bottom.length;
    EXPECT_NEAR(dbl.real(), jump, 1e-5 * jump);
    EXPECT_NEAR(dbl.imag(), 0, 1e-5 * jump);
    EXPECT_NEAR(qstParallelLaplaceDouble(top, bottom), jump, 1e-5 * jump);
    const double logMean = std::log(top.length) - 1.5;
    EXPECT_NEAR(qstParallelLaplaceSingle(top, bottom), logMean, 1e-5 * std::fabs(logMean));
}

// Lines beyond the kernel's reach couple nothing; pieces of one line are not parallel pairs.
TEST(QstParallelPanelsTest, OnlyOffsetLinesWithinReachCouple) {
    Complex single = 1, dbl = 1;
    qstParallelHelmholtz(panel(6, 50, 0, 50), panel(0, 0, 6, 0), kDelta, &single, &dbl);
    EXPECT_EQ(single, Complex(0));
    EXPECT_EQ(dbl, Complex(0));
    EXPECT_FALSE(qstParallelOffset(panel(0, 0, 4, 0), panel(4, 0, 9, 0)));
    EXPECT_FALSE(qstParallelOffset(panel(0, 0, 4, 0), panel(4, 0, 4, 3)));
}

}  // namespace
