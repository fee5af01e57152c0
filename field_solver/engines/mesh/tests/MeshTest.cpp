/*
 * Exercises the mesher from the size test on a single triangle up to the files it writes. The
 * fixture reads the coupled microstrip and meshes it, and its tests then check shape, area,
 * markers, materials, adjacency and repeatability through the one context in m. The later tests
 * call the triangulator directly or set options around the read; geometry has to be read before
 * sfemMesh or sfemWriteMesh can run on it. Expected areas are worked out from the dimensions of
 * the input.
 */
#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Longest admissible edge of an equilateral triangle whose first corner lies at (t, 0).
double longestAdmissibleEdge(const TriangleIo& input, double meshFact, double t) {
    // The bisection relies on the test being monotonic in the edge: true means the triangle is too
    // large and lowers hi, false raises lo. After 200 halvings the interval is at the resolution
    // of a double, so lo is the longest accepted edge to rounding. A limit above 1e3 would come
    // back as 1e3.
    double lo = 0.0, hi = 1e3;
    for (int i = 0; i < 200; ++i) {
        double L = (lo + hi) / 2.0;
        double p1[2] = {t, 0.0}, p2[2] = {t + L, 0.0},
               p3[2] = {t + L / 2.0, L * std::sqrt(3.0) / 2.0};
        (sfemTriangleTest(input, meshFact, p1, p2, p3) ? hi : lo) = L;
    }
    return lo;
}

// The limit on L^3 is proportional to the mesh factor, so doubling the factor must scale L by
// about 1.26, with or without an outline.
TEST(SizeTest, DoublingTheMeshFactorGrowsTheLongestEdgeByTheCubeRootOfTwo) {
    TriangleIo plain;
    plain.holeList = {0.0, 0.0};
    plain.numberOfHoles = 1;
    TriangleIo outlined = plain;
    outlined.outlineFlag = 1;
    outlined.outlineCount = 1;
    outlined.outlines = {-0.5, -0.1, -0.5, 0.1, 0.5, 0.1, 0.5, -0.1};
    for (const TriangleIo* input : {&plain, &outlined})
        for (double t : {0.3, 2.0, 10.0}) {
            double one = longestAdmissibleEdge(*input, 1.0, t);
            double two = longestAdmissibleEdge(*input, 2.0, t);
            EXPECT_NEAR(two / one, std::cbrt(2.0), 1e-9) << t;
        }
    // Far from every conductor: L^3 = (t^3 / 20 + 0.1) a with c = 1.
    EXPECT_NEAR(longestAdmissibleEdge(plain, 1.0, 10.0), std::cbrt(1000.0 / 20.0 + 0.1), 1e-9);
}

// Each outline is measured against its own conductor's hole: a hole before it in the list (a
// conductor with one hole per layer part, a hole kept from the mesher) must not shift it.
TEST(SizeTest, OutlineIsPairedWithItsOwnHole) {
    TriangleIo single;
    single.holeList = {0.0, 0.0};
    single.numberOfHoles = 1;
    single.outlineFlag = 1;
    single.outlineCount = 1;
    single.outlines = {-0.5, -0.1, -0.5, 0.1, 0.5, 0.1, 0.5, -0.1};
    TriangleIo owned = single;
    owned.holeList = {40.0, 40.0, 0.0, 0.0};  // another conductor's hole comes first
    owned.numberOfHoles = 2;
    owned.outlineHoles = {0.0, 0.0};
    TriangleIo byIndex = owned;
    // Without this entry the outline is paired by position, here with the hole at (40, 40). The
    // edge allowed then has to exceed 1.5 times the right one, which shows that the match with
    // single depends on outlineHoles.
    byIndex.outlineHoles.clear();
    for (double t : {0.3, 2.0}) {
        EXPECT_NEAR(longestAdmissibleEdge(owned, 1.0, t), longestAdmissibleEdge(single, 1.0, t),
                    1e-9)
            << t;
        EXPECT_GT(longestAdmissibleEdge(byIndex, 1.0, t),
                  1.5 * longestAdmissibleEdge(single, 1.0, t))
            << t;
    }
}

