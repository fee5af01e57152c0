#include "MeshFixture.h"
#include "RegionBuilderSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

const char* kWindow = "WINDOW X1=-10; Y1=0; X2=10; Y2=10; DIEL=1;\n";

bool hasSegment(const GeometryLists& lists, double x1, double y1, double x2, double y2) {
    int a = sfemFindPointNear(lists, x1, y1), b = sfemFindPointNear(lists, x2, y2);
    return a >= 0 && b >= 0 && sfemFindPointPair(lists, a, b) >= 0;
}

TEST(RegionBuilder, StackedBoxesOfOnePermittivityJoinWhenTheyTouch) {
    struct Case {
        const char* upper;
        size_t regions;
    } cases[] = {
        {"BOX name=\"b\"; CX=0; CY=1.5; w=20; h=1; diel=4;\n", 1u},  // touching
        {"BOX name=\"b\"; CX=0; CY=1.6; w=20; h=1; diel=4;\n", 2u},  // gap of 0.1
        {"BOX name=\"b\"; CX=0; CY=1.5; w=20; h=1; diel=3;\n", 2u},  // other material
    };
    for (const Case& c : cases) {
        MeshCase m;
        ASSERT_EQ(m.read(std::string("BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n") +
                         c.upper + "BOX name=\"s\"; CX=0; CY=5; w=1; h=0.1; volt=1;\n" + kWindow),
                  0);
        const PolygonSet& regions = m.ctx.state.geometry.regions;
        ASSERT_EQ(regions.size(), c.regions) << c.upper;
        if (c.regions == 1) {
            EXPECT_NEAR(contourArea(regions[0]), 40.0, 1e-9);
        }
    }
}

TEST(RegionBuilder, GroundPlaneBelowAllConductorsLiftsTheWindowBottom) {
    // The plane spans the window width and reaches below it: the window bottom moves to just
    // above the plane's bottom, and the plane is cut to half its height inside the window.
    MeshCase m;
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    const GeometryLists& lists = m.ctx.lists;
    EXPECT_DOUBLE_EQ(lists.points[0].y, -0.1 + 1e-9);
    EXPECT_DOUBLE_EQ(lists.points[2].y, 10.0);
    // The plane's outline from -0.05 to 0 across the whole window, grounded (marker 1).
    EXPECT_TRUE(hasSegment(lists, -10, -0.05, 10, -0.05));
    int corner = sfemFindPointNear(lists, 10, 0);
    ASSERT_GE(corner, 0);
    EXPECT_EQ(lists.points[corner].marker, 1);
    EXPECT_EQ(m.ctx.state.conductorCount, 3);
}

TEST(RegionBuilder, InterfaceBetweenEqualMaterialsIsRemovedUnlessItSpansTheWindow) {
    // a (4) and c (4) are separate regions because b (3) stands between them in the file.
    const std::string partial =
        "BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
        "BOX name=\"b\"; CX=-5; CY=1.5; w=10; h=1; diel=3;\n"
        "BOX name=\"c\"; CX=5; CY=1.5; w=10; h=1; diel=4;\n"
        "BOX name=\"s\"; CX=0; CY=5; w=1; h=0.1; volt=1;\n";
    const std::string full =
        "BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
        "BOX name=\"b\"; CX=0; CY=3.5; w=20; h=1; diel=3;\n"
        "BOX name=\"c\"; CX=0; CY=1.5; w=20; h=1; diel=4;\n"
        "BOX name=\"s\"; CX=0; CY=5; w=1; h=0.1; volt=1;\n";
    struct Case {
        const std::string* text;
        bool postMerge;
        bool kept;
    } cases[] = {{&partial, false, false}, {&full, false, true}, {&full, true, false}};
    for (const Case& c : cases) {
        std::unique_ptr<ScopedEnv> env;
        if (c.postMerge) env = std::make_unique<ScopedEnv>("SFEM_POSTGPC_MERGE", "1");
        MeshCase m;
        ASSERT_EQ(m.read(*c.text + kWindow), 0);
        bool partialLine = c.text == &partial;
        double x1 = partialLine ? 0 : -10;
        EXPECT_EQ(hasSegment(m.ctx.lists, x1, 1, 10, 1), c.kept) << partialLine << c.postMerge;
        if (partialLine) {
            EXPECT_TRUE(hasSegment(m.ctx.lists, -10, 1, 0, 1));  // 4 against 3 stays
        }
    }
}

