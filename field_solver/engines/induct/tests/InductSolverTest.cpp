#include "InductKernel.h"
#include "InductSolver.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kCopper = 5.8e7;     // S/m
constexpr double kMu0 = 4e-7 * M_PI;  // H/m
constexpr double kMetre = 1e6;        // line length in um

InductBox square(double x, double a) {
    return {x, 0, x + a, a, kCopper};
}

InductProblem isolated(const InductBox& box, double frequencyMHz) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = frequencyMHz;
    p.signalSlots = {{box}};
    return p;
}

TEST(InductSolveTest, DcResistanceOfCopperBar) {
    // 1 m / (5.8e7 S/m x 100 um x 35 um) = 4.926108374 ohm.
    InductProblem p = isolated({0, 0, 100, 35, kCopper}, 0);
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.R.size(), 1u);
    const double expected = 1.0 / (kCopper * 100e-6 * 35e-6);
    EXPECT_NEAR(p.R[0][0] / expected, 1.0, 1e-9);
    EXPECT_TRUE(std::isfinite(p.L[0][0]));
    EXPECT_GT(p.L[0][0], 0);
}

// Loop of two square bars, side a, centres D apart, at DC: per metre (mu0/pi) ln(D / g) with g
// = 0.44705 a the geometric mean distance of a square from itself (Grover, Table 4), the two
// squares' mutual distance taken as D.
TEST(InductSolveTest, TwoBarLoopInductanceAtDc) {
    const double a = 10;
    for (double ratio : {5.0, 10.0, 40.0}) {
        InductProblem p;
        p.lineLength = kMetre;
        p.frequency = 0;
        p.loopMode = true;
        p.signalSlots = {{square(0, a)}};
        p.returnSlots = {{square(ratio * a, a)}};
        ASSERT_TRUE(inductAdaptiveSolve(p).ok);
        ASSERT_EQ(p.L.size(), 1u);
        const double expected = kMu0 / M_PI * std::log(ratio / 0.44705) * 1e9;  // nH per metre
        EXPECT_NEAR(p.L[0][0] / expected, 1.0, 0.005) << "D = " << ratio << " a";
        // Both bars in series at DC.
        EXPECT_NEAR(p.R[0][0] * kCopper * a * a * 1e-12, 2.0, 1e-6);
    }
}

// Isolated square copper bar, side a, once the skin depth is small. Reference: the surface
// resistance R_s = 1 / (sigma delta) over the perimeter, times the corner factor
// P * integral(K^2) / (integral K)^2 of the high-frequency surface current K. That current has
// the distribution of the charge on a square conductor (both solve Laplace's equation outside
// with a constant boundary value); a boundary-element solution of the charged square (10 to 60
// cosine-graded panels per side, extrapolated in N^(-2/3)) gives 1.27. Checked with the
// default refinement settings and with the refinement run to completion (threshold 0, a
// quarter of the leaves cut per pass).
TEST(InductSolveTest, SquareBarResistanceFollowsSurfaceResistance) {
    const double a = 100, cornerFactor = 1.27;
    for (bool converged : {false, true}) {
        double previous = 0;
        for (double ratio : {20.0, 40.0}) {
            const double delta = a / ratio;                                  // um
            const double f = 1e6 / (kCopper * M_PI * delta * delta * kMu0);  // MHz
            InductProblem p = isolated({0, 0, a, a, kCopper}, f);
            if (converged) {
                p.settings.maxRegrid = 10;
                p.settings.regridThresh = 0;
                p.settings.regridFac = 0.25;
            }
            InductKernelCache cache;
            ASSERT_TRUE(inductAdaptiveSolve(p, &cache).ok);
            const double rs = 1 / (kCopper * delta * 1e-6);
            const double expected = cornerFactor * rs / (4 * a * 1e-6);
            EXPECT_NEAR(p.R[0][0] / expected, 1.0, 0.05)
                << "side / delta = " << ratio << (converged ? " converged" : " defaults");
            // Four times the frequency: twice the resistance (R ~ sqrt f).
            if (previous > 0) {
                EXPECT_NEAR(p.R[0][0] / previous, 2.0, 0.1);
            }
            previous = p.R[0][0];
        }
    }
}

