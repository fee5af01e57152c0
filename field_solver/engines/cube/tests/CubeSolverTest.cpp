#include "CubeGrid.h"
#include "CubeLinearSolvers.h"
#include "CubeSolver.h"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

// A strip over a ground plate with a dielectric slab under it, in grid units of 0.1 um.
CubeSolverInput stripOverPlane(int maxRegrid = 7) {
    CubePlacement p;
    p.resolution = 10;
    p.window = {-100, 100, -1, 100, 1.0};
    p.boxes = {{-100, 100, 0, 10, 4.0}, {0, 10, 10, 11, -1}, {-100, 100, -1, 0, 0}};
    CubeSolverInput in;
    in.gridStep = 0.1e-6;
    in.maxRegrid = maxRegrid;
    EXPECT_EQ(cubeBuildGrid(p, in), 0);
    return in;
}

TEST(CubeSolver, ThresholdPositionStaysInsideTheEstimates) {
    const struct {
        int count;
        double fac;
        int expected;
    } cases[] = {
        {25, 0.1, 2},               // ceil(2.5) - 1: the 3rd largest
        {10, 0.1, 0},               // ceil(1) - 1
        {5, 0.0, 0},                // ceil(0) - 1 = -1 would read before the array
        {5, -0.5, 0}, {5, 1.5, 4},  // ceil(7.5) - 1 = 7 would read past it
        {5, NAN, 0},  {1, 0.1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cubeThresholdIndex(c.count, c.fac), c.expected) << c.count << " " << c.fac;
}

TEST(CubeSolver, SplitsInHalvesOrInQuarterHalfQuarter) {
    CubeSystem sys;
    CubePanel p;
    p.x = 1.0;
    p.y = 2.0;
    p.length = 4.0;
    p.direction = -1;  // running down
    for (int mark : {1, 2}) {
        sys.panels = {p};
        sys.panels[0].mark = mark;
        cubeSplitPanel(sys, 0);
        const CubePanel& parent = sys.panels[0];
        ASSERT_EQ(parent.childCount, mark == 2 ? 3 : 2);
        EXPECT_EQ(parent.mark, mark);  // the parent keeps its mark
        const double lengths2[] = {1.0, 2.0, 1.0}, lengths1[] = {2.0, 2.0};
        const double starts2[] = {2.0, 1.0, -1.0}, starts1[] = {2.0, 0.0};
        for (int k = 0; k < parent.childCount; ++k) {
            const CubePanel& child = sys.panels[parent.children[k]];
            EXPECT_DOUBLE_EQ(child.length, mark == 2 ? lengths2[k] : lengths1[k]);
            EXPECT_DOUBLE_EQ(child.y, mark == 2 ? starts2[k] : starts1[k]);
            EXPECT_DOUBLE_EQ(child.x, 1.0);
            EXPECT_EQ(child.direction, -1);
            EXPECT_EQ(child.mark, 0);
        }
    }
}

TEST(CubeSolver, OneRegridPassMeansNoRefinement) {
    CubeSystem sys;
    cubeSetupSolver(sys, stripOverPlane(1));
    sys.excited = 1;
    const size_t graded = sys.panels.size();  // first-level panels and their grading
    ASSERT_EQ(cubeIterate(sys), kCubeOk);
    EXPECT_EQ(sys.passes.size(), 1u);
    EXPECT_EQ(sys.panels.size(), graded);
    // With more passes the panels are refined and the unknowns grow.
    CubeSystem refined;
    cubeSetupSolver(refined, stripOverPlane(4));
    refined.excited = 1;
    ASSERT_EQ(cubeIterate(refined), kCubeOk);
    EXPECT_GT(static_cast<int>(refined.panels.size()), refined.firstLevel);
    EXPECT_GT(refined.passes.back().variables, refined.passes.front().variables);
}

TEST(CubeSolver, MarkedTenPercentOfEntriesSplitTheirPanels) {
    CubeSystem sys;
    cubeSetupSolver(sys, stripOverPlane(1));
    sys.excited = 1;
    ASSERT_EQ(cubeIterate(sys), kCubeOk);
    const int n = sys.n;
    const int before = static_cast<int>(sys.panels.size());
    std::vector<bool> leaf(static_cast<size_t>(before));
    for (int k = 0; k < before; ++k) leaf[k] = sys.panels[k].childCount == 0;
    cubeMarkPanels(sys);
    int marked = 0;
    for (int k = 0; k < before; ++k) marked += leaf[k] && sys.panels[k].mark != 0;
    // At least ceil(n * 0.1) entries are at or above the threshold; an interface leaf has two.
    EXPECT_GE(marked, (cubeThresholdIndex(n, 0.1) + 2) / 2);
    EXPECT_LE(marked, n);
    for (int k = 0; k < before; ++k)
        if (leaf[k]) {
            EXPECT_EQ(sys.panels[k].childCount,
                      sys.panels[k].mark == 0 ? 0 : (sys.panels[k].mark == 2 ? 3 : 2));
        }
}

TEST(CubeSolver, CompletesTheMatrixFromTheExcitedColumns) {
    // Columns 1 and 2 excited: M[i][j] is the charge on i with j at 1 V.
    std::vector<double> m = {0, -3, -5,  //
                             0, 10, -2,  //
                             0, -4, 12};
    cubeCompleteMatrix(m, 3, false);
    const std::vector<double> expected = {8,  -3, -5,  //
                                          -3, 10, -3,  //
                                          -5, -3, 12};
    EXPECT_EQ(m, expected);
    std::vector<double> last = {10, -2, 0,  //
                                -4, 12, 0,  //
                                -3, -5, 0};
    cubeCompleteMatrix(last, 3, true);
    const std::vector<double> expectedLast = {10, -3, -3,  //
                                              -3, 12, -5,  //
                                              -3, -5, 8};
    EXPECT_EQ(last, expectedLast);
}

// Splits leaves that carry one entry (conductor or outer edges) until n reaches the target.
void growTo(CubeSystem& sys, int target) {
    cubeNumberVariables(sys);
    while (sys.n < target) {
        int chosen = -1;
        for (const CubeEntry& e : sys.entries)
            if (e.type != -2 &&
                (chosen < 0 || sys.panels[e.panel].length > sys.panels[chosen].length))
                chosen = e.panel;
        ASSERT_GE(chosen, 0);
        sys.panels[chosen].mark = 1;
        cubeSplitPanel(sys, chosen);
        cubeNumberVariables(sys);
    }
}

TEST(CubeSolver, DirectAtTheSwitchSizeAndGmresAboveAgree) {
    CubeSystem sys;
    cubeSetupSolver(sys, stripOverPlane());
    sys.excited = 1;
    growTo(sys, 400);
    ASSERT_EQ(sys.n, 400);
    ASSERT_EQ(cubeAssemble(sys), kCubeOk);
    EXPECT_TRUE(sys.P.empty());  // no preconditioner for the direct solve
    std::vector<double> q400(2, 0.0);
    ASSERT_EQ(cubeSolveCharges(sys, q400), kCubeOk);
    EXPECT_FALSE(sys.passes.back().gmres);
    // LAPACK as the oracle of the elimination.
    std::vector<double> a = sys.A, b = sys.b;
    std::vector<lapack_int> pivots(400);
    ASSERT_EQ(LAPACKE_dgesv(LAPACK_ROW_MAJOR, 400, 1, a.data(), 400, pivots.data(), b.data(), 1),
              0);
    double largest = 0;
    for (double v : b) largest = std::max(largest, std::fabs(v));
    for (int i = 0; i < 400; ++i) EXPECT_NEAR(sys.x[i], b[i], 1e-9 * largest);

    growTo(sys, 401);
    ASSERT_EQ(sys.n, 401);
    ASSERT_EQ(cubeAssemble(sys), kCubeOk);
    EXPECT_FALSE(sys.P.empty());
    std::vector<double> q401(2, 0.0);
    ASSERT_EQ(cubeSolveCharges(sys, q401), kCubeOk);
    EXPECT_TRUE(sys.passes.back().gmres);
    EXPECT_GT(sys.passes.back().iterations, 0);
    EXPECT_LT(sys.passes.back().iterations, 401);
    const std::vector<double> gmresX = sys.x;
    sys.directLimit = 1000;
    std::vector<double> direct(2, 0.0);
    ASSERT_EQ(cubeSolveCharges(sys, direct), kCubeOk);
    const double tol = sys.input.residError;
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(q401[k], direct[k], tol * std::fabs(direct[k]));
    // One more split barely moves the answer: both sizes see the same line.
    EXPECT_NEAR(q401[1], q400[1], 0.01 * q400[1]);
}

// A refinement pass copies the coefficients of the pairs of leaves the pass before had, and
// computes those of the new leaves: the same matrices, b and preconditioner to the last bit as
// a pass assembled from nothing, on a system with interfaces, the window, the excited strip and
// ground, above the direct limit. A cell of the pass before that is marked shows the copy is
// taken: a wrong row or column map would move or lose it.
TEST(CubeSolver, ARefinementPassTakesOverTheCoefficientsOfTheLeavesItKept) {
    CubeSystem sys;
    cubeSetupSolver(sys, stripOverPlane());
    sys.excited = 1;
    growTo(sys, 420);
    ASSERT_EQ(cubeAssemble(sys), kCubeOk);
    std::vector<double> q(2, 0.0);
    ASSERT_EQ(cubeSolveCharges(sys, q), kCubeOk);
    cubeMarkPanels(sys);
    cubeKeepPassValues(sys);
    cubeNumberVariables(sys);
    ASSERT_GT(sys.n, 420);
    CubeSystem fresh = sys;
    fresh.previous = CubePassValues{};
    ASSERT_EQ(cubeAssemble(fresh), kCubeOk);

    // Mark the cell of a kept entry's row in the pass before at its own flux unknown.
    const std::vector<CubeEntry> old = sys.previous.entries;
    int marked = -1;
    for (size_t k = 0; k < old.size() && marked < 0; ++k)
        if (old[k].type >= 0) marked = static_cast<int>(k);
    ASSERT_GE(marked, 0);
    CubeSystem probe = sys;
    const size_t oldN = old.size();
    probe.previous.A2[static_cast<size_t>(marked) * oldN + old[marked].flux] = 12345.0;

    ASSERT_EQ(cubeAssemble(sys), kCubeOk);
    EXPECT_TRUE(sys.previous.entries.empty());
    EXPECT_EQ(sys.A, fresh.A);
    EXPECT_EQ(sys.A1, fresh.A1);
    EXPECT_EQ(sys.A2, fresh.A2);
    EXPECT_EQ(sys.A3, fresh.A3);
    EXPECT_EQ(sys.P, fresh.P);
    EXPECT_EQ(sys.b, fresh.b);
    EXPECT_FALSE(sys.P.empty());

    ASSERT_EQ(cubeAssemble(probe), kCubeOk);
    const CubeEntry& oldEntry = old[marked];
    int found = 0;
    for (size_t j = 0; j < probe.entries.size(); ++j) {
        const CubeEntry& e = probe.entries[j];
        if (e.panel != oldEntry.panel || e.region != oldEntry.region) continue;
        EXPECT_EQ(probe.A2[j * probe.n + e.flux], 12345.0);
        ++found;
    }
    EXPECT_EQ(found, 1);
    // The rest of the copy is the fresh matrix.
    int differing = 0;
    for (size_t k = 0; k < probe.A2.size(); ++k) differing += probe.A2[k] != fresh.A2[k];
    EXPECT_EQ(differing, 1);
}

TEST(CubeSolver, OverflowingSystemSizeFailsCleanly) {
    CubeSystem sys;
    sys.n = 2000000000;  // 5 n^2 doubles overflow size_t
    EXPECT_EQ(cubeAssemble(sys), kCubeTooLarge);
}

// Bytes of address space the process holds now.
double addressSpace() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    statm >> pages;
    return pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Two passes of 400 unknowns under an address-space limit that leaves room for one more
// matrix beside those of the first: 0 when the second assembles.
int secondPassUnderLimit() {
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);  // large blocks go back to the system when freed
    CubeSystem sys;
    cubeSetupSolver(sys, stripOverPlane());
    sys.excited = 1;
    growTo(sys, 400);
    if (sys.n != 400 || cubeAssemble(sys) != kCubeOk) return 2;
    const double matrix = 400.0 * 400.0 * sizeof(double);
    const auto limit = static_cast<rlim_t>(addressSpace() + 1.5 * matrix);
    const rlimit address{limit, limit};
    if (setrlimit(RLIMIT_AS, &address) != 0) return 3;
    return cubeAssemble(sys) == kCubeOk ? 0 : 1;
}

