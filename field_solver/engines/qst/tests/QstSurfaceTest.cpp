// The boundary-element system of the surface flow: panels, the layout of the rows, the closed
// forms where they exist, the parallel fill and the memory limit of the panel factor.
#include "DenseMatrix.h"
#include "QstFixture.h"
#include "QstSurface.h"
#include "QstTrace.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct MatrixFree {
    void operator()(ComplexMatrix* m) const { matFree(m); }
};
using MatrixPtr = std::unique_ptr<ComplexMatrix, MatrixFree>;

struct Surface {
    QstGeometry g;
    QstBox box;
    QstPanelSet set;
    int rc = 0;
};

// `graded`: the flow's mesh, with the conductors' corner panels cut further.
Surface surface(int factor, double f = 1e9, bool graded = false) {
    Surface s;
    qstInitGeometry(s.g);
    s.g.mode = kQstSurface;
    const QstInputs in = qstRunInputs();
    EXPECT_EQ(qstBuildGeometry(nullptr, f, s.g, s.box, in), 0);
    s.rc = graded ? qstSurfaceMeshGraded(s.g, s.box, factor, in)
                  : qstSurfaceMesh(s.g, s.box, factor, in);
    s.set = qstPanels(s.g);
    return s;
}

MatrixPtr filled(const QstPanelSet& set) {
    MatrixPtr m(cmatNew(set.unknowns(), set.unknowns()));
    cmatZero(m.get());
    qstFillRows(m.get(), set);
    return m;
}

bool nonZero(const ComplexMatrix* m, int r, int c) {
    const ComplexScalar v = cmatGet(m, r, c);
    return v.re != 0 || v.im != 0;
}

TEST(QstSurfaceTest, RowsCoupleTheIntendedPanels) {
    QstRun run;
    run.rectangle(1, 0, 0, 40e-6, 20e-6);
    run.rectangle(0, 60e-6, 0, 40e-6, 20e-6);
    const Surface s = surface(1);
    ASSERT_EQ(s.rc, 0);
    // No planes: 1 + 1 + 1 panels per edge.
    ASSERT_EQ(s.set.panelCount(), 2 * 4 * 3);
    const MatrixPtr m = filled(s.set);
    const QstPanelSet& set = s.set;
    const int n = set.unknowns();
    for (int i = 0; i < 2; ++i) {
        // The current row: 1 under each own panel's dJz/dn and nothing else.
        for (int c = 0; c < n; ++c) {
            const bool own = c < set.panelCount() && set.panels[c].polygon == i;
            EXPECT_EQ(cmatGet(m.get(), qstRowB(set, i), c).re, own ? 1.0 : 0.0) << i << " " << c;
            EXPECT_EQ(cmatGet(m.get(), qstRowB(set, i), c).im, 0.0);
        }
        // The diffusion rows reach only the panels of their own polygon (all of them here,
        // within 50 scaled units; the double layer vanishes between collinear panels).
        for (int o = set.offsets[i]; o < set.offsets[i + 1]; ++o) {
            for (int F = 0; F < set.panelCount(); ++F) {
                const bool own = set.panels[F].polygon == i;
                EXPECT_EQ(nonZero(m.get(), qstRowC(set, o), qstRowA(set, F)), own) << o << " " << F;
                if (!own) {
                    EXPECT_FALSE(nonZero(m.get(), qstRowC(set, o), qstRowC(set, F)));
                }
            }
            for (int j = 0; j < 2; ++j)
                EXPECT_FALSE(nonZero(m.get(), qstRowC(set, o), qstRowB(set, j)));
        }
    }
    // Self terms and the single-layer symmetry of one polygon.
    for (int o = 0; o < set.panelCount(); ++o) {
        const double L = set.panels[o].length;
        EXPECT_DOUBLE_EQ(cmatGet(m.get(), o, o).re, (3 - 2 * std::log(L)) / (4 * M_PI));
        EXPECT_DOUBLE_EQ(cmatGet(m.get(), o, qstRowC(set, o)).re, 0.5 / L);
        EXPECT_DOUBLE_EQ(cmatGet(m.get(), qstRowC(set, o), qstRowC(set, o)).re, -0.5 / L);
        for (int F = set.offsets[set.panels[o].polygon]; F < o; ++F) {
            const ComplexScalar a = cmatGet(m.get(), qstRowC(set, o), F);
            const ComplexScalar b = cmatGet(m.get(), qstRowC(set, F), o);
            EXPECT_EQ(a.re, b.re);
            EXPECT_EQ(a.im, b.im);
        }
    }
}

