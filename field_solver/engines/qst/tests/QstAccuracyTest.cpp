// Closed-form references: the two-wire line (C, external L and the loop resistance with skin
// and proximity effect) and the coaxial line, through both flows.
//
// Copper at 1 GHz: Rs = sqrt(pi f mu0 / sigma) = 8.2502e-3 ohm. Two wires of radius a at
// centre distance D: C = pi eps0 / acosh(D / 2a), L_ext = mu0 / pi acosh(D / 2a),
// R = 2 Rs / (2 pi a) (D / 2a) / sqrt((D / 2a)^2 - 1) (proximity, Smythe 7.12); a = 0.5 mm,
// D = 5 mm: 12.134 pF/m, 917.0 nH/m, 5.361 ohm/m. Coax: R = Rs / 2pi (1/a + 1/b).
#include "DenseMatrix.h"
#include "QstFixture.h"
#include "QstImpedance.h"
#include "QstSolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

constexpr double kEps0 = 8.854187817e-12;
constexpr double kMu0 = 4e-7 * M_PI;

double surfaceResistance(double f) {
    return std::sqrt(M_PI * f * kMu0 / kCopper);
}

// Two 64-gons in a thick air layer, signal left, return right.
void twoWire(QstRun& run) {
    run.addLayer(0.12, 1.0);
    run.circle(1, -2.5e-3, 0.06, 0.5e-3, 64);
    run.circle(0, 2.5e-3, 0.06, 0.5e-3, 64);
}

// Inner 64-gon of radius a (beyond 60 vertices: one piece per edge and ring); outer conductor
// b..c as one outline with a 20 um slit, which the longitudinal current does not notice.
void coax(QstRun& run, double a, double b, double c) {
    run.addLayer(0.02, 1.0);
    run.circle(1, 0, 0.01, a, 64);
    std::vector<std::pair<double, double>> ring;
    const double gap = 10e-6 / b;
    const int n = 47;
    for (int k = 0; k <= n; ++k) {
        const double t = gap + (2 * M_PI - 2 * gap) * k / n;
        ring.emplace_back(c * std::cos(t), 0.01 + c * std::sin(t));
    }
    for (int k = n; k >= 0; --k) {
        const double t = gap + (2 * M_PI - 2 * gap) * k / n;
        ring.emplace_back(b * std::cos(t), 0.01 + b * std::sin(t));
    }
    run.polygon(0, ring);
}

// Loop R (ohm/m) of the volume flow at f, without the capacitance step.
double volumeResistance(double f) {
    QstGeometry g;
    qstInitGeometry(g);
    QstBox box;
    ComplexMatrix* zp = nullptr;
    EXPECT_EQ(qstBuildGeometry(&zp, f, g, box, qstRunInputs()), 0);
    ComplexMatrix* zs = nullptr;
    EXPECT_EQ(qstInvertZp(zp, g, &zs), 0);
    const double r = cmatGet(zs, 0, 0).re;
    matFree(zp);
    matFree(zs);
    return r;
}

TEST(QstAccuracyTest, TwoWireLineThroughTheVolumeFlow) {
    QstRun run;
    twoWire(run);
    // A window 20 times the wires' extent and a finer mesh keep the SFEM steps within 0.5 %.
    ScopedEnv wide("ORLA_QST_X_SCALE", "20");
    ScopedEnv fine("SFEM_MESH_FACTOR", "0.25");
    RlgcHolder low, high;
    ASSERT_EQ(qstPartialImpedance(low.get(), high.get(), 1e9), 0);
    const double x = std::acosh(5.0);
    EXPECT_NEAR(low->C[0][0] * 100, M_PI * kEps0 / x * 1e12, 0.01 * 12.134);  // pF/m
    EXPECT_NEAR(high->L[0][0] * 100, kMu0 / M_PI * x * 1e9, 0.01 * 917.0);    // nH/m
    const double rs = surfaceResistance(1e9);
    const double loop = 2 * rs / (2 * M_PI * 0.5e-3) * 5 / std::sqrt(24.0);
    EXPECT_NEAR(loop, 5.361, 1e-3);
    EXPECT_NEAR(high->R[0][0] * 100, loop, 0.03 * loop);
    // At 1 Hz each wire is one filament: the DC resistance of the two 64-gons.
    const double area = 32 * 0.25e-6 * std::sin(2 * M_PI / 64);
    EXPECT_NEAR(low->R[0][0] * 100, 2 / (kCopper * area), 1e-12 * 2 / (kCopper * area));
}

TEST(QstAccuracyTest, TwoWireLineThroughTheSurfaceFlow) {
    QstRun run;
    twoWire(run);
    RlgcHolder r;
    ASSERT_EQ(qstFillMatrix(r.get(), 1e9), 0);
    const double loop = 2 * surfaceResistance(1e9) / (2 * M_PI * 0.5e-3) * 5 / std::sqrt(24.0);
    EXPECT_NEAR(r->R[0][0] * 100, loop, 0.03 * loop);
    // Total L: external plus the internal R / omega.
    EXPECT_NEAR(r->L[0][0] * 100,
                kMu0 / M_PI * std::acosh(5.0) * 1e9 + loop / (2 * M_PI * 1e9) * 1e9, 0.01 * 917.0);
}

TEST(QstAccuracyTest, CoaxialLineThroughBothFlows) {
    QstRun run;
    const double a = 0.5e-3, b = 1.75e-3;
    coax(run, a, b, 2.0e-3);
    const double expected = surfaceResistance(1e9) / (2 * M_PI) * (1 / a + 1 / b);  // 3.376 ohm/m
    EXPECT_NEAR(volumeResistance(1e9), expected, 0.03 * expected);
    RlgcHolder r;
    ASSERT_EQ(qstFillMatrix(r.get(), 1e9), 0);
    EXPECT_NEAR(r->R[0][0] * 100, expected, 0.03 * expected);
    EXPECT_NEAR(r->L[0][0] * 100, kMu0 / (2 * M_PI) * std::log(b / a) * 1e9, 0.01 * 250.6);
}

}  // namespace
