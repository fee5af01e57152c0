#include "SfemFixture.h"

#include <cmath>

namespace {

// Three rows of nodes: ground at the bottom, conductor 1 in the middle, conductor 2 on top.
GridMesh threePlates(int nx = 6, bool order = true) {
    return GridMesh(nx, 4, 3.0, 2.0, 2.5, {-1, 0, 1, 0, 2}, order);
}

}  // namespace

TEST(SfemElement, RowsOfEveryElementMatrixSumToZero) {
    struct Case {
        double x[6], y[6];
        int type;
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, 0},                                  // right angle
        {{0, 4, 0.3}, {0, 0, 0.2}, 0},                              // obtuse
        {{0, 1, 0.5}, {0, 0, 0.866}, 0},                            // near equilateral
        {{0, 2, 0.4, 1, 1.2, 0.2}, {0, 0, 1.5, 0, 0.75, 0.75}, 1},  // second order
    };
    for (const Case& c : cases) {
        GridMesh g(1, 1, 1.0, 1.0, 3.0, {0, 0}, false);
        FemMesh& mesh = g.engine.mesh.state.topology.mesh;
        const int count = c.type == 1 ? 6 : 3;
        mesh.nodes.assign(count, FemNode{});
        for (int i = 0; i < count; ++i) {
            mesh.nodes[i].x = c.x[i];
            mesh.nodes[i].y = c.y[i];
        }
        FemElement el;
        el.nodes = {0, 1, 2, 3, 4, 5};
        el.type = c.type;
        el.region = 1;
        el.area =
            ((c.x[1] - c.x[0]) * (c.y[2] - c.y[0]) - (c.x[2] - c.x[0]) * (c.y[1] - c.y[0])) / 2;
        double k[36];
        int nodes[6];
        ASSERT_EQ(sfemElementStiffness(g.engine, el, k, nodes), count);
        for (int i = 0; i < count; ++i) {
            double sum = 0, scale = 0;
            for (int j = 0; j < count; ++j) {
                sum += k[i * count + j];
                scale += std::fabs(k[i * count + j]);
                EXPECT_DOUBLE_EQ(k[i * count + j], k[j * count + i]);
            }
            EXPECT_NEAR(sum, 0.0, 1e-13 * scale);
            EXPECT_GT(k[i * count + i], 0.0);
        }
        // Energy of a linear field a x + b y is eps (a^2 + b^2) area, for both orders.
        double v[6], energy = 0;
        for (int i = 0; i < count; ++i) v[i] = 2 * c.x[i] - c.y[i];
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) energy += k[i * count + j] * v[i] * v[j];
        EXPECT_NEAR(energy, 3.0 * 5.0 * std::fabs(el.area), 1e-12);
    }
}

TEST(SfemElement, ZeroAreaElementFailsTheAssembly) {
    GridMesh g = threePlates();
    FemMesh& mesh = g.engine.mesh.state.topology.mesh;
    mesh.elements[3].area = 0.0;
    g.engine.pass = 1;
    EXPECT_EQ(sfemSolveSystem(g.engine), kSfemZeroArea);
}

TEST(SfemAssembly, BandAndDirectSolutionsAgree) {
    GridMesh band = threePlates(9);
    ASSERT_EQ(band.solve(), 0);
    ASSERT_TRUE(band.engine.bandSolver);
    EXPECT_EQ(band.engine.system.outsideProfile, 0);

    GridMesh direct = threePlates(9);
    direct.engine.solverChoice = 1;
    ASSERT_EQ(direct.solve(), 0);
    ASSERT_FALSE(direct.engine.bandSolver);
    ASSERT_EQ(direct.engine.system.rhs.size(), 3u);  // two conductors and one pair
    const int n = band.engine.mesh.state.topology.mesh.nodeCount();
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(band.phi(v, i), direct.phi(v, i), 1e-12) << v << " " << i;
    // The field between the plates is linear: row 1 sits halfway between ground and conductor 1.
    EXPECT_NEAR(band.phi(0, 10 + 3), 0.5, 1e-12);
}