// GoogleTest builds a new fixture for each test, so a test may remesh m without affecting the
// others. A fatal failure in SetUp skips the test body.
struct MeshedMicrostrip : public ::testing::Test {
    MeshCase m;
    void SetUp() override {
        ASSERT_EQ(m.read(coupledMicrostrip()), 0);
        ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
    }
    const FemMesh& mesh() const { return m.ctx.state.topology.mesh; }
};

// Takes the angle at each corner from the cross and dot products of the two edges leaving it. The
// absolute cross product makes the result independent of winding, and atan2 covers obtuse corners
// as well. Corners (0, 0), (1, 0) and (0, 1) give 90, 45 and 45, so 45 is returned.
double minimumAngleDegrees(const FemMesh& mesh, const FemElement& e) {
    const FemNode* p[3] = {&mesh.nodes[e.nodes[0]], &mesh.nodes[e.nodes[1]],
                           &mesh.nodes[e.nodes[2]]};
    double smallest = 180.0;
    for (int i = 0; i < 3; ++i) {
        const FemNode *a = p[i], *b = p[(i + 1) % 3], *c = p[(i + 2) % 3];
        double ux = b->x - a->x, uy = b->y - a->y, vx = c->x - a->x, vy = c->y - a->y;
        double angle = std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180.0 / M_PI;
        smallest = std::min(smallest, angle);
    }
    return smallest;
}

TEST_F(MeshedMicrostrip, EveryTriangleKeepsTheShapeBound) {
    // Guards the loop: with no elements, worst would stay at 180 and pass.
    ASSERT_GT(mesh().elementCount(), 100);
    double worst = 180.0;
    for (const FemElement& e : mesh().elements)
        worst = std::min(worst, minimumAngleDegrees(mesh(), e));
    EXPECT_GE(worst, 20.0 - 1e-9);
}

TEST_F(MeshedMicrostrip, ElementsCoverTheWindowLessTheConductors) {
    // Window 20 x (10 + 0.1 - 1e-9); the plane keeps the upper half of what lies inside,
    // 20 x (0.05 - 0.5e-9); strips 2 x 0.05.
    double expected = 20.0 * (10.1 - 1e-9) - 20.0 * (0.05 - 0.5e-9) - 2 * 1.0 * 0.05;
    // The expected area comes to 200.9 - 1e-8. That offset is ten times the tolerance, so the 1e-9
    // terms above cannot be dropped.
    double total = 0.0;
    for (const FemElement& e : mesh().elements) {
        EXPECT_GT(e.area, 0.0);
        total += e.area;
    }
    EXPECT_NEAR(total, expected, 1e-9);
}

TEST_F(MeshedMicrostrip, NodesOnConductorOutlinesCarryTheirConductorMarker) {
    struct Strip {
        double left, right, bottom, top;
        int marker;
    } strips[] = {{-1.5, -0.5, 1.0, 1.05, 3}, {0.5, 1.5, 1.0, 1.05, 4}, {-10, 10, -0.05, 0.0, 1}};
    int onOutline = 0;
    for (const FemNode& n : mesh().nodes)
        for (const Strip& s : strips) {
            // Both conditions are needed: a node at (-1.5, 5) is in line with the left strip's
            // side but not on the strip, and a node within a rectangle need not be on its outline.
            bool inside = n.x >= s.left - 1e-12 && n.x <= s.right + 1e-12 &&
                          n.y >= s.bottom - 1e-12 && n.y <= s.top + 1e-12;
            bool edge = std::fabs(n.x - s.left) < 1e-12 || std::fabs(n.x - s.right) < 1e-12 ||
                        std::fabs(n.y - s.bottom) < 1e-12 || std::fabs(n.y - s.top) < 1e-12;
            if (inside && edge) {
                ++onOutline;
                EXPECT_EQ(n.marker, s.marker) << n.x << " " << n.y;
            }
        }
    EXPECT_GT(onOutline, 40);
    const FemTopology& t = m.ctx.state.topology;
    // Reading this input counts three conductors; after meshing, the grounded plane is left out
    // and two remain. The assert is fatal because the loop below indexes the node lists.
    ASSERT_EQ(t.conductorListCount(), 2);
    EXPECT_EQ(m.ctx.state.conductorCount, 2);
    for (int c = 0; c < 2; ++c)
        for (int node : t.conductorNodes[c]) EXPECT_EQ(mesh().nodes[node].marker, c + 3);
    for (int node : mesh().boundaryNodes) EXPECT_EQ(mesh().nodes[node].marker, 1);
}