TEST(InductSolveTest, LoopModeWithoutReturnPathIsAnError) {
    InductProblem p = isolated(square(0, 10), 100);
    p.loopMode = true;
    const InductStatus st = inductAdaptiveSolve(p);
    EXPECT_FALSE(st.ok);
    EXPECT_EQ(st.message, "Loop mode needs a return conductor or a plane");
}

TEST(InductSolveTest, PartialModeGivesSymmetricMatrixWithReturnRow) {
    // Two equal signal bars placed symmetrically about a return bar: equal self terms, a
    // symmetric matrix, and the return conductor in the last row and column.
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 100;
    p.signalSlots = {{square(-50, 10)}, {square(40, 10)}};
    p.returnSlots = {{square(-5, 10)}};
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.R.size(), 3u);
    EXPECT_NEAR(p.L[0][0] / p.L[1][1], 1.0, 1e-6);
    EXPECT_NEAR(p.R[0][0] / p.R[1][1], 1.0, 1e-6);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.L[j][k], p.L[k][j], 1e-9 * p.L[0][0]);
    EXPECT_NEAR(p.L[0][2] / p.L[1][2], 1.0, 1e-6);
}

// A single conductor over a back plane in loop mode: the plane is the only return path and
// spans the conductor's extension on both sides.
TEST(InductSolveTest, PlaneIsTheReturnPath) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 1000;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 5, 0};
    p.signalSlots = {{{-50, 20, 50, 35, kCopper}}};
    InductSolver s;
    ASSERT_TRUE(inductBuildSolver(p, s).ok);
    ASSERT_EQ(s.slots.size(), 2u);
    inductBuildPlanes(s);
    ASSERT_EQ(s.slots[1].bars.size(), 1u);
    const InductBar& plane = s.slots[1].bars[0];
    const double extension = inductPlaneExtension(s, s.slots[0].bars[0]);
    EXPECT_GT(extension, 0);
    EXPECT_NEAR(plane.cx, 0, 1e-9);
    EXPECT_NEAR(plane.width, 100 + 2 * extension, 1e-9);
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.L.size(), 1u);
    // A 100 um strip, 15 um thick, 20 um above the plane: the air microstrip of
    // Hammerstad and Jensen (1980), w_eff = w + (t/pi)(1 + ln(2h/t)) = 109.5 um,
    // Z0 = 120 pi / (w/h + 1.393 + 0.667 ln(w/h + 1.444)) = 46.2 ohm, L = Z0 / c0 = 154 nH/m,
    // plus the internal inductance of strip and plane at 1 GHz: within 15 %.
    EXPECT_NEAR(p.L[0][0] / 154.0, 1.0, 0.15);
    EXPECT_GT(p.R[0][0], 0);
}

// Three strips over a plane at 10 GHz: every excitation sees one plane, which reaches past the
// outer strips by the return current's tails (20 gaps), not only by the extension's rule (about
// 7 gaps here, 724 um); on a line of 1 mm the tails' reach stops at a tenth of its length and
// the rule's holds.
TEST(InductPlanesTest, OnePlaneForEveryExcitationReachingTheTails) {
    for (const double length : {1e4, 1e3}) {
        InductProblem p;
        p.lineLength = length;
        p.frequency = 1e4;
        p.loopMode = true;
        p.backPlane = {true, kCopper, 35, 0};
        // Facing edges 106 um over the plane's face (the plane is 35 um thick).
        for (double x : {0.0, 406.0, 812.0})
            p.signalSlots.push_back({{x, 106, x + 285, 141, kCopper}});
        InductSolver s;
        ASSERT_TRUE(inductBuildSolver(p, s).ok);
        const double reach = std::min(20 * 106.0, 0.1 * length);
        std::vector<std::pair<double, double>> spans;
        for (int i = 0; i < s.excited; ++i) {
            inductFirstSubdivision(s);
            const InductBar& plane = s.slots.back().bars.back();
            spans.push_back({plane.cx - plane.width / 2, plane.cx + plane.width / 2});
            inductResetBars(s.slots);
        }
        const double left = inductPlaneExtension(s, s.slots[0].bars[0]);
        const double right = inductPlaneExtension(s, s.slots[2].bars[0]);
        EXPECT_GE(left, reach);
        // The ladder widens the reach by less than a step of its own.
        EXPECT_LT(left, std::max(reach, 800.0) * std::sqrt(2.0));
        for (const auto& span : spans) {
            EXPECT_EQ(span, spans.front());
            EXPECT_NEAR(span.first, -left, 1e-9);
            EXPECT_NEAR(span.second, 1097 + right, 1e-9);
        }
    }
}