TEST(RegionBuilder, ConductorPolygonGetsAHoleWhenItsFirstFourVerticesPass) {
    struct Case {
        const char* polygon;
        int holeKind;
    } cases[] = {
        // A house: square with a roof point; its first four vertices are a square.
        {"POLYGON name=\"p\"; N=5; XN=0; YN=2; XN=1; YN=2; XN=1; YN=3; XN=0.5; YN=3.5; XN=0; YN=3; "
         "volt=1;\n",
         1},
        // A diamond: every vertex sits on a centre line of the four.
        {"POLYGON name=\"p\"; N=4; XN=0.5; YN=2; XN=1; YN=2.5; XN=0.5; YN=3; XN=0; YN=2.5; "
         "volt=1;\n",
         -1},
    };
    for (const Case& c : cases) {
        MeshCase m;
        ASSERT_EQ(m.read(std::string("BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n") +
                         c.polygon + kWindow),
                  0);
        ASSERT_EQ(m.ctx.lists.holes.size(), 1u);
        EXPECT_EQ(m.ctx.lists.holes[0].holeKind, c.holeKind);
        Contour shape;
        for (int i = 0; i < m.ctx.state.geometry.polygons[0].vertexCount; ++i) {
            shape.x.push_back(m.ctx.state.geometry.polygons[0].xs[i]);
            shape.y.push_back(m.ctx.state.geometry.polygons[0].ys[i]);
        }
        EXPECT_TRUE(contourContains(shape, m.ctx.lists.holes[0].x, m.ctx.lists.holes[0].y));
    }
}

// A point of the graph a rounding off a slanted segment it does not split leaves a sliver the
// mesher refines without end: the strip pieces' corners on a grounded conductor's slanted edges
// (a shield of one return, not listed under CAPACITANCE), and a piece edge that passes a
// conductor's corner on a straight slanted side. Every slanted segment is split at them.
TEST(RegionBuilder, SlantedSegmentsAreSplitAtEveryPointOnThem) {
    const char* cases[] = {
        // A trapezoid with a corner in the middle of its right side.
        "POLYGON name=\"s\"; N=5; XN=523.2; YN=62.662; XN=615.393; YN=62.662; XN=611.6335; "
        "YN=75.59; XN=607.874; YN=88.518; XN=530.719; YN=88.518; volt=1;\n",
        // A grounded hexagon beside a strip whose corners cut its slanted sides in pieces.
        "POLYGON name=\"g\"; N=6; XN=300; YN=40; XN=340; YN=40; XN=360; YN=75; XN=340; YN=110; "
        "XN=300; YN=110; XN=280; YN=75; volt=0;\n"
        "BOX name=\"s\"; CX=450; CY=61.3; w=60; h=3.7; volt=1;\n"
        "BOX name=\"t\"; CX=450; CY=90.1; w=60; h=4.3; volt=1;\n",
    };
    for (const char* shapes : cases) {
        MeshCase m;
        ASSERT_EQ(m.read(std::string("BOX name=\"a\"; CX=500; CY=75; w=1000; h=150; diel=4.9;\n") +
                         shapes + "WINDOW X1=0; Y1=0; X2=1000; Y2=150; DIEL=1;\n" +
                         "CAPACITANCE s; t;\n"),
                  0);
        const GeometryLists& lists = m.ctx.lists;
        for (const GeomSegment& s : lists.segments) {
            const GeomPoint &a = lists.points[s.a], &b = lists.points[s.b];
            const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            if (std::fabs(dx) <= 1e-9 || std::fabs(dy) <= 1e-9) continue;
            for (size_t k = 0; k < lists.points.size(); ++k) {
                const GeomPoint& p = lists.points[k];
                const double along = (dx * (p.x - a.x) + dy * (p.y - a.y)) / (length * length);
                const double off = std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / length;
                EXPECT_FALSE(along > 1e-9 && along < 1 - 1e-9 && off < 1e-6 * length)
                    << shapes << "point " << k << " (" << p.x << ", " << p.y
                    << ") lies inside the segment " << s.a << "-" << s.b << " (marker " << s.marker
                    << ")";
            }
        }
        ASSERT_EQ(sfemMesh(m.ctx, nullptr), 0) << shapes;
        EXPECT_LT(m.ctx.state.topology.mesh.nodes.size(), 100000u) << shapes;
    }
}

TEST(RegionBuilder, NarrowPiecesGetNumberedInterfaceMarkers) {
    MeshCase m;
    ASSERT_EQ(m.read("BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
                     "BOX name=\"t1\"; CX=0; CY=1.05; w=20; h=0.1; diel=3;\n"
                     "BOX name=\"t2\"; CX=0; CY=1.15; w=20; h=0.1; diel=2;\n"
                     "BOX name=\"s\"; CX=0; CY=5; w=1; h=0.1; volt=1;\n" +
                     std::string(kWindow)),
              0);
    std::set<int> narrow;
    for (const GeomSegment& s : m.ctx.lists.segments)
        if (s.marker < kNarrowMarkerBase) narrow.insert(s.marker);
    EXPECT_EQ(narrow, (std::set<int>{-1001, -1002}));
}

TEST(RegionBuilder, NarrowPieceBesideATallEnoughConductorKeepsPlainInterfaces) {
    // The 0.1-high layer touches the conductor's height range and is at least half as tall
    // as the conductor's smallest side (0.1).
    MeshCase m;
    ASSERT_EQ(m.read("BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
                     "BOX name=\"t1\"; CX=0; CY=1.05; w=20; h=0.1; diel=3;\n"
                     "BOX name=\"s\"; CX=0; CY=1.15; w=1; h=0.1; volt=1;\n" +
                     std::string(kWindow)),
              0);
    for (const GeomSegment& s : m.ctx.lists.segments) EXPECT_GE(s.marker, 0);
}