TEST_F(MeshedMicrostrip, ElementsTakeTheMaterialOfTheirRegion) {
    const std::vector<MaterialEntry>& table = m.ctx.state.materials.entries;
    int substrate = 0, air = 0;
    for (const FemElement& e : mesh().elements) {
        // The centroid lies strictly inside its triangle, so it tells the material apart even when
        // a corner is on an interface. Heights level with the strips or the plane fall in neither
        // branch.
        double y =
            (mesh().nodes[e.nodes[0]].y + mesh().nodes[e.nodes[1]].y + mesh().nodes[e.nodes[2]].y) /
            3;
        ASSERT_GE(e.region, 1);
        ASSERT_LT(e.region, static_cast<int>(table.size()));
        if (y > 0.0 && y < 1.0) {
            EXPECT_DOUBLE_EQ(table[e.region].epsilon, 4.0);
            ++substrate;
        } else if (y > 1.05 || y < -0.05) {
            EXPECT_DOUBLE_EQ(table[e.region].epsilon, 1.0);
            ++air;
        }
    }
    EXPECT_GT(substrate, 10);
    EXPECT_GT(air, 10);
}

TEST_F(MeshedMicrostrip, AdjacencyRowsAreSymmetricAndAscending) {
    const FemTopology& t = m.ctx.state.topology;
    const int n = mesh().nodeCount();
    // rowStart[0] holds the node count, and entries 1 to n + 1 hold 1-based starts into columns,
    // whose values are 1-based node numbers too. With rowStart {2, 1, 2, 3} and columns {2, 1},
    // row 0 is {2}, row 1 is {1}, and the last start is the size of columns plus one.
    ASSERT_EQ(t.rowStart.size(), static_cast<size_t>(n) + 2);
    EXPECT_EQ(t.rowStart[0], n);
    EXPECT_EQ(t.rowStart[n + 1], static_cast<int>(t.columns.size()) + 1);
    auto row = [&](int j) {
        return std::vector<int>(t.columns.begin() + t.rowStart[j + 1] - 1,
                                t.columns.begin() + t.rowStart[j + 2] - 1);
    };
    for (int j = 0; j < n; ++j) {
        std::vector<int> r = row(j);
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
        EXPECT_TRUE(std::adjacent_find(r.begin(), r.end()) == r.end());
        for (int other : r) {
            // Column values count from 1 while row() takes an index from 0, hence the shift here
            // and the j + 1 below. The binary search needs the ascending order checked above.
            std::vector<int> back = row(other - 1);
            EXPECT_TRUE(std::binary_search(back.begin(), back.end(), j + 1));
        }
    }
}

TEST_F(MeshedMicrostrip, ARerunGivesTheSameMesh) {
    MeshCase again;
    ASSERT_EQ(again.read(coupledMicrostrip()), 0);
    ASSERT_EQ(sfemMesh(again.ctx, nullptr), 0);
    const TriangleIo& a = m.ctx.state.topology.triangulation;
    const TriangleIo& b = again.ctx.state.topology.triangulation;
    EXPECT_EQ(a.pointList, b.pointList);
    EXPECT_EQ(a.pointMarkerList, b.pointMarkerList);
    EXPECT_EQ(a.triangleList, b.triangleList);
    EXPECT_EQ(a.triangleAttributeList, b.triangleAttributeList);
}

