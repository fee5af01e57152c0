#include "CubeGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

CubePlacement placement(double x1, double x2, double y1, double y2, std::vector<CubeBox> boxes) {
    CubePlacement p;
    p.resolution = 1.0 / 0.01;
    p.window = {x1, x2, y1, y2, 1.0};
    p.boxes = std::move(boxes);
    return p;
}

// Edges of an outline as a sorted list, for comparisons independent of chaining order.
std::vector<CubeEdge> sorted(std::vector<CubeEdge> edges) {
    std::sort(edges.begin(), edges.end(), [](const CubeEdge& a, const CubeEdge& b) {
        return std::tie(a.x1, a.y1, a.x2, a.y2) < std::tie(b.x1, b.y1, b.x2, b.y2);
    });
    return edges;
}

TEST(CubeGrid, SingleConductorGivesMergedCounterClockwiseOutlines) {
    // Conductor 1..2 x 1..2 in a 0..3 window; grid units of 0.01.
    CubeSolverInput in;
    ASSERT_EQ(cubeBuildGrid(placement(0, 3, 0, 3, {{1, 2, 1, 2, -1}}), in), 0);
    ASSERT_EQ(in.dielectricCount, 1);
    ASSERT_EQ(in.conductorCount, 1);
    const CubeRegion& conductor = in.regions[1];
    EXPECT_EQ(conductor.value, -1);
    const std::vector<CubeEdge> square = {
        {100, 100, 200, 100}, {200, 100, 200, 200}, {200, 200, 100, 200}, {100, 200, 100, 100}};
    EXPECT_EQ(sorted(conductor.edges), sorted(square));
    // The air outline: the window (counter-clockwise) and the hole (clockwise), 8 edges.
    const std::vector<CubeEdge>& air = in.regions[0].edges;
    EXPECT_EQ(air.size(), 8u);
    for (const CubeEdge& e : square)
        EXPECT_NE(std::find(air.begin(), air.end(), CubeEdge{e.x2, e.y2, e.x1, e.y1}), air.end());
    // Counter-clockwise around the window: signed area positive.
    long twiceArea = 0;
    for (const CubeEdge& e : air) twiceArea += e.x1 * e.y2 - e.x2 * e.y1;
    EXPECT_EQ(twiceArea, 2 * (300 * 300 - 100 * 100));
}

TEST(CubeGrid, EdgesCloserThanHalfAGridUnitSnapTogether) {
    // 1.004 and 1.0049 both snap to 100 grid units; 1.006 snaps to 101.
    CubeGrid grid = cubeGridNew(placement(0, 3, 0, 3, {}));
    cubeGridAddBox(grid, {1.004, 2, 1, 2, 2.0}, 100);
    cubeGridAddBox(grid, {1.0049, 2, 0.5, 1, 3.0}, 100);
    EXPECT_EQ(grid.xBreaks, (std::vector<long>{0, 100, 200, 300}));
    cubeGridAddBox(grid, {1.006, 2, 2, 2.5, 4.0}, 100);
    EXPECT_EQ(grid.xBreaks, (std::vector<long>{0, 100, 101, 200, 300}));
}

TEST(CubeGrid, LaterBoxWinsAndClippedOrEmptyBoxesAreSkipped) {
    CubeGrid grid = cubeGridNew(placement(0, 4, 0, 4, {}));
    cubeGridAddBox(grid, {0, 4, 0, 2, 4.0}, 100);     // dielectric
    cubeGridAddBox(grid, {1, 3, 1, 3, -1}, 100);      // conductor over it
    cubeGridAddBox(grid, {5, 6, 0, 1, -2}, 100);      // outside the window
    cubeGridAddBox(grid, {1, 1.001, 0, 1, -3}, 100);  // zero width after snapping
    auto materialAt = [&](double x, double y) {
        const long gx = static_cast<long>(x * 100), gy = static_cast<long>(y * 100);
        int c = 0, r = 0;
        while (grid.xBreaks[c + 1] <= gx) ++c;
        while (grid.yBreaks[r + 1] <= gy) ++r;
        return grid.materials[grid.at(r, c)];
    };
    EXPECT_EQ(materialAt(1.5, 1.5), -1);  // conductor hides the dielectric
    EXPECT_EQ(materialAt(0.5, 1.5), 4.0);
    EXPECT_EQ(materialAt(1.5, 2.5), -1);
    EXPECT_EQ(materialAt(0.5, 3.5), 1.0);
    EXPECT_EQ(grid.materials.size(), 3u);  // window, dielectric, conductor: skipped ones add none
}

TEST(CubeGrid, SeparateBoxesOfOneConductorFormOneOutline) {
    CubeSolverInput in;
    ASSERT_EQ(
        cubeBuildGrid(
            placement(0, 5, 0, 3, {{1, 2, 1, 2, -1}, {3, 4, 1, 2, -1}, {0, 5, 0, 0.5, 0}}), in),
        0);
    ASSERT_EQ(in.conductorCount, 2);
    // Descending values: ground (0) is conductor 0, then -1 with both squares.
    EXPECT_EQ(in.regions[in.dielectricCount].value, 0);
    EXPECT_EQ(in.regions[in.dielectricCount + 1].value, -1);
    EXPECT_EQ(in.regions[in.dielectricCount + 1].edges.size(), 8u);
}

TEST(CubeGrid, DielectricRegionsAreSplitByConnectivityAndInterfacesMatch) {
    // Two slabs of one permittivity separated by a conductor wall: two regions of value 3.
    CubeSolverInput in;
    ASSERT_EQ(cubeBuildGrid(placement(0, 3, 0, 1, {{0, 3, 0, 1, 3.0}, {1, 2, 0, 1, -1}}), in), 0);
    ASSERT_EQ(in.dielectricCount, 2);
    EXPECT_EQ(in.regions[0].value, 3.0);
    EXPECT_EQ(in.regions[1].value, 3.0);
    EXPECT_EQ(in.regions[0].edges.size(), 4u);
    // A vertex where three materials meet is kept: the interface splits at the conductor.
    CubeSolverInput layered;
    ASSERT_EQ(
        cubeBuildGrid(placement(0, 3, 0, 2, {{0, 3, 0, 1, 4.0}, {1, 2, 1, 1.5, -1}}), layered), 0);
    ASSERT_EQ(layered.dielectricCount, 2);
    const auto& below = layered.regions[0].edges;  // the 4.0 slab, visited first
    EXPECT_EQ(layered.regions[0].value, 4.0);
    EXPECT_EQ(below.size(), 6u);  // bottom, right, three pieces of the top, left
}

TEST(CubeGrid, NoConductorInsideTheWindowIsReported) {
    CubeSolverInput in;
    EXPECT_EQ(cubeBuildGrid(placement(0, 1, 0, 1, {{2, 3, 2, 3, -1}, {0, 1, 0, 0.5, 2.0}}), in), 1);
    // A conductor painted over entirely is gone as well.
    EXPECT_EQ(
        cubeBuildGrid(placement(0, 1, 0, 1, {{0.2, 0.4, 0.2, 0.4, -1}, {0, 1, 0, 1, 2.0}}), in), 1);
}

}  // namespace