TEST(QstSurfaceTest, AdjacentCollinearPanelsTakeTheClosedForm) {
    QstRun run;
    run.rectangle(1, 0, 0, 40e-6, 20e-6);
    run.rectangle(0, 60e-6, 0, 40e-6, 20e-6);
    const Surface s = surface(1);
    const MatrixPtr m = filled(s.set);
    // Panels 0, 1, 2 cut the bottom edge at 1/8 and 7/8: 5, 30 and 5 um.
    const double a = 5e-6, b = 30e-6, d = a + b;
    const double closed =
        (b * b * std::log(b) + a * a * std::log(a) - d * d * std::log(d) + 3 * a * b) /
        (4 * M_PI * a * b);
    EXPECT_DOUBLE_EQ(cmatGet(m.get(), 0, 1).re, closed);
    EXPECT_DOUBLE_EQ(cmatGet(m.get(), 1, 0).re, closed);
    // The sampled mean of the same pair differs in the digits the closed form keeps.
    const double sampled =
        -qstLaplaceSingleLayer(std::log(0.5 * d), s.set.panels[0], s.set.panels[1]) / (2 * M_PI);
    EXPECT_NEAR(sampled, closed, 1e-2 * std::fabs(closed));
    EXPECT_NE(sampled, closed);
}

TEST(QstSurfaceTest, FillIsTheSameBitForBitOnOneAndOnFourThreads) {
    QstRun run;
    for (int k = 0; k < 5; ++k) run.rectangle(k == 4 ? 0 : k + 1, k * 80e-6, 0, 40e-6, 20e-6);
    const Surface s = surface(2);
    omp_set_num_threads(1);
    const MatrixPtr one = filled(s.set);
    omp_set_num_threads(4);
    ASSERT_EQ(omp_get_max_threads(), 4);
    const MatrixPtr four = filled(s.set);
    const size_t bytes = sizeof(ComplexScalar) * s.set.unknowns() * s.set.unknowns();
    EXPECT_EQ(std::memcmp(one->data, four->data, bytes), 0);
}

