// The QST cross-section: outlines, tags, joined rectangles, planes, the skin-depth rings and the
// polygon helpers.
#include "DenseMatrix.h"
#include "QstFixture.h"
#include "QstTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QstPolygon polygon(std::initializer_list<std::pair<double, double>> points) {
    QstPolygon p;
    for (const auto& [x, y] : points) p.vertices.push_back({x, y, 0});
    return p;
}

int build(QstRun&, QstGeometry& g, QstBox& box, int mode, double f) {
    qstInitGeometry(g);
    g.mode = mode;
    return qstBuildGeometry(nullptr, f, g, box, qstRunInputs());
}

// Distance of a point inside the unit square from its outline.
double depth(const QstVertex& v) {
    return std::min({v.x, 1 - v.x, v.y, 1 - v.y});
}

// A unit square, skin depth 1e-3: rings of a quarter skin depth, each 1.6 times the one
// before, down to 8 skin depths (ring k ends S_k = 0.25e-3 (1.6^(k+1) - 1) / 0.6 deep: 0.25,
// 0.65, 1.29, 2.31, 3.95, 6.57, 10.76 skin depths, then the core); each side of a ring cut from
// both corners into pieces as long as the ring is thick, half a skin depth at least, growing
// threefold towards the middle of the side.
TEST(QstGeometryTest, RingsOfASquareGrowInwardAndTheirPiecesFromTheCorners) {
    QstGeometry g;
    QstConductorEntry entry;
    entry.group = 1;
    entry.skinDepth = 1e-3;
    entry.polygons.push_back(polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_EQ(qstSubdivideConductor(g, entry), 0);
    const std::vector<QstPolygon>& pieces = g.entries[0].polygons;
    std::vector<double> starts{0};  // depth of each ring's outer side
    for (int k = 0; k < 7; ++k) starts.push_back(0.25e-3 * (std::pow(1.6, k + 1) - 1) / 0.6);
    std::map<int, int> perRing;
    std::map<int, double> shortest;  // the shortest outer side of a piece in each ring
    double area = 0;
    for (size_t k = 0; k + 1 < pieces.size(); ++k) {
        const QstVertex &a = pieces[k].vertices[1], &b = pieces[k].vertices[2];
        int ring = -1;
        for (int r = 0; r < 7; ++r)
            if (std::fabs(depth(a) - starts[static_cast<size_t>(r)]) < 1e-12) ring = r;
        ASSERT_GE(ring, 0) << "piece " << k << " starts " << depth(a) << " deep";
        ++perRing[ring];
        const double side = std::hypot(b.x - a.x, b.y - a.y);
        shortest[ring] = perRing[ring] == 1 ? side : std::min(shortest[ring], side);
        EXPECT_GT(qstPolygonArea(pieces[k]), 0);
        area += qstPolygonArea(pieces[k]);
    }
    ASSERT_EQ(perRing.size(), 7u);
    for (int ring = 0; ring < 7; ++ring) {
        // Four alike sides, graded from both corners.
        EXPECT_EQ(perRing[ring] % 4, 0) << ring;
        EXPECT_GE(perRing[ring], 4 * 8) << ring;
        const double thickness = 0.25e-3 * std::pow(1.6, ring);
        EXPECT_NEAR(shortest[ring], std::max(0.5e-3, thickness), 1e-12) << ring;
    }
    // The core closes the partition of the square.
    area += qstPolygonArea(pieces.back());
    EXPECT_NEAR(area, 1.0, 1e-12);
    EXPECT_NEAR(depth(pieces.back().vertices[0]), starts[7], 1e-12);
    // Every piece has its own row.
    for (size_t k = 0; k < pieces.size(); ++k)
        EXPECT_EQ(pieces[k].globalIndex, static_cast<int>(k));
}

// A round outline has no corners: each side of a 64-gon stays one piece per ring.
TEST(QstGeometryTest, SidesOfARoundOutlineAreNotCut) {
    QstGeometry g;
    QstConductorEntry entry;
    entry.group = 1;
    entry.skinDepth = 1e-3;
    QstPolygon circle;
    for (int k = 0; k < 64; ++k)
        circle.vertices.push_back(
            {0.5 * std::cos(k * M_PI / 32), 0.5 * std::sin(k * M_PI / 32), 0});
    entry.polygons.push_back(circle);
    ASSERT_EQ(qstSubdivideConductor(g, entry), 0);
    // Seven rings of 64 pieces and the core.
    EXPECT_EQ(g.entries[0].polygons.size(), 7u * 64 + 1);
}

TEST(QstGeometryTest, ThinSkinAgainstSizeDecidesTheSubdivision) {
    QstRun run;
    // 0.1 mm square at 1 Hz: delta = 66 mm, area / (perimeter delta) far below 1.
    run.rectangle(1, 0, 0, 1e-4, 1e-4);
    // A 64-gon at 1 GHz (delta 2.1 um): more than 60 vertices, so one piece per edge and ring.
    run.circle(0, 5e-3, 0, 0.5e-3, 64);
    QstGeometry g;
    QstBox box;
    ASSERT_EQ(build(run, g, box, kQstVolume, 1), 0);
    EXPECT_EQ(g.entries[0].polygons.size(), 1u);
    ASSERT_EQ(build(run, g, box, kQstVolume, 1e9), 0);
    const size_t pieces = g.entries[1].polygons.size();
    EXPECT_EQ((pieces - 1) % 64, 0u);
    EXPECT_GE((pieces - 1) / 64, 6u);
    // The 0.1 mm square (50 delta across) is cut into rings too.
    EXPECT_GT(g.entries[0].polygons.size(), 1u);
}

TEST(QstGeometryTest, TouchingRectanglesJoinInSurfaceModeOnly) {
    QstRun run;
    run.settings.LOCATIONAWARESR = 1;
    run.gc.count = 9;
    run.rectangle(1, 0, 0, 1e-3, 1e-3).SR = 1234;
    run.rectangle(1, 0, 1e-3, 1e-3, 1e-3).SR = 5678;
    QstGeometry g;
    QstBox box;
    ASSERT_EQ(build(run, g, box, kQstSurface, 1e9), 0);
    ASSERT_EQ(g.entryCount(), 1);
    const std::vector<QstVertex>& v = g.entries[0].polygons[0].vertices;
    const double mm = 1e-3;
    const double expected[6][3] = {{0, 0, 1},       {mm, 0, 2},     {mm, mm, 6},
                                   {mm, 2 * mm, 7}, {0, 2 * mm, 8}, {0, mm, 4}};
    ASSERT_EQ(v.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(v[k].x, expected[k][0], 1e-15) << k;
        EXPECT_NEAR(v[k].y, expected[k][1], 1e-15) << k;
        EXPECT_EQ(v[k].tag, expected[k][2]) << k;
    }
    ASSERT_EQ(build(run, g, box, kQstVolume, 1e9), 0);
    EXPECT_EQ(g.entryCount(), 2);
}

TEST(QstGeometryTest, PlanesSpanTheScaledWidthAndSurfaceModeDropsTheBackPlane) {
    QstRun run;
    run.addLayer(0.2e-3, 4.2);
    run.addLayer(0.3e-3, 1.0);
    run.addBackPlane(35e-6);
    run.addSubstrate(50e-6);
    run.addTopPlane(20e-6);
    run.rectangle(1, 0, 0.2e-3, 0.4e-3, 35e-6);
    QstGeometry g;
    QstBox box;
    ASSERT_EQ(build(run, g, box, kQstSurface, 1e9), 0);
    // Conductor, substrate, top plane.
    ASSERT_EQ(g.entryCount(), 3);
    EXPECT_NEAR(box.planeSize, 3 * 0.4e-3, 1e-15);
    EXPECT_NEAR(box.stackHeight, 0.5e-3, 1e-15);
    const std::vector<QstVertex>& sub = g.entries[1].polygons[0].vertices;
    EXPECT_NEAR(sub[0].y, -50e-6, 1e-15);
    EXPECT_NEAR(sub[2].y, 0, 1e-15);
    // The surface planes' core, cut by the zones, reaches three times the farthest conductor
    // face's height over a plane beyond the conductors: 0.3 mm from the strip's bottom to the
    // top plane, so 0.4 + 2 x 3 x 0.3 mm, wider than the plane size of 1.2 mm; the planes go on
    // to sixty times that height, 0.4 + 2 x 60 x 0.3 mm; centred on the strip.
    EXPECT_NEAR(box.planeCore, 2.2e-3, 1e-15);
    EXPECT_NEAR(sub[1].x - sub[0].x, 36.4e-3, 1e-14);
    EXPECT_NEAR(sub[0].x + sub[1].x, 0.4e-3, 1e-15);
    EXPECT_NEAR(g.entries[2].polygons[0].vertices[0].y, 0.5e-3, 1e-15);
    for (int k = 1; k < 3; ++k) EXPECT_EQ(g.entries[k].group, 0);

    // Volume mode keeps the back plane below the substrate and scales by the plane size.
    ASSERT_EQ(build(run, g, box, kQstVolume, 1), 0);
    ASSERT_EQ(g.entryCount(), 4);
    const double H = 10 * 0.4e-3;
    EXPECT_NEAR(g.entries[1].polygons[0].vertices[0].y, -(35e-6 + 50e-6) / H, 1e-12);
    EXPECT_NEAR(g.entries[0].skinDepth, qstSkinDepth(kCopper, 1) / H, 1e-12);
}

TEST(QstGeometryTest, BrokenInputEndsWithItsCode) {
    {
        QstRun run;
        ConductorRecord& c = run.rectangle(1, 0, 0, 1e-3, 1e-3);
        std::strcpy(c.shape, "CIRCLE");
        QstGeometry g;
        QstBox box;
        EXPECT_EQ(build(run, g, box, kQstVolume, 1), -1076);
    }
    for (double f : {1.0, 1e9}) {
        // Clockwise: refused with its conductor at any frequency, before a filament is made.
        QstRun run;
        run.polygon(1, {{0, 0}, {0, 1e-3}, {1e-3, 1e-3}, {1e-3, 0}});
        run.rectangle(0, 2e-3, 0, 1e-3, 1e-3);
        QstGeometry g;
        QstBox box;
        ComplexMatrix* zp = nullptr;
        qstInitGeometry(g);
        testing::internal::CaptureStderr();
        EXPECT_EQ(qstBuildGeometry(&zp, f, g, box, qstRunInputs()), kQstFatal) << f;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ORLA Error: [QST] Polygon input must have counter-clockwise order\n"
                  "ORLA input error: conductor 1: its POLYGON points run clockwise\n");
        EXPECT_EQ(zp, nullptr);
    }
    {
        QstRun run;
        run.settings.LOCATIONAWARESR = 1;
        run.gc.count = 2;
        run.rectangle(1, 0, 0, 1e-3, 1e-3).SR = 1131;
        QstGeometry g;
        QstBox box;
        testing::internal::CaptureStdout();
        EXPECT_EQ(build(run, g, box, kQstVolume, 1), kQstFatal);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Referring to a nonexisting GCModel.\n");
        // Digits within the models read become the tags, vertex 0 the thousands.
        run.conductors[0].SR = 1121;
        ASSERT_EQ(build(run, g, box, kQstSurface, 1), 0);
        const std::vector<QstVertex>& v = g.entries[0].polygons[0].vertices;
        EXPECT_EQ(v[0].tag * 1000 + v[1].tag * 100 + v[2].tag * 10 + v[3].tag, 1121);
    }
}