// A thick square copper bar (side a) over a copper back plane at 10 GHz, 1 m long: the loop
// inductance approaches the external inductance of perfect conductors plus the internal
// inductance of the skin layers. L_ext = (mu0 / 2 pi) acosh(h / r) for a round wire with its
// centre h above the plane; a square acts as a circle of radius r = 0.59017 a (its logarithmic
// capacity, Gamma(1/4)^2 / (4 pi^1.5) a) up to terms of order (a / 2h)^4. The internal part
// equals R / omega once the skin depth (0.66 um) is far below every size. The plane spans
// about 5.4 h on either side, which leaves L some 0.3 to 0.6 % above this; on a line of only a
// few plane distances the filaments' finite-length terms pull L below it.
TEST(InductSolveTest, ThickBarOverPlaneReachesExternalInductance) {
    const double a = 100, f = 1e4;  // um, MHz
    for (double h : {500.0, 2000.0}) {
        InductProblem p;
        p.lineLength = kMetre;
        p.frequency = f;
        p.loopMode = true;
        p.backPlane = {true, kCopper, 35, 0};
        p.signalSlots = {{{-a / 2, h - a / 2, a / 2, h + a / 2, kCopper}}};
        InductKernelCache cache;
        ASSERT_TRUE(inductAdaptiveSolve(p, &cache).ok);
        const double external = kMu0 / (2 * M_PI) * std::acosh(h / (0.59017 * a)) * 1e9;
        const double internal = p.R[0][0] / (2 * M_PI * f * 1e6) * 1e9;
        EXPECT_LT(internal / external, 0.01);
        EXPECT_NEAR(p.L[0][0] / (external + internal), 1.0, 0.01) << "h = " << h << " um";
    }
}

TEST(InductSolveTest, SingleSolvePerExcitationWithOneRegrid) {
    InductProblem p = isolated({0, 0, 100, 35, kCopper}, 5000);
    p.settings.maxRegrid = 1;
    InductSolver s;
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    p.settings.maxRegrid = 0;  // taken as one pass, never as none
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    EXPECT_TRUE(std::isfinite(p.R[0][0]));
}

// Mirror-image conductors refined over several passes: the refinement must treat mirrored
// filaments alike, and the kernel cache must give the same result as the plain kernel.
TEST(InductSolveTest, RefinementKeepsMirrorSymmetryAndCacheChangesNothing) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 2000;  // skin depth 1.5 um on 100 x 35 um bars
    p.signalSlots = {{{0, 0, 100, 35, kCopper}}, {{300, 0, 400, 35, kCopper}}};
    p.returnSlots = {{{150, 0, 250, 35, kCopper}}};
    InductProblem cached = p;
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    EXPECT_NEAR(p.R[0][0] / p.R[1][1], 1.0, 1e-6);
    EXPECT_NEAR(p.L[0][0] / p.L[1][1], 1.0, 1e-6);
    // The caller's memo serves the calling thread, which a loaded machine may leave without an
    // excitation when several threads share them: one thread here, so it sees every pair.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    InductKernelCache cache;
    ASSERT_TRUE(inductAdaptiveSolve(cached, &cache).ok);
    omp_set_num_threads(threads);
    EXPECT_GT(cache.hits(), 0u);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cached.R[j][k], p.R[j][k], 1e-9 * p.R[0][0]);
            EXPECT_NEAR(cached.L[j][k], p.L[j][k], 1e-9 * p.L[0][0]);
        }
}