TEST(QstSurfaceTest, PanelCountsFollowTheZones) {
    QstRun run;
    run.addLayer(0.2e-3, 4.2);
    run.addBackPlane(35e-6);
    run.rectangle(1, 0, 0.2e-3, 0.3e-3, 35e-6);
    // Conductor edges 1 + 3 + 1 with planes; the plane (c = 2): over its core (three times the
    // strip top's 0.235 mm beyond the strip: 0.3 + 6 x 0.235 = 1.71 mm) the facing edge 20 + 70
    // + 20, the other even edge 3 x 20, odd edges 1 + 3 + 1. The plane reaches 60 times 0.235 mm
    // beyond the strip: 28.5 mm, its far edge one panel on each side of the core, its facing
    // edge from the core's 1.71 / 7 / 20 mm panels outward in panels three times the last, the
    // last at least half its due: 1, 3, 9, 27, 81, 243 and the rest, seven a side.
    const Surface two = surface(2);
    ASSERT_EQ(two.rc, 0);
    EXPECT_EQ(two.set.offsets[1], 2 * 4 * 5);
    EXPECT_EQ(two.set.panelCount() - two.set.offsets[1], 2 * (110 + 60 + 2 * 5) + 2 + 14);
    // Plane panels: edge 0 (122), edge 1 (10), then the facing edge's tail (7) and first zone
    // (40); its middle zone spans 3/7 of the core under 70 equal panels.
    const size_t facing = two.set.offsets[1] + 122 + 10;
    const double first = 1.71e-3 * 2 / 7 / 40;
    EXPECT_NEAR(two.set.panels[facing + 7 + 40].length, 1.71e-3 * 3 / 7 / 140, 1e-15);
    EXPECT_NEAR(two.set.panels[facing + 6].length, first, 1e-15);
    EXPECT_NEAR(two.set.panels[facing + 5].length, 3 * first, 1e-15);
    EXPECT_NEAR(two.set.panels[facing + 1].length, 243 * first, 1e-15);
    EXPECT_GT(two.set.panels[facing].length, 243 * first);
    double width = 0;
    for (size_t k = facing; k < facing + 234; ++k) width += two.set.panels[k].length;
    EXPECT_NEAR(width, 0.3e-3 + 120 * 0.235e-3, 1e-12);
    // Factor 0 leaves every outline edge one panel.
    const Surface none = surface(0);
    EXPECT_EQ(none.set.panelCount(), 8);
}

// A strip 1 mm wide and 10 um thick over a plane: its current crowds at the corners within
// about its thickness, which five panels to an edge cannot follow (R came out 34 % high), and at
// high frequency within a skin depth of the corner (a trapezoid's R 3 % low). The flow cuts
// each corner panel into pieces from a sixteenth of the shortest side or a quarter of the skin
// depth, the shorter, divided by the panel factor, doubling below the sixteenth and growing by
// half above it; the planes keep their zones, and the count said before the cut is the count.
TEST(QstSurfaceTest, ConductorCornersAreGradedDownToAFractionOfTheSkinDepth) {
    QstRun run;
    run.addLayer(1e-3, 4.0);
    run.addBackPlane(35e-6);
    run.rectangle(1, 0, 0.5e-3, 1e-3, 10e-6);
    const struct {
        double f;
        int factor;
        bool skinDepth;  // the first piece is a quarter of the skin depth, not 10 um / 16
    } cases[] = {{1e10, 1, true}, {1e10, 4, true}, {1e8, 1, false}, {1e8, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f << " Hz, factor " << c.factor);
        const Surface zones = surface(c.factor, c.f);
        const Surface graded = surface(c.factor, c.f, true);
        ASSERT_EQ(graded.rc, 0);
        const int strip = graded.set.offsets[1];
        EXPECT_EQ(graded.set.panelCount() - strip,
                  zones.set.panelCount() - zones.set.offsets[1]);
        EXPECT_GT(strip, zones.set.offsets[1] + 16);  // two cuts or more at each corner side
        QstGeometry g;
        qstInitGeometry(g);
        g.mode = kQstSurface;
        QstBox box;
        const QstInputs in = qstRunInputs();
        ASSERT_EQ(qstBuildGeometry(nullptr, c.f, g, box, in), 0);
        EXPECT_EQ(qstGradedPanelCount(g, box, c.factor, in), graded.set.panelCount());
        const double delta = g.entries[0].skinDepth;
        const double first = (c.skinDepth ? delta / 4 : 10e-6 / 16) / c.factor;
        EXPECT_EQ(c.skinDepth, delta / 4 < 10e-6 / 16);
        // The outline is covered once: the panels add up to the perimeter.
        double perimeter = 0, shortest = 1;
        for (int k = 0; k < strip; ++k) {
            perimeter += graded.set.panels[k].length;
            shortest = std::min(shortest, graded.set.panels[k].length);
        }
        EXPECT_NEAR(perimeter, 2 * (1e-3 + 10e-6), 1e-15);
        // Bottom edge from the first corner: the first piece, then twice or half as long again.
        EXPECT_NEAR(graded.set.panels[0].length, first, 1e-9 * first);
        EXPECT_NEAR(graded.set.panels[1].length, (c.skinDepth ? 2 : 1.5) * first, 1e-9 * first);
        EXPECT_NEAR(shortest, first, 1e-9 * first);
        // No piece is longer than the zone panel it was cut from (1/8 of the 1 mm edge).
        EXPECT_LE(graded.set.panels[2].length, 1e-3 / 8 / c.factor);
    }
    // Factor 0 still leaves every outline edge one panel.
    EXPECT_EQ(surface(0, 1e10, true).set.panelCount(), 8);
}

