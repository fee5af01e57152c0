// Systems whose stored right-hand sides would not fit are streamed: no vector is kept and the
// capacitance comes from the charges of each block of excitations. It must match the stored
// road's energies on every storage and solver, on a mesh with several coupled conductors.
#include "SfemFixture.h"

#include <algorithm>
#include <cmath>

namespace {

// Ground below, conductors on rows between free rows, the last on top: every pair couples.
GridMesh ladder(int nx, int conductors = 4) {
    std::vector<int> rows{-1};
    for (int k = 1; k <= conductors; ++k) rows.insert(rows.end(), {0, k});
    return GridMesh(nx, 2 * conductors, 3.0, conductors, 2.5, rows);
}

struct Road {
    int solverChoice;  // 1: the sparse direct solver
    int nx;            // nx 400 makes more than 3000 rows: the band storage goes to CHOLMOD
    int conductors;    // 8 gives 36 stored vectors: CHOLMOD solves them in two blocks
};

}  // namespace

TEST(SfemStreamed, MatchesTheStoredSolveOnEveryRoad) {
    for (const Road road : {Road{0, 20, 4}, Road{0, 400, 4}, Road{1, 20, 4}, Road{0, 200, 8}}) {
        GridMesh stored = ladder(road.nx, road.conductors),
                 streamed = ladder(road.nx, road.conductors);
        stored.engine.solverChoice = streamed.engine.solverChoice = road.solverChoice;
        stored.engine.storedBudget = 1e12;
        streamed.engine.storedBudget = 0.0;
        ASSERT_EQ(stored.solve(), 0);
        ASSERT_EQ(streamed.solve(), 0);
        ASSERT_FALSE(stored.engine.system.streamed);
        ASSERT_TRUE(streamed.engine.system.streamed);
        EXPECT_TRUE(streamed.engine.system.rhs.empty());  // nothing of mesh size per excitation
        for (int row : {-1, 2}) {
            ASSERT_EQ(sfemCapacitanceMatrix(stored.engine, 0, row), 0);
            ASSERT_EQ(sfemCapacitanceMatrix(streamed.engine, 0, row), 0);
            const std::vector<double>& a = stored.engine.solution;
            const std::vector<double>& b = streamed.engine.solution;
            ASSERT_EQ(a.size(), b.size());
            double scale = 0;
            for (double v : a) scale = std::max(scale, std::fabs(v));
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(b[i], a[i], 1e-9 * scale)
                    << road.nx << " " << road.solverChoice << " row " << row << " entry " << i;
        }
        // Neighbours couple, and the matrix is not just its diagonal.
        EXPECT_LT(streamed.engine.solution[1], 0.0);
    }
}

TEST(SfemStreamed, TheBudgetDecidesFromTheStoredVectorsSize) {
    struct Case {
        int n, nc;
        double budget;
        bool streams;
    };
    const Case cases[] = {
        {1000, 2, 1e9, false},                // 3 vectors of 1001 doubles
        {1000, 2, 3 * 1001 * 8.0, false},     // exactly the budget
        {1000, 2, 3 * 1001 * 8.0 - 1, true},  // one byte short
        {280000, 200, 4e9, true},             // a 200-strip bus: 20100 vectors, 45 GB
        {45000, 32, 512e6, false},            // 528 vectors, 190 MB
    };
    for (const Case& c : cases)
        EXPECT_EQ(sfemStreams(c.n, c.nc, c.budget), c.streams) << c.n << " " << c.nc;
}

TEST(SfemStreamed, SecondPassAndWhatNeedsTheKeptSolutions) {
    GridMesh g = ladder(20);
    g.engine.storedBudget = 0.0;
    g.engine.mesh.state.materials.entries[1].lossTan = 0.01;
    ASSERT_EQ(g.solve(), 0);
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, -1), 0);
    const std::vector<double> first = g.engine.solution;
    // A second (conductance) pass on the same structure rebuilds the moved columns instead of
    // adding to them: one material everywhere, so G is C times 2 pi tan(delta).
    g.engine.pass = 2;
    ASSERT_EQ(sfemSolveSystem(g.engine), 0);
    ASSERT_EQ(sfemSetDirichlet(g.engine), 0);
    ASSERT_EQ(sfemExciteConductors(g.engine), 0);
    ASSERT_EQ(sfemSolveSystems(g.engine), 0);
    ASSERT_EQ(sfemCapacitanceMatrix(g.engine, 0, -1), 0);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(g.engine.solution[i], first[i] * kTwoPi * 0.01, 1e-12 * first[0]) << i;
    // The charge estimate and the solution file need the solutions: refused, not invented.
    EXPECT_EQ(sfemChargeMatrix(g.engine), -1);
    ScratchDir dir;
    EXPECT_EQ(writeSolutionDat(g.engine, dir.file("s.dat"), 0), -1);
}