TEST_F(MeshedMicrostrip, ASecondMeshRefinesTheFirst) {
    const int nodes = mesh().nodeCount();
    // This has to be a copy: the remesh puts its result in the same place, and a reference would
    // compare the new mesh with itself.
    const TriangleIo first = m.ctx.state.topology.triangulation;
    ASSERT_EQ(sfemMeshDomain(m.ctx), 0);
    ASSERT_EQ(sfemBuildMesh(m.ctx, nullptr), 0);
    EXPECT_GE(mesh().nodeCount(), nodes);
    // The old points stay, in their old numbers.
    const TriangleIo& second = m.ctx.state.topology.triangulation;
    // Must come first and be fatal, since std::equal reads as many values from the second list as
    // the first one has.
    ASSERT_GE(second.pointList.size(), first.pointList.size());
    EXPECT_TRUE(
        std::equal(first.pointList.begin(), first.pointList.end(), second.pointList.begin()));
    double total = 0.0;
    int substrate = 0;
    for (const FemElement& e : mesh().elements) {
        total += e.area;
        double y =
            (mesh().nodes[e.nodes[0]].y + mesh().nodes[e.nodes[1]].y + mesh().nodes[e.nodes[2]].y) /
            3;
        if (y > 0.0 && y < 1.0) {
            EXPECT_DOUBLE_EQ(m.ctx.state.materials.entries[e.region].epsilon, 4.0);
            ++substrate;
        }
    }
    EXPECT_GT(substrate, 10);
    EXPECT_NEAR(total, 20.0 * (10.1 - 1e-9) - 20.0 * (0.05 - 0.5e-9) - 0.1, 1e-9);
}

TEST(Mesher, SixNodeElementsPutTheirMidNodesOnTheEdges) {
    MeshCase m;
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    m.ctx.state.elementNodes = 6;
    ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
    const FemMesh& mesh = m.ctx.state.topology.mesh;
    EXPECT_EQ(m.ctx.state.topology.triangulation.numberOfCorners, 6);
    for (const FemElement& e : mesh.elements) {
        EXPECT_EQ(e.type, 1);
        for (int i = 0; i < 3; ++i) {
            // Mid node i lies on the edge from corner i to corner i + 1, where the element
            // matrix takes it (the triangulator's own list numbers it after the corner
            // opposite).
            const FemNode& a = mesh.nodes[e.nodes[i]];
            const FemNode& b = mesh.nodes[e.nodes[(i + 1) % 3]];
            const FemNode& mid = mesh.nodes[e.nodes[3 + i]];
            EXPECT_DOUBLE_EQ(mid.x, (a.x + b.x) / 2);
            EXPECT_DOUBLE_EQ(mid.y, (a.y + b.y) / 2);
        }
    }
}