// From kSfemCholmodFromRows rows on, a band system is assembled into compressed rows in its
// band order (no profile of mostly zeros) and factorised by CHOLMOD: the same potentials as
// the direct solver, and the band order stays for a later structure on the same mesh.
TEST(SfemAssembly, LargeBandSystemKeepsItsOrderAndMatchesTheDirectSolver) {
    const int nx = kSfemCholmodFromRows / 5 + 10;  // five rows of nodes
    GridMesh band = threePlates(nx);
    const std::vector<int> order = band.engine.mesh.state.topology.permutation;
    ASSERT_EQ(band.solve(), 0);
    ASSERT_TRUE(band.engine.bandSolver);
    EXPECT_TRUE(band.engine.system.compressed);
    EXPECT_EQ(band.engine.mesh.state.topology.permutation, order);

    GridMesh direct = threePlates(nx);
    direct.engine.solverChoice = 1;
    ASSERT_EQ(direct.solve(), 0);
    const int n = band.engine.mesh.state.topology.mesh.nodeCount();
    ASSERT_GE(n, kSfemCholmodFromRows);
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < n; i += 7)
            ASSERT_NEAR(band.phi(v, i), direct.phi(v, i), 1e-10) << v << " " << i;
    EXPECT_NEAR(band.phi(0, (nx + 1) + nx / 2), 0.5, 1e-10);

    // A new structure on the same mesh (the air solve of the two-frequency flow) is again a
    // band system in the same order.
    ASSERT_EQ(band.solve(), 0);
    EXPECT_TRUE(band.engine.bandSolver);
    EXPECT_EQ(band.engine.mesh.state.topology.permutation, order);
}

TEST(SfemAssembly, NoEntryFallsOutsideTheProfileOfAnOrderedOrUnorderedMesh) {
    for (bool order : {true, false}) {
        GridMesh g = threePlates(12, order);
        g.engine.pass = 1;
        ASSERT_EQ(sfemSolveSystem(g.engine), 0);
        EXPECT_EQ(g.engine.system.outsideProfile, 0);
    }
}

TEST(SfemAssembly, OrderingShortensTheProfile) {
    GridMesh ordered = threePlates(30, true);
    GridMesh plain = threePlates(30, false);
    ordered.engine.pass = plain.engine.pass = 1;
    ASSERT_EQ(sfemSolveSystem(ordered.engine), 0);
    ASSERT_EQ(sfemSolveSystem(plain.engine), 0);
    EXPECT_LT(ordered.engine.system.maxRowLength, plain.engine.system.maxRowLength);
    EXPECT_LE(ordered.engine.system.rowPtr.back(), plain.engine.system.rowPtr.back());
}

TEST(SfemSolverChoice, StorageLimitAndConductorShare) {
    struct Case {
        int n, d;
        double g, limit;
        bool band;
    };
    const Case cases[] = {
        {1000, 50, 0.1, 0, true},       // far below 1e9 bytes
        {2500001, 50, 0.1, 0, false},   // 8 n d just above 1e9
        {2500000, 50, 0.1, 0, true},    // exactly at the limit
        {2500001, 50, 0.25, 0, true},   // a conductor holds a quarter of the nodes
        {2500001, 50, 0.1, 2e9, true},  // a larger limit
        {1000, 50, 0.1, 100, true},     // limits below 1e9 count as 1e9
        {5000000, 0, 0.1, 0, true},     // reused structure: no statistics
    };
    for (const Case& c : cases)
        EXPECT_EQ(sfemChooseBand(c.n, c.d, c.g, c.limit), c.band)
            << c.n << " " << c.g << " " << c.limit;
}

TEST(SfemSolverChoice, EnvironmentAndForcedChoice) {
    struct Case {
        const char* pkx;
        const char* band;
        int forced;
        bool expectBand;
        int choiceAfter;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, true, 0}, {"1", nullptr, 0, false, 1},
        {nullptr, "1", 0, true, 0},     {"1", "1", 0, false, 1},  // both set: the direct solver
        {nullptr, "1", 1, false, 1},  // forced: the environment is not read
    };
    for (const Case& c : cases) {
        ScopedEnv pkx("SFEM_SOLV_PKX", c.pkx), band("SFEM_SOLV_BAND", c.band);
        GridMesh g = threePlates();
        g.engine.solverChoice = c.forced;
        ASSERT_EQ(g.solve(), 0);
        EXPECT_EQ(g.engine.bandSolver, c.expectBand);
        EXPECT_EQ(g.engine.solverChoice, c.choiceAfter);
    }
}