TEST(QstGeometryTest, InwardOffsetKeepsShapeAndRefusesWhatDoesNotFit) {
    // A straight vertex (0.5, 0) on the bottom edge moves straight up.
    const QstPolygon p = polygon({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}});
    QstPolygon inner;
    ASSERT_TRUE(qstOffsetPolygon(p, 0.1, &inner));
    const double expected[5][2] = {{0.1, 0.1}, {0.5, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(inner.vertices[k].x, expected[k][0], 1e-15);
        EXPECT_NEAR(inner.vertices[k].y, expected[k][1], 1e-15);
    }
    EXPECT_FALSE(qstOffsetPolygon(p, 0.6, &inner));
    // Clockwise order moves the edges outward: refused.
    const QstPolygon clockwise = polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    EXPECT_FALSE(qstOffsetPolygon(clockwise, 0.1, &inner));
}

TEST(QstGeometryTest, PolygonHelpers) {
    const QstPolygon square = polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    EXPECT_DOUBLE_EQ(qstPolygonArea(square), 4);
    EXPECT_DOUBLE_EQ(qstPerimeter(square), 8);
    EXPECT_TRUE(qstPointInPolygon(square, 1, 1));
    EXPECT_FALSE(qstPointInPolygon(square, 3, 1));
    EXPECT_FALSE(qstSelfIntersects(square));
    EXPECT_TRUE(qstSelfIntersects(polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}})));
    // Two vertical edges on one line that overlap.
    EXPECT_TRUE(qstSelfIntersects(
        polygon({{0, 0}, {1, 0}, {1, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 1}, {0, 1}})));
}

}  // namespace