// Excitations run side by side, each refining its own bars: a bus over a plane, refined over
// several passes, must give the very matrix of a serial run, with and without kernel memos.
TEST(InductSolveTest, ExcitationsSideBySideGiveTheSerialMatrix) {
    InductProblem p;
    p.lineLength = 10000;
    p.frequency = 1000;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 35, 0};
    for (int k = 0; k < 6; ++k)
        p.signalSlots.push_back({{200.0 * k, 100, 200.0 * k + 100, 118, kCopper}});
    const int before = omp_get_max_threads();
    auto solve = [&](int threads, bool memo) {
        omp_set_num_threads(threads);
        InductProblem q = p;
        InductKernelCache cache;
        EXPECT_TRUE(inductAdaptiveSolve(q, memo ? &cache : nullptr).ok);
        return q;
    };
    for (bool memo : {false, true}) {
        const InductProblem serial = solve(1, memo);
        const InductProblem side = solve(4, memo);
        ASSERT_EQ(serial.L.size(), 6u);
        for (int j = 0; j < 6; ++j)
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(side.L[j][k], serial.L[j][k]) << j << "," << k << " memo " << memo;
                EXPECT_EQ(side.R[j][k], serial.R[j][k]) << j << "," << k << " memo " << memo;
            }
    }
    omp_set_num_threads(before);
}

// A solve copies the kernel values of the filaments its passes keep from the pass before, and of
// the last pass of the solve before it on the same thread (a sweep's nearby frequencies share a
// first grid): the very R and L of a solve on a fresh memo, with fewer kernel values asked for.
TEST(InductSolveTest, KeptKernelValuesGiveTheFreshSolve) {
    InductProblem p;
    p.lineLength = 10000;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 35, 0};
    p.signalSlots = {{{0, 100, 150, 135, kCopper}}, {{300, 100, 450, 135, kCopper}}};
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    auto solve = [&](double frequency, InductKernelCache& cache) {
        InductProblem q = p;
        q.frequency = frequency;
        EXPECT_TRUE(inductAdaptiveSolve(q, &cache).ok);
        return q;
    };
    InductKernelCache sweep, fresh;
    // 1000 and 1050 MHz share a step of the skin depths' ladder, so a first grid.
    solve(1000, sweep);
    const size_t asked = sweep.hits() + sweep.misses();
    const InductProblem next = solve(1050, sweep);
    const InductProblem alone = solve(1050, fresh);
    omp_set_num_threads(before);
    EXPECT_LT(sweep.hits() + sweep.misses() - asked, fresh.hits() + fresh.misses());
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(next.R[j][k], alone.R[j][k]) << j << "," << k;
            EXPECT_EQ(next.L[j][k], alone.L[j][k]) << j << "," << k;
        }
}

TEST(InductParallelExcitationsTest, ThreadsBoundedByExcitationsAndMemory) {
    const struct {
        int threads, excitations;
        double each, available;
        int expected;
    } cases[] = {
        {8, 128, 1e8, 1e10, 8},   // threads bound
        {8, 3, 1e8, 1e10, 3},     // excitations bound
        {8, 128, 1e9, 3.5e9, 3},  // memory bound
        {8, 128, 1e9, 5e8, 1},    // short of memory: one at a time, the passes then check
        {1, 128, 1e6, 1e10, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inductParallelExcitations(c.threads, c.excitations, c.each, c.available),
                  c.expected)
            << c.threads << " " << c.excitations << " " << c.each << " " << c.available;
}

TEST(InductRelativeChangeTest, ZeroCurrentsAreNoDivision) {
    struct Case {
        double before, now, change;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 2, 1}, Case{1, 2, 0.5}, Case{-1, 2, 1.5}})
        EXPECT_DOUBLE_EQ(inductRelativeChange(c.before, c.now), c.change)
            << c.before << " " << c.now;
}