TEST(CubeSolver, APassCountsTheMatricesOfTheLastPassAsFree) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks";
#endif
    // The next pass rebuilds its matrices from zero, so it fits where one pass did. The child
    // starts afresh: blocks that earlier tests left free in the heap would hide the release.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(secondPassUnderLimit()), testing::ExitedWithCode(0), "");
}

TEST(CubeSolver, LossWeighsEachDielectricByItsShareOfTheFieldEnergy) {
    // Plates across the whole window (its walls carry no flux), so the field is uniform in
    // each layer: ground below y = 0, conductor 1 at y = 20; eps 4 (tan 0.01) up to 8, eps 2
    // (tan 0.03) from 8 to 20. Series layers: the same D, energies as d / eps, 2 : 6, so the
    // loss is C (0.01 / 4 + 0.03 * 3 / 4) = 0.025 C. A solve with eps tan(delta) in place of
    // eps would give the series 1 / (8/0.04 + 12/0.06) of the loss factors: 0.0222 C.
    CubePlacement p;
    p.resolution = 10;
    p.window = {0, 100, -1, 21, 1.0};
    p.boxes = {{0, 100, 0, 8, 4.0, 0.01},
               {0, 100, 8, 20, 2.0, 0.03},
               {0, 100, 20, 21, -1},
               {0, 100, -1, 0, 0}};
    CubeSolverInput in;
    in.gridStep = 0.1e-6;
    ASSERT_EQ(cubeBuildGrid(p, in), 0);
    ASSERT_EQ(in.dielectricCount, 2);
    CubeResult r;
    ASSERT_EQ(cubeSolve(in, r), kCubeOk);
    ASSERT_EQ(r.loss.size(), 4u);
    // eps0 w / (8/4 + 12/2), w = 100 grid units of 0.1 um, per metre of line.
    const double c = 8.854e-12 * 100 / 8.0;
    EXPECT_NEAR(r.at(1, 1), c, 1e-3 * c);
    EXPECT_NEAR(r.loss[3] / r.at(1, 1), 0.025, 0.025e-3);
    EXPECT_NEAR(r.loss[1], -r.loss[3], 1e-9 * r.loss[3]);  // neutral ground, symmetric
    EXPECT_EQ(r.loss[1], r.loss[2]);
}

TEST(CubeSolver, StripOverPlaneMatrixIsSymmetricWithNeutralGround) {
    CubeResult r;
    ASSERT_EQ(cubeSolve(stripOverPlane(), r), kCubeOk);
    ASSERT_EQ(r.conductorCount, 2);
    EXPECT_EQ(r.at(0, 0) + r.at(0, 1), 0.0);
    EXPECT_EQ(r.at(0, 1), r.at(1, 0));
    EXPECT_LT(r.at(0, 1), 0.0);
    EXPECT_GT(r.at(1, 1), 0.0);
}

}  // namespace