TEST(QstSurfaceTest, APanelFactorBeyondMemoryIsRefusedBeforeAnyPanel) {
    QstRun run;
    run.rectangle(1, 0, 0, 40e-6, 20e-6);
    run.rectangle(0, 60e-6, 0, 40e-6, 20e-6);
    const Surface s = surface(1000000);
    EXPECT_EQ(s.rc, -1002);
    EXPECT_EQ(s.set.panelCount(), 8);
}

// Two collinear panels of one polygon, 60 scaled units long and 10 apart: the start of the
// observation panel lies beyond the kernel's reach of 50 from the whole source panel, and the
// far end of the source beyond it from the observation panel's end.
TEST(QstSurfaceTest, SamplesBeyondTheKernelsReachChangeNothing) {
    const double delta = 1e-6, unit = delta / std::sqrt(2.0);  // m per scaled unit
    auto panel = [&](double from, double to) {
        QstPanel p{};
        p.x0 = from * unit;
        p.x1 = to * unit;
        p.length = p.x1 - p.x0;
        p.mx = (p.x0 + p.x1) / 2;
        p.ux = 1;
        p.ny = -1;
        return p;
    };
    const QstPanel o = panel(0, 60), f = panel(70, 130);
    std::complex<double> single, dbl;
    qstHelmholtzPair(o, f, delta, &single, &dbl);
    EXPECT_GT(std::abs(single), 0);

    // Each sample traced: every one is taken, those beyond the reach too.
    std::complex<double> tracedSingle, tracedDbl;
    std::string trace;
    {
        ScopedEnv level("ORLA_QST_DEBUG", "5");
        qstReadTraceLevel();
        testing::internal::CaptureStderr();
        qstHelmholtzPair(o, f, delta, &tracedSingle, &tracedDbl);
        trace = testing::internal::GetCapturedStderr();
    }
    qstReadTraceLevel();
    int beyond = 0;
    for (size_t at = trace.find("r="); at != std::string::npos; at = trace.find("\nr=", at + 1))
        beyond += std::atof(trace.c_str() + trace.find('=', at) + 1) >= 50;
    EXPECT_GT(beyond, 0);
    EXPECT_EQ(single, tracedSingle);
    EXPECT_EQ(dbl, tracedDbl);
}

TEST(QstSurfaceTest, SelfValueOfAShortPanelIsTheLogarithmicLimit) {
    // For L' -> 0, K(t) ~ -ln(t/2) - gamma + j pi/4 and the mean of -ln|s-t| over the square
    // is 3/2 - ln L': S / (2 pi L'^2) = (3/2 - ln(L'/2) - gamma + j pi/4) / (2 pi).
    const double delta = 1e-6, length = 1e-9;
    QstPanel p{};
    p.length = length;
    const std::complex<double> v = qstHelmholtzSelf(p, delta);
    const double scaled = length * std::sqrt(2.0) / delta;
    // The kernel integral's 20-point rule over the logarithm limits this to about 2e-4.
    const double limit = (1.5 - std::log(scaled / 2) - 0.5772156649015329) / (2 * M_PI);
    EXPECT_NEAR(v.real(), limit, 5e-4 * limit);
    EXPECT_NEAR(v.imag(), 0.25 / 2, 1e-6);
}

}  // namespace