TEST(Mesher, SwitchesAreReadAsTheTriangulatorReadsThem) {
    int status = 0;
    std::string built = mtriBuildSwitches(2.0, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(built, "-pqLnez -a1.7321  ");  // sqrt(3) * 4 / 4, left-aligned in 8
    testing::internal::CaptureStderr();
    mtriBuildSwitches(0.0, &status);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: [mtriMeshLib] Mesh density must be larger than 0.\n");
    EXPECT_NE(status, 0);
}

TEST(Mesher, TheRunsMaximumAreaReachesTheMesherOnlyWithoutSwitches) {
    MeshCase plain, limited;
    ASSERT_EQ(plain.read(coupledMicrostrip()), 0);
    ASSERT_EQ(limited.read(coupledMicrostrip()), 0);
    // If sfemMesh applied this limit, the area of about 200.9 would need over two million
    // triangles, so equal counts show that it has no effect there.
    limited.ctx.link.maxArea = 1e-4;
    ASSERT_EQ(sfemMesh(plain.ctx, nullptr), 0);
    ASSERT_EQ(sfemMesh(limited.ctx, nullptr), 0);
    EXPECT_EQ(plain.ctx.state.topology.mesh.elementCount(),
              limited.ctx.state.topology.mesh.elementCount());

    // Without switches the density d bounds every area by sqrt(3) d^2 / 4.
    TriangleIo square, out;
    square.pointList = {0, 0, 1, 0, 1, 1, 0, 1};
    square.pointMarkerList = {1, 1, 1, 1};
    square.numberOfPoints = 4;
    square.segmentList = {0, 1, 1, 2, 2, 3, 3, 0};
    square.segmentMarkerList = {1, 1, 1, 1};
    square.numberOfSegments = 4;
    // With both strings empty the density of 0.1 sets the limit: sqrt(3) * 0.01 / 4 is about
    // 0.00433, so the unit square needs at least 230 triangles.
    ASSERT_EQ(mtriTriangulate(square, out, 0.1, "", "", 1.0), 0);
    const double bound = std::sqrt(3.0) * 0.01 / 4.0;
    double total = 0.0;
    for (int t = 0; t < out.numberOfTriangles; ++t) {
        const int* c = &out.triangleList[3 * t];
        const double* p = out.pointList.data();
        // The area is signed: a clockwise triangle would slip under the bound below but reduce the
        // total, which has to come to 1.
        double area = ((p[2 * c[1]] - p[2 * c[0]]) * (p[2 * c[2] + 1] - p[2 * c[0] + 1]) -
                       (p[2 * c[2]] - p[2 * c[0]]) * (p[2 * c[1] + 1] - p[2 * c[0] + 1])) /
                      2.0;
        EXPECT_LE(area, bound * (1 + 1e-12));
        total += area;
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_GE(out.numberOfTriangles, static_cast<int>(1.0 / bound));
}

TEST(Mesher, WriteMeshDumpsTheMeshOfTheGeometry) {
    MeshCase m;
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    m.ctx.link.meshBase = m.dir.file("shown.lcf");
    // No sfemMesh call goes before this, as sfemWriteMesh makes the mesh itself. The output names
    // replace the .lcf ending of meshBase.
    ASSERT_EQ(sfemWriteMesh(m.ctx, nullptr), 0);
    std::string node = readText(m.dir.file("shown.node"));
    int count = std::atoi(node.c_str());
    EXPECT_EQ(count, m.ctx.state.topology.mesh.nodeCount());
    EXPECT_GT(count, 100);
    EXPECT_FALSE(readText(m.dir.file("shown.ele")).empty());
    EXPECT_FALSE(readText(m.dir.file("shown.part")).empty());
}

TEST(Mesher, InputItCannotMeshIsBadGeometry) {
    TriangleIo none, collinear, dangling, out;
    collinear.pointList = {0, 0, 1, 0, 2, 0};
    collinear.numberOfPoints = 3;
    // Copied for its point count of 3. The points are then replaced by a proper triangle, which
    // leaves the segment ending at point 7 as the reason for refusal.
    dangling = collinear;
    dangling.pointList = {0, 0, 1, 0, 0, 1};
    dangling.segmentList = {0, 7};
    dangling.numberOfSegments = 1;
    for (TriangleIo* in : {&none, &collinear, &dangling}) {
        testing::internal::CaptureStderr();
        int status = mtriTriangulate(*in, out, 1.0, "", "-pqzA", 1.0);
        std::string err = testing::internal::GetCapturedStderr();
        if (in == &collinear) {
            // Nothing to mesh but no fault either: no triangles.
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out.numberOfTriangles, 0);
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_EQ(err, "Error: [mtriMeshLib] Bad input geometry.\n");
    }
}

TEST(Mesher, MeshDataVariableWritesTheGeometryTableAndInputFiles) {
    // Has to be set before the read, which already writes the table and strip.poly; the mesh files
    // are checked after sfemMesh.
    ScopedEnv env("FEM_MESH_DATA", "1");
    MeshCase m;
    m.ctx.link.geometryFile = m.dir.file("strip.rlgrp");
    m.ctx.link.meshBase = m.dir.file("mesh.lcf");
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    // One table line per seed: the window's and the substrate piece's.
    std::string table = readText(m.dir.file("case_table.dat"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2);
    EXPECT_EQ(table.substr(0, 4), "1 \t ");
    std::string geometry = readText(m.dir.file("strip.poly"));
    EXPECT_EQ(geometry.substr(0, 7), "# ==== ");
    ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0);
    std::string input = readText(m.dir.file("mesh.poly"));
    EXPECT_NE(input.find("0.001000"), std::string::npos);  // region lines of a mesh input
    EXPECT_FALSE(readText(m.dir.file("mesh.node")).empty());
    EXPECT_FALSE(readText(m.dir.file("mesh.mlog")).empty());
}

}  // namespace