// Top plane, substrate and back plane together: each one bar from p0 to p3 with three children
// of its full thickness; the top plane's children get a thin two-part layer at the bottom
// (mode 14), the substrate's at the top (mode 11), and the back plane under a substrate stays
// whole.
TEST(InductPlanesTest, EachPlaneSplitsTowardsTheConductors) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 1000;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 5, 0};
    p.substrate = {true, 10000.0, 100, 0};
    p.topPlane = {true, kCopper, 10, 200};
    p.signalSlots = {{{0, 20, 50, 30, kCopper}}, {{100, 20, 150, 30, kCopper}}};
    InductSolver s;
    ASSERT_TRUE(inductBuildSolver(p, s).ok);
    ASSERT_EQ(s.slots.size(), 3u);  // two signals and the slot of the planes
    // Conductors rise by the back plane and the substrate: centre 25 + 105.
    EXPECT_DOUBLE_EQ(s.slots[0].bars[0].cy, 130);
    inductBuildPlanes(s);
    const std::vector<InductBar>& planes = s.slots[2].bars;
    ASSERT_EQ(planes.size(), 3u);
    const InductBar &top = planes[0], &substrate = planes[1], &back = planes[2];
    EXPECT_DOUBLE_EQ(top.cy, 205);
    EXPECT_DOUBLE_EQ(substrate.cy, 55);
    EXPECT_DOUBLE_EQ(back.cy, 2.5);
    for (const InductBar* plane : {&top, &substrate, &back}) {
        ASSERT_EQ(plane->children.size(), 3u);
        double width = 0;
        for (const InductBar& c : plane->children) width += c.width;
        EXPECT_NEAR(width, plane->width, 1e-9);
        // The conductors' extension reaches past the left one.
        EXPECT_LT(plane->cx - plane->width / 2, 0);
    }
    // Top plane: copper, skin depth 2.09 um of 10: s = 0.209, fy = q(0.791) = 13/16.
    ASSERT_EQ(top.children[1].children.size(), 3u);
    EXPECT_DOUBLE_EQ(top.children[1].children[0].height, 10 * 13.0 / 16.0);
    // Substrate: skin depth 159 um of 100, limited to 0.5: fy = 0.5.
    ASSERT_EQ(substrate.children[1].children.size(), 3u);
    EXPECT_DOUBLE_EQ(substrate.children[1].children[2].height, 50);
    for (const InductBar& c : back.children) EXPECT_TRUE(c.isLeaf());
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.L.size(), 2u);
    EXPECT_GT(p.L[0][0], p.L[0][1]);
    EXPECT_NEAR(p.L[0][1], p.L[1][0], 1e-6 * p.L[0][0]);
}

// A strip 1010 x 10 um centred between copper planes 1010 um apart, 35 um thick, at 10 GHz
// (skin depth 0.66 um): the incremental-inductance rule R = (Rs / mu0) dL/dn (Wheeler 1942)
// on Cohn's stripline capacitance with the strip and the planes' faces receded by 0.25 um
// gives 0.2866 ohm/cm (Rs = 0.02609 ohm). The skin split's four columns across the strip and
// the planes' one facing layer 3 skin depths thick put it at 0.361 ohm/cm; within 5 %.
TEST(InductSolveTest, ThinStriplineResistanceFollowsTheIncrementalInductanceRule) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 1e4;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 35, 0};
    p.topPlane = {true, kCopper, 35, 1010 + 35};
    p.signalSlots = {{{0, 500, 1010, 510, kCopper}}};
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    const double ohmPerCm = p.R[0][0] / 100;
    EXPECT_NEAR(ohmPerCm / 0.2866, 1.0, 0.05) << ohmPerCm;
}

// Two signal bars sharing one return in loop mode, at DC where each bar carries a uniform
// current: the loop matrices follow from the bars' partial inductances and resistances,
// L_jk = M_jk - M_jr - M_kr + M_rr and R_jk = R_r + R_j [j = k].
TEST(InductSolveTest, LoopAndPartialMatricesFromPartialInductances) {
    const double a = 4;
    const std::vector<InductBox> bars = {
        square(0, a), {30, 10, 30 + a, 10 + a, kCopper}, square(15, a)};
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 0;
    p.loopMode = true;
    p.signalSlots = {{bars[0]}, {bars[1]}};
    p.returnSlots = {{bars[2]}};
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.L.size(), 2u);
    auto m = [&](int j, int k) {
        const InductBox &u = bars[j], &v = bars[k];
        const double gx = std::fabs((u.x1 + u.x2) - (v.x1 + v.x2)) / 2 - a;
        const double gy = std::fabs((u.y1 + u.y2) - (v.y1 + v.y2)) / 2 - a;
        return inductMutual(gx, gy, a, a, a, a, kMetre) * 1e9;  // nH
    };
    const double rBar = 1 / (kCopper * a * a * 1e-12);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
            const double expected = m(j, k) - m(j, 2) - m(k, 2) + m(2, 2);
            EXPECT_NEAR(p.L[j][k] / expected, 1.0, 1e-6) << j << "," << k;
            EXPECT_NEAR(p.R[j][k] / (rBar * (j == k ? 2 : 1)), 1.0, 1e-9) << j << "," << k;
        }
    // Partial mode: every bar on its own, the partial inductances themselves.
    p.loopMode = false;
    ASSERT_TRUE(inductAdaptiveSolve(p).ok);
    ASSERT_EQ(p.L.size(), 3u);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p.L[j][k] / m(j, k), 1.0, 1e-6) << j << "," << k;
            EXPECT_NEAR(p.R[j][k], j == k ? rBar : 0, 1e-9 * rBar) << j << "," << k;
        }
}