TEST(SfemExcitation, NodeInTwoConductorListsEndsWithTheLaterConductor) {
    GridMesh g = threePlates();
    FemTopology& topo = g.engine.mesh.state.topology;
    const int shared = topo.conductorNodes[1][0];
    topo.conductorNodes[0].push_back(shared);
    g.engine.pass = 1;
    ASSERT_EQ(sfemSolveSystem(g.engine), 0);
    ASSERT_EQ(sfemSetDirichlet(g.engine), 0);
    ASSERT_EQ(sfemExciteConductors(g.engine), 0);
    const int p = sfemRow(g.engine, shared);
    EXPECT_EQ(g.engine.system.rhs[0][p], 0.0);
    EXPECT_EQ(g.engine.system.rhs[1][p], 1.0);
    EXPECT_EQ(g.engine.system.rhs[2][p], 1.0);  // the pair vector is the sum
}

TEST(SfemExcitation, FixedAndDrivenRowsAreDecoupled) {
    for (int choice : {0, 1}) {
        GridMesh g = threePlates();
        g.engine.solverChoice = choice;
        g.engine.pass = 1;
        ASSERT_EQ(sfemSolveSystem(g.engine), 0);
        ASSERT_EQ(sfemSetDirichlet(g.engine), 0);
        ASSERT_EQ(sfemExciteConductors(g.engine), 0);
        const FemTopology& topo = g.engine.mesh.state.topology;
        std::vector<int> fixed = topo.mesh.boundaryNodes;
        for (const auto& list : topo.conductorNodes)
            fixed.insert(fixed.end(), list.begin(), list.end());
        const int n = topo.mesh.nodeCount();
        for (int node : fixed) {
            const int p = sfemRow(g.engine, node);
            EXPECT_EQ(sfemEntry(g.engine, p, p), 1.0);
            for (int r = 0; r < n; ++r) {
                if (r != p) {
                    EXPECT_EQ(sfemEntry(g.engine, r, p), 0.0) << choice << " " << r << " " << p;
                }
            }
        }
    }
}

TEST(SfemExcitation, OutputModeOutsideZeroAndOneIsRefused) {
    GridMesh g = threePlates();
    g.engine.pass = 1;
    ASSERT_EQ(sfemSolveSystem(g.engine), 0);
    g.engine.mesh.state.outputMode = 2;
    EXPECT_EQ(sfemSetDirichlet(g.engine), kSfemBadOutputMode);
    EXPECT_EQ(sfemExciteConductors(g.engine), kSfemBadOutputMode);
}

TEST(SfemSolve, SecondPassReusesTheStructureAndKeepsTheStorage) {
    for (int choice : {0, 1}) {
        GridMesh g = threePlates();
        g.engine.solverChoice = choice;
        g.engine.mesh.state.materials.entries[1].lossTan = 0.02;
        ASSERT_EQ(g.solve(), 0);
        const double phi = g.phi(0, 10);
        const std::vector<int> rowPtr = g.engine.system.rowPtr;
        g.engine.pass = 2;
        ASSERT_EQ(sfemSolveSystem(g.engine), 0);
        ASSERT_EQ(sfemSetDirichlet(g.engine), 0);
        ASSERT_EQ(sfemExciteConductors(g.engine), 0);
        ASSERT_EQ(sfemSolveSystems(g.engine), 0);
        EXPECT_EQ(g.engine.system.rowPtr, rowPtr);
        EXPECT_EQ(g.engine.bandSolver, choice == 0);
        // One material: the potential does not depend on the material value.
        EXPECT_NEAR(g.phi(0, 10), phi, 1e-12);
    }
}

TEST(SfemSolve, BrokenSystemsFailTheSolveInsteadOfGoingOn) {
    struct Case {
        int choice;
        bool zeroFirst;
        const char* message;
    };
    const Case cases[] = {
        {0, true, ""},                                  // first stored value below 1e-20
        {0, false, "Error in Posiveness!"},             // a negative pivot further down
        {1, false, "PKX failed during factorization"},  // the direct solver refuses it
    };
    for (const Case& c : cases) {
        GridMesh g = threePlates();
        g.engine.solverChoice = c.choice;
        g.engine.pass = 1;
        ASSERT_EQ(sfemSolveSystem(g.engine), 0);
        ASSERT_EQ(sfemSetDirichlet(g.engine), 0);
        ASSERT_EQ(sfemExciteConductors(g.engine), 0);
        SfemSystem& s = g.engine.system;
        if (c.zeroFirst) {
            s.values[0] = 0.0;
        } else {
            // A free node (row 1 of the grid) with a negative diagonal.
            const int p = sfemRow(g.engine, 6 + 1 + 3);
            s.values[c.choice == 1 ? s.rowPtr[p] - 1 : s.rowPtr[p]] = -5.0;
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(sfemSolveSystems(g.engine), -1) << c.choice;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos)
            << c.message;
    }
}