TEST(RegionBuilder, ScanRefusesGeometryOfGroundPlanesOnly) {
    MeshCase m;
    testing::internal::CaptureStderr();
    int status = m.read(
        "SFEM_GEOM_SCAN=1;\n"
        "BOX name=\"g1\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
        "BOX name=\"a\"; CX=0; CY=0.5; w=20; h=1; diel=4;\n"
        "BOX name=\"g2\"; CX=0; CY=1.05; w=20; h=0.1; volt=0;\n" +
        std::string(kWindow));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Input has too many ground planes");
    EXPECT_EQ(status, -1);
}

TEST(RegionBuilder, ScanFitsTheWindowBetweenTwoPlanes) {
    // Conductors span y from -0.1 (bottom plane) to 2.1 (top plane): m = 2.2 * 5, o = 0.11.
    MeshCase m;
    ASSERT_EQ(m.read("SFEM_GEOM_SCAN=1;\n"
                     "BOX name=\"g1\"; CX=0; CY=-0.05; w=20; h=0.1; volt=0;\n"
                     "BOX name=\"a\"; CX=0; CY=1; w=20; h=2; diel=4;\n"
                     "BOX name=\"s\"; CX=0; CY=1; w=1; h=0.1; volt=1;\n"
                     "BOX name=\"g2\"; CX=0; CY=2.05; w=20; h=0.1; volt=0;\n"
                     "WINDOW X1=-10; Y1=-5; X2=10; Y2=10; DIEL=1;\n"),
              0);
    EXPECT_NEAR(m.ctx.state.geometry.y1, -0.1 - 0.11, 1e-12);
    EXPECT_NEAR(m.ctx.state.geometry.y2, 2.1 + 0.11, 1e-12);
}

TEST(RegionBuilder, MaterialTableHoldsWindowRegionsAndSeeds) {
    MeshCase m;
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    const FemState& s = m.ctx.state;
    ASSERT_EQ(s.geometry.regions.size(), 1u);
    EXPECT_DOUBLE_EQ(s.materials.entries[1].epsilon, 1.0);
    EXPECT_DOUBLE_EQ(s.materials.entries[2].epsilon, 4.0);
    EXPECT_EQ(s.materialCount, static_cast<int>(m.ctx.lists.seeds.size()));
    EXPECT_EQ(s.materials.entries.size(), 1u + m.ctx.lists.seeds.size() + 5u);
    EXPECT_EQ(s.geometry.regions[0].flag, 1);
}

TEST(RegionBuilder, RectangleBuilderWithoutClipping) {
    ScopedEnv env("SFEM_NONGPC", "1");
    MeshCase m;
    ASSERT_EQ(m.read(coupledMicrostrip()), 0);
    EXPECT_EQ(m.ctx.state.conductorCount, 3);
    EXPECT_EQ(m.ctx.lists.holes.size(), 3u);
    EXPECT_EQ(m.ctx.state.materialCount, 2);  // window seed and the substrate
    EXPECT_DOUBLE_EQ(m.ctx.lists.scale, 10.1);
}

}  // namespace

namespace {

// A dielectric polygon reaching far past the window (a block's top at 1.6e13) is the part of
// it inside the window: its corners there came out beyond the mesher's range ("Bad input
// geometry"). Its sides inside keep their x exactly.
TEST(RegionBuilder, DielectricPolygonBeyondTheWindowIsCutToIt) {
    MeshCase m;
    ASSERT_EQ(m.read(std::string("POLYGON name=\"blk\"; NUMPTS=4; XN=2.5; YN=1; XN=30; YN=1; "
                                 "XN=30; YN=1.6e13; XN=2.5; YN=1.6e13; DIEL=3;\n"
                                 "BOX name=\"s\"; CX=0; CY=0.5; w=1; h=0.1; volt=1;\n") +
                     kWindow),
              0);
    const PolygonSet& regions = m.ctx.state.geometry.regions;
    ASSERT_EQ(regions.size(), 1u);
    const Contour& block = regions[0];
    double area = std::fabs(contourArea(block));
    // x from 2.5 to the window's side at 10, y from 1 to its top at 10.
    EXPECT_NEAR(area, 7.5 * 9.0, 1e-9);
    for (int i = 0; i < block.vertexCount(); ++i) {
        EXPECT_LE(block.y[i], 10.0);
        EXPECT_TRUE(block.x[i] == 2.5 || block.x[i] == 10.0) << block.x[i];
    }
    TriangleIo in, out;
    ASSERT_EQ(sfemTriangleInput(m.ctx, in), 0);
    EXPECT_EQ(mtriTriangulate(in, out, 1.0, "", "-pqjLuenzA", 1.0), 0);
}

}  // namespace