// A 1 mm copper bar 1 mm over a 35 um back plane, 1 m of line in loop mode, cut for its first
// pass at `frequency`; false when the solver cannot be built.
bool barOverPlaneFirstPass(double frequency, InductSolver& s) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = frequency;
    p.loopMode = true;
    p.backPlane = {true, kCopper, 35, 0};
    p.signalSlots = {{{1000, 1000, 2000, 2000, kCopper}}};
    if (!inductBuildSolver(p, s).ok) return false;
    inductFirstSubdivision(s);
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    return true;
}

// A 1 mm copper bar 1 mm over a back plane at 10 GHz, its first pass's currents set by hand:
// of one density in the bar's layers at its bottom face and in the plane's columns under it,
// a thousandth of it (at right angles) elsewhere. The bar's top face and the plane beyond the
// bar are left coarse, and every strong cell stays with its current.
TEST(InductCoarsenTest, PartsThatCarryNextToNoCurrentAreLeftCoarse) {
    const double depth = kInductCoreDepths * inductSkinDepth(kCopper, 1e4);
    InductSolver s;
    ASSERT_TRUE(barOverPlaneFirstPass(1e4, s));
    const InductBar& bar = s.slots[0].bars[0];
    size_t strong = 0;
    for (InductBar* leaf : s.leaves) {
        const bool inBar = leaf->cy > 1000;
        const bool isStrong = inBar ? (inductNearFaces(bar, *leaf, depth) & kFaceBottom) != 0
                                    : leaf->cx > 1000 && leaf->cx < 2000;
        const double area = leaf->width * leaf->height;
        leaf->current =
            isStrong ? InductComplex(inBar ? area : -area, 0) : InductComplex(0, 1e-3 * area);
        strong += isStrong;
    }
    const size_t before = s.leaves.size();
    inductCoarsenQuietParts(s);
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    size_t strongAfter = 0;
    for (const InductBar* leaf : s.leaves)
        strongAfter +=
            leaf->current.real() == (leaf->cy > 1000 ? 1 : -1) * leaf->width * leaf->height;
    EXPECT_EQ(strongAfter, strong);
    EXPECT_EQ(s.quietLeaves, before - s.leaves.size());
    EXPECT_LT(s.leaves.size(), before * 3 / 4);
    // The top face's layers went into the core, the last part, which reaches that face: no
    // other cell of the bar is near it alone.
    ASSERT_GT(bar.children.size(), 100u);
    const InductBar& core = bar.children.back();
    EXPECT_EQ(inductNearFaces(bar, core, depth), static_cast<unsigned>(kFaceTop));
    for (size_t k = 0; k + 1 < bar.children.size(); ++k)
        EXPECT_NE(inductNearFaces(bar, bar.children[k], depth), static_cast<unsigned>(kFaceTop));
    // The plane beyond the bar: one cell on each side.
    const InductBar& plane = s.slots.back().bars[s.slots.back().conductorBars];
    ASSERT_EQ(plane.children.size(), 3u);
    EXPECT_TRUE(plane.children[0].isLeaf());
    EXPECT_TRUE(plane.children[2].isLeaf());
    EXPECT_EQ(plane.children[1].children.size(), 8u);
}

// At DC a plane's spans keep the parts of their split, which overlap in x: weak as they are,
// no column of them is merged over another, and the filaments still cover the plane once.
TEST(InductCoarsenTest, SplitPartsOfAPlaneAtDcAreNotMergedOverEachOther) {
    InductSolver s;
    ASSERT_TRUE(barOverPlaneFirstPass(0, s));
    auto planeArea = [&] {
        double area = 0;
        for (const InductFilament& f : s.filaments)
            if (f.cy < 35) area += f.width * f.height;
        return area;
    };
    const double before = planeArea();
    for (InductBar* leaf : s.leaves)
        leaf->current = leaf->cy > 1000 ? 1.0 : 1e-9 * leaf->width * leaf->height;
    inductCoarsenQuietParts(s);
    inductCollectLeaves(s.slots, s.leaves, s.filaments);
    EXPECT_NEAR(planeArea(), before, 1e-9 * before);
    EXPECT_EQ(s.quietLeaves, 0u);
}

