/*
 * Feeds a hand-made mesh of two triangles to the dump writers and to sfemBuildMesh, with no mesher
 * involved, so that files and records can be compared with values worked out by hand. The record
 * tests put the triangulation straight into the context's state, set the counts or geometry flags
 * that matter, and then build. Node numbers are zero-based in elements, boundary lists and
 * conductor lists, but 1-based in the neighbour rows. The last test joins both halves by having
 * the build write the dumps itself.
 */
#include "MeshFixture.h"

#include <gtest/gtest.h>

namespace {

// Unit square cut along its diagonal 0-2: triangle 0 (0, 1, 2) in region 2, triangle 1
// (0, 2, 3) in region 1. Node 0 is grounded, node 1 belongs to conductor 1.
TriangleIo twoTriangles() {
    TriangleIo t;
    t.pointList = {0, 0, 1, 0, 1, 1, 0, 1};
    t.pointMarkerList = {1, 3, 0, 2};
    t.numberOfPoints = 4;
    t.triangleList = {0, 1, 2, 0, 2, 3};
    t.triangleAttributeList = {2, 1};
    t.numberOfTriangles = 2;
    t.numberOfCorners = 3;
    t.numberOfRegions = 2;
    return t;
}

TEST(MeshDumps, NodeEleAndPartFilesAreWrittenExactly) {
    ScratchDir dir;
    // The writer replaces the extension, so case.lcf leads to case.node, case.ele and case.part.
    ASSERT_EQ(writeMeshNodeEle(dir.file("case.lcf"), twoTriangles(), 3), 0);
    EXPECT_EQ(readText(dir.file("case.node")),
              "4  2  1  0\n"
              "0  0.0000000000e+00  0.0000000000e+00  1\n"
              "1  1.0000000000e+00  0.0000000000e+00  3\n"
              "2  1.0000000000e+00  1.0000000000e+00  0\n"
              "3  0.0000000000e+00  1.0000000000e+00  2\n");
    EXPECT_EQ(readText(dir.file("case.ele")),
              "2  3  1\n"
              "0 0  1  2  2 \n"
              "1 0  2  3  1 \n");
    // The .part rows hold the region less one: triangle 0 in region 2 gives 1, triangle 1 in
    // region 1 gives 0.
    EXPECT_EQ(readText(dir.file("case.part")), "2  3\n0  1\n1  0\n");
}

TEST(MeshDumps, DisplayModeDropsTheNodeAndEleHeaders) {
    ScratchDir dir;
    ScopedEnv env("SFEM_SOLUTION_DISPLAY", "1");
    ASSERT_EQ(writeMeshNodeEle(dir.file("plain"), twoTriangles(), 3), 0);  // no "." in the name
    // With its header the file would start with the node count 4; here it starts with the row of
    // node 0.
    EXPECT_EQ(readText(dir.file("plain.node")).substr(0, 2), "0 ");
    EXPECT_EQ(readText(dir.file("plain.ele")).substr(0, 2), "0 ");
    // The .part file keeps its header in this mode.
    EXPECT_EQ(readText(dir.file("plain.part")).substr(0, 5), "2  3\n");
}

TEST(MeshDumps, PolyFileOfTheGeometryLists) {
    ScratchDir dir;
    GeometryLists lists;
    // Points are x, y and marker; segments are two point indices and a marker. A hole's third
    // value does not reach the file.
    lists.points = {{0, 0, 2}, {1, 0, 2}, {1, 1, 3}};
    lists.segments = {{0, 1, 2}, {1, 2, 3}, {2, 0, 0}};
    lists.holes = {{0.5, 0.25, -1}};
    lists.seeds = {{0.25, 0.1, 4.0, 2}};
    ASSERT_EQ(writeTrianglePoly(dir.file("geo.rlgrp"), nullptr, &lists), 0);
    std::string path = dir.file("geo.poly");
    EXPECT_EQ(readText(path), "# ==== " + path +
                                  " \n"
                                  "3 2 0 1\n"
                                  "0  0.000000  0.000000  2\n"
                                  "1  1.000000  0.000000  2\n"
                                  "2  1.000000  1.000000  3\n"
                                  "3  1 \n"
                                  "0  0  1  2\n"
                                  "1  1  2  3\n"
                                  "2  2  0  0\n"
                                  "1 \n"
                                  "0  0.500000  0.250000\n"
                                  "1\n"
                                  "0  0.250000  0.100000 1  -101.000000\n"
                                  "\n");
    testing::internal::CaptureStderr();
    // A name without a dot is refused here, whereas writeMeshNodeEle accepts one and appends its
    // extensions.
    EXPECT_EQ(writeTrianglePoly("nodot", nullptr, &lists), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File name is in error \n");
}

TEST(MeshRecords, SharedEdgeNodesAreNeighboursOnce) {
    MeshCase m;
    m.ctx.state.topology.triangulation = twoTriangles();
    m.ctx.state.conductorCount = 1;
    ASSERT_EQ(sfemBuildMesh(m.ctx, nullptr), 0);
    const FemTopology& t = m.ctx.state.topology;
    // Rows (1-based neighbours): 0 -> 2 3 4; 1 -> 1 3; 2 -> 1 2 4; 3 -> 1 3.
    EXPECT_EQ(t.rowStart, (std::vector<int>{4, 1, 4, 6, 9, 11}));
    // Nodes 0 and 2 share both triangles, yet each is listed once in the other's row. Row 0 takes
    // positions 1 to 3 and row 1 starts at 4; the last start, 11, is one past the ten entries.
    EXPECT_EQ(t.columns, (std::vector<int>{2, 3, 4, 1, 3, 1, 2, 4, 1, 3}));
    EXPECT_EQ(t.mesh.boundaryNodes, (std::vector<int>{0}));
    ASSERT_EQ(t.conductorListCount(), 1);
    // Marker 3 is the first conductor, so node 1 lands in list 0.
    EXPECT_EQ(t.conductorNodes[0], (std::vector<int>{1}));
    EXPECT_DOUBLE_EQ(t.mesh.elements[0].area, 0.5);
    // twoTriangles() sets no areas; the build must write them back to the triangulation as well as
    // to the elements.
    EXPECT_DOUBLE_EQ(t.triangulation.triangleAreaList[1], 0.5);
    // Without a stack or a file geometry every element is in region 1.
    EXPECT_EQ(t.mesh.elements[0].region, 1);
}

// The count given beforehand is replaced by the number of conductors found in the markers. They
// must run on from 3 without a gap: 3 and 4 give two, while 4 alone leaves conductor 1 empty and
// fails.
TEST(MeshRecords, ConductorCountFollowsTheMarkersMet) {
    struct Case {
        std::vector<int> markers;
        int status;
        int conductors;
    } cases[] = {
        {{1, 0, 0, 1}, 0, 0},  // no conductor marker at all
        {{1, 3, 4, 0}, 0, 2},
        {{1, 4, 0, 0}, kMeshEmptyConductor, 0},  // conductor 1 has no node
    };
    for (const Case& c : cases) {
        MeshCase m;
        m.ctx.state.topology.triangulation = twoTriangles();
        m.ctx.state.topology.triangulation.pointMarkerList = c.markers;
        // Differs from every expected count, so a build that left it alone would be noticed.
        m.ctx.state.conductorCount = 3;
        testing::internal::CaptureStderr();
        EXPECT_EQ(sfemBuildMesh(m.ctx, nullptr), c.status);
        testing::internal::GetCapturedStderr();
        // After a failure the count is not checked, so the last row's 0 is only a filler.
        if (c.status == 0) {
            EXPECT_EQ(m.ctx.state.conductorCount, c.conductors);
        }
    }
}

TEST(MeshRecords, ARegionWithoutMeshedPiecesCountsOnceAndWithinTheTable) {
    struct Case {
        int materialCount;
        int tableSize;
        int expected;
    } cases[] = {{2, 4, 3}, {4, 4, 4}};
    // The unmeshed region raises the count from 2 to 3, but a count of 4 stays at 4 because the
    // table has only four entries.
    for (const Case& c : cases) {
        MeshCase m;
        m.ctx.state.topology.triangulation = twoTriangles();
        m.ctx.state.hasGeometry = true;
        Contour unused = rectangleContour(-1, -1, 2, 2, 3.0);
        unused.flag = 0;  // no piece of it was meshed
        m.ctx.state.geometry.regions = {unused};
        m.ctx.state.materials.entries.resize(c.tableSize);
        m.ctx.state.materialCount = c.materialCount;
        ASSERT_EQ(sfemBuildMesh(m.ctx, nullptr), 0);
        EXPECT_EQ(m.ctx.state.materialCount, c.expected);
        EXPECT_EQ(m.ctx.state.topology.mesh.elements[1].region, 2);
    }
}

int reverseOrder(const std::vector<int>& xadj, const std::vector<int>&, std::vector<int>& order) {
    int n = static_cast<int>(xadj.size()) - 1;
    for (int i = n - 1; i >= 0; --i) order.push_back(i);
    return 0;
}

TEST(MeshRecords, OrderingBecomesThePermutation) {
    MeshCase m;
    m.ctx.state.topology.triangulation = twoTriangles();
    ASSERT_EQ(sfemBuildMesh(m.ctx, reverseOrder), 0);
    EXPECT_EQ(m.ctx.state.topology.permutation, (std::vector<int>{3, 2, 1, 0}));
}

TEST(MeshRecords, ElementTypesAndTheirNodeCounts) {
    // Indexed by element type. Types 3 and 7 have no nodes, but asking for them still returns
    // status 0.
    const int expected[] = {3, 6, 6, 0, 4, 8, 4, 0};
    for (int type = 0; type < 8; ++type) {
        // Starts at a value no type yields, so an output left unwritten fails the comparison.
        int n = -1;
        EXPECT_EQ(sfemElementNodeCount(type, &n), 0);
        EXPECT_EQ(n, expected[type]) << type;
    }
}

TEST(MeshRecords, MeshDataVariableWritesTheDumpsOfTheMesh) {
    ScratchDir dir;
    ScopedEnv env("FEM_MESH_DATA", "1");
    MeshCase m;
    m.ctx.link.meshBase = dir.file("run.lcf");
    m.ctx.state.topology.triangulation = twoTriangles();
    ASSERT_EQ(sfemBuildMesh(m.ctx, nullptr), 0);
    // Triangle 0 came in with region 2, so its 0 here shows that the dump is written after the
    // build has reassigned the regions.
    EXPECT_EQ(readText(dir.file("run.part")), "2  3\n0  0\n1  0\n");  // both regions now 1
}

}  // namespace