// The first refinement only quarters the strongest leaves and barely moves the current; the
// settling test must not stop there. Two-conductor line at 7.08 GHz: stopped after that first
// step, R came out a third below the value of a grid refined six times.
TEST(InductSolveTest, SettlingIsNotJudgedOnTheFirstQuarterCuts) {
    InductProblem line;
    line.lineLength = kMetre;
    line.frequency = 7079.46;
    line.loopMode = true;
    line.signalSlots = {{{0, 0, 100, 35, kCopper}}};
    line.returnSlots = {{{200, 0, 300, 35, kCopper}}};
    InductProblem refined = line;
    refined.settings.maxRegrid = 6;
    refined.settings.regridThresh = 0;
    ASSERT_TRUE(inductAdaptiveSolve(refined).ok);
    ASSERT_TRUE(inductAdaptiveSolve(line).ok);
    EXPECT_NEAR(line.R[0][0] / refined.R[0][0], 1.0, 0.03);
}

}  // namespace

namespace {

// Runs `solve` in a child process whose address space is capped `room` bytes above its present
// size and returns the text it gives; "child failed" when it does not end normally.
std::string underAddressCap(double room, const std::function<std::string()>& solve) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "child failed";
    const pid_t child = fork();
    if (child < 0) return "child failed";
    if (child == 0) {
        close(pipeEnds[0]);
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + static_cast<rlim_t>(room);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
        const std::string text = solve();
        const ssize_t written = write(pipeEnds[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return text;
}

// The solve's status, warning and matrices as one text, the numbers to the last digit.
std::string solveText(InductProblem& p) {
    const InductStatus st = inductAdaptiveSolve(p);
    std::string text = (st.ok ? "ok\n" : "failed\n") + st.message + "\n" + p.warning + "\n";
    char number[40];
    for (const auto* m : {&p.R, &p.L})
        for (const auto& row : *m)
            for (double v : row) {
                std::snprintf(number, sizeof number, "%.17g ", v);
                text += number;
            }
    return text;
}

struct SolveText {
    bool ok = false;
    std::string message, warning;
    std::vector<double> numbers;  // R then L, row by row
};

SolveText parsed(const std::string& text) {
    SolveText s;
    std::istringstream in(text);
    std::string status;
    std::getline(in, status);
    s.ok = status == "ok";
    std::getline(in, s.message);
    std::getline(in, s.warning);
    for (double v; in >> v;) s.numbers.push_back(v);
    return s;
}

// The solve's R then L, row by row, are the problem's to 1e-7 (the packed factorisation under
// a cap and the dense one without differ in rounding).
void expectMatrices(const SolveText& solved, const InductProblem& p) {
    std::vector<double> expected;
    for (const auto* matrix : {&p.R, &p.L})
        for (const auto& row : *matrix) expected.insert(expected.end(), row.begin(), row.end());
    ASSERT_EQ(solved.numbers.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(solved.numbers[k], expected[k], 1e-7 * std::fabs(expected[k])) << k;
}

// Two strips at 5 GHz refined in large steps to a settling they never reach.
InductProblem unsettledPair(int maxRegrid) {
    InductProblem p;
    p.lineLength = kMetre;
    p.frequency = 5000;
    p.signalSlots = {{{0, 0, 100, 35, kCopper}}, {{200, 0, 300, 35, kCopper}}};
    p.settings.regridThresh = 1e-12;
    p.settings.regridFac = 0.5;
    p.settings.maxRegrid = maxRegrid;
    return p;
}

}  // namespace

// A pass beyond the ones every solve makes that would not fit ends the refinement at the pass
// before, as INDUCTMAXREGRID ends it, and says so: the matrices are those of the same solve
// capped at the passes the warning names (before, the solve failed with no matrices).
TEST(InductSolveTest, RefinementShortOfMemoryKeepsItsLastPass) {
    const SolveText capped = parsed(underAddressCap(24e6, [] {
        InductProblem p = unsettledPair(12);
        return solveText(p);
    }));
    ASSERT_TRUE(capped.ok) << capped.message;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        capped.warning, m,
        std::regex("^Induct refinement stopped short of memory: conductor 1 at 5e\\+09 Hz keeps "
                   "the result of pass ([0-9]+) of INDUCTMAXREGRID 12, not settled to "
                   "INDUCTREGRIDTHRESH 1e-12; pass ([0-9]+) needs [0-9]+ filaments, about ")))
        << capped.warning;
    const int passes = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), passes + 1);
    EXPECT_GE(passes, inductCertainPasses(unsettledPair(12).settings));
    EXPECT_LT(passes, 12);
    EXPECT_NE(capped.warning.find("; so did conductor 2 (pass "), std::string::npos)
        << capped.warning;
    EXPECT_NE(capped.warning.find("INDUCTMAXREGRID " + std::to_string(passes) + " keeps this "),
              std::string::npos)
        << capped.warning;

    // The packed factorisation under the cap and the dense one without it differ only in
    // rounding; a pass less moves R by far more.
    auto uncapped = [](int maxRegrid) {
        InductProblem p = unsettledPair(maxRegrid);
        EXPECT_TRUE(inductAdaptiveSolve(p).ok);
        EXPECT_EQ(p.warning, "");
        return p;
    };
    const InductProblem same = uncapped(passes), fewer = uncapped(passes - 1);
    expectMatrices(capped, same);
    EXPECT_GT(std::fabs(fewer.R[0][0] / same.R[0][0] - 1), 1e-5);
}

// A pass of those every solve makes that would not fit still fails the solve, refinement or
// not: under 4 MB the pair's skin-depth grid fits and its refinements soon do not.
TEST(InductSolveTest, CertainPassShortOfMemoryFailsTheSolve) {
    const SolveText capped = parsed(underAddressCap(4e6, [] {
        InductProblem p = unsettledPair(12);
        return solveText(p);
    }));
    EXPECT_FALSE(capped.ok);
    EXPECT_EQ(capped.message.rfind("Induct system too large for memory: ", 0), 0u)
        << capped.message;
    EXPECT_EQ(capped.warning, "");
    EXPECT_TRUE(capped.numbers.empty());
}

// Passes every solve makes: settling is judged from the third pass on, so INDUCTMAXREGRID
// below three is all of them.
TEST(InductSolveTest, CertainPassesAreTheFirstThree) {
    for (const auto& [maxRegrid, certain] :
         std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 2}, {3, 3}, {7, 3}}) {
        InductSettings settings;
        settings.maxRegrid = maxRegrid;
        EXPECT_EQ(inductCertainPasses(settings), certain) << maxRegrid;
    }
}

// A solve that settles within the room gives the matrices it gives without a cap, and no
// warning.
TEST(InductSolveTest, SolveSettledWithinTheRoomIsTheSolveWithout) {
    auto pair = [] {
        InductProblem p = unsettledPair(7);
        p.settings = InductSettings{};
        return p;
    };
    const SolveText capped = parsed(underAddressCap(24e6, [&] {
        InductProblem p = pair();
        return solveText(p);
    }));
    ASSERT_TRUE(capped.ok) << capped.message;
    EXPECT_EQ(capped.warning, "");
    InductProblem free = pair();
    ASSERT_TRUE(inductAdaptiveSolve(free).ok);
    expectMatrices(capped, free);
}

// Filament matrices of a pass every solve makes that do not fit in what the process may still
// take end the solve with their size before they are allocated. 60 bars cut by the skin depth
// hold about a thousand filaments, some 15 MB of packed matrices, against 4 MB of room.
TEST(InductSolveTest, FilamentMatricesBeyondTheMemoryLimitAreRefused) {
    const SolveText capped = parsed(underAddressCap(4 << 20, [] {
        InductProblem p;
        p.lineLength = kMetre;
        p.frequency = 5000;
        for (int k = 0; k < 60; ++k)
            p.signalSlots.push_back({{200.0 * k, 0, 200.0 * k + 100, 35, kCopper}});
        return solveText(p);
    }));
    const std::string& message = capped.message;
    EXPECT_FALSE(capped.ok) << message;
    EXPECT_EQ(message.rfind("Induct system too large for memory: ", 0), 0u) << message;
    EXPECT_NE(message.find(" filaments need about "), std::string::npos) << message;
    EXPECT_NE(message.find("INDUCTREGRIDTHRESH"), std::string::npos) << message;
    EXPECT_TRUE(capped.numbers.empty());
}
