#include "MeshFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The scale of the open stack below (five layer heights) and its domain's top over that scale
// (kSfemOpenTopHeights layer heights).
constexpr double kScale = 5 * 100e-6;
constexpr double kTop = kSfemOpenTopHeights / 5;
// A height or width in metres over that scale.
constexpr double scaled(double metres) {
    return metres / kScale;
}

// Microstrip stack: one 100 um layer of permittivity 4 on a back plane, no top plane.
struct StackCase {
    MeshCase m;
    LayerRecord layer{};
    PlaneRecord back{}, top{};
    StackRecord stack{};
    StackCase() {
        layer.thickness = 100.0;  // micrometres, as the session holds them
        layer.epsilon = 4.0;
        layer.lossTan = 0.01;
        back.thickness = 1e-5;
        stack.layerCount = 1;
        stack.layers = &layer;
        stack.backPlane = &back;
        stack.topPlane = &top;
        m.ctx.stack = &stack;
    }
    static ConductorRecord rect(int group, double x, double z, double w, double h) {
        ConductorRecord c{};
        std::strcpy(c.shape, "RECT");
        c.groupID = static_cast<int16_t>(group);
        c.originX = x;
        c.originZ = z;
        c.width = w;
        c.height = h;
        return c;
    }
};

TEST(StackGeometry, OutlineLayersAndAirAboveAStackWithoutTopPlane) {
    StackCase s;
    ASSERT_EQ(sfemSetGeometry(s.m.ctx, kInputStack, 0, nullptr), 0);
    const GeometryLists& lists = s.m.ctx.lists;
    // Two layers with the air: 6 outline points, 6 outline segments and one interface.
    ASSERT_EQ(lists.points.size(), 6u);
    EXPECT_EQ(lists.segments.size(), 7u);
    EXPECT_DOUBLE_EQ(lists.scale, kScale);
    EXPECT_DOUBLE_EQ(lists.points[2].y, scaled(100e-6));  // layer top over the scale
    EXPECT_DOUBLE_EQ(lists.points[3].y, kTop);            // top corners moved to the domain's top
    EXPECT_EQ(lists.points[0].marker, 1);                 // back plane: grounded bottom
    EXPECT_EQ(lists.points[3].marker, 2);
    EXPECT_EQ(s.m.ctx.state.materialCount, 2);
    ASSERT_EQ(lists.seeds.size(), 2u);
    EXPECT_DOUBLE_EQ(lists.seeds[0].y, scaled(50e-6));
    EXPECT_DOUBLE_EQ(s.m.ctx.state.materials.entries[1].epsilon, 4.0);
    EXPECT_EQ(s.m.ctx.state.lossMode, 1);  // a lossy layer: G from the energies
    EXPECT_DOUBLE_EQ(s.m.ctx.state.materials.entries[2].lossTan, 0.0);  // the air is lossless
    EXPECT_DOUBLE_EQ(s.layer.thickness, 100.0);  // the caller's stack is left alone
}

TEST(StackGeometry, LayersOfOnePermittivityButOtherLossStayRegionsOfTheirOwn) {
    StackCase s;
    LayerRecord layers[2] = {s.layer, s.layer};
    layers[1].lossTan = 0.0;
    s.stack.layers = layers;
    s.stack.layerCount = 2;
    s.top.thickness = 1e-5;  // a lid: no air layer, both layers eps 4
    ASSERT_EQ(sfemSetGeometry(s.m.ctx, kInputStack, 0, nullptr), 0);
    EXPECT_EQ(s.m.ctx.state.materialCount, 2);
    ASSERT_EQ(s.m.ctx.lists.seeds.size(), 2u);  // one per layer, their interface between
    EXPECT_DOUBLE_EQ(s.m.ctx.state.materials.entries[1].lossTan, 0.01);
    EXPECT_DOUBLE_EQ(s.m.ctx.state.materials.entries[2].lossTan, 0.0);
    EXPECT_EQ(s.m.ctx.state.lossMode, 1);
}

TEST(StackGeometry, ConductorsAddOutlinesAndHoles) {
    StackCase s;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    ConductorRecord on = StackCase::rect(1, -50e-6, 100e-6, 100e-6, 10e-6);     // on the layer
    ConductorRecord across = StackCase::rect(2, 100e-6, 90e-6, 100e-6, 20e-6);  // through it
    ConductorRecord trap = on;
    std::strcpy(trap.shape, "TRAPZ");
    EXPECT_EQ(sfemAddConductor(s.m.ctx, trap), kUnsupportedShape);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, on), 0);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, across), 0);
    const GeometryLists& lists = s.m.ctx.lists;
    // One outline and hole, then one of each per layer part of the conductor across.
    ASSERT_EQ(lists.outlines.size(), 3u);
    ASSERT_EQ(lists.holes.size(), 3u);
    EXPECT_NEAR(lists.holes[0].y, scaled(105e-6), 1e-12);
    EXPECT_NEAR(lists.holes[1].y, scaled(95e-6), 1e-12);
    EXPECT_NEAR(lists.holes[2].y, scaled(105e-6), 1e-12);
    const double bottom[3] = {scaled(100e-6), scaled(90e-6), scaled(100e-6)},
                 top[3] = {scaled(110e-6), scaled(100e-6), scaled(110e-6)};
    for (size_t k = 0; k < 3; ++k) {
        const ConductorOutline& o = lists.outlines[k];
        EXPECT_NEAR(o.y[0], bottom[k], 1e-12) << k;  // bottom left, top left, top right, ...
        EXPECT_NEAR(o.y[1], top[k], 1e-12) << k;
        EXPECT_NEAR(o.holeX, lists.holes[k].x, 1e-12) << k;
        EXPECT_NEAR(o.holeY, lists.holes[k].y, 1e-12) << k;
        EXPECT_NEAR(o.x[3] - o.x[0], scaled(100e-6), 1e-12) << k;
    }
    EXPECT_EQ(lists.points.back().marker, 4);  // group 2
}

TEST(StackGeometry, SliverOfAConductorBelowALayerTopGetsNoOutline) {
    // 0.5 um of the strip lie below the layer top, 19.5 um above it: both parts are holes, only
    // the larger part is an outline (the sliver would set the element size of the whole mesh).
    StackCase s;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, StackCase::rect(1, 0.0, 99.5e-6, 100e-6, 20e-6)), 0);
    const GeometryLists& lists = s.m.ctx.lists;
    ASSERT_EQ(lists.holes.size(), 2u);
    ASSERT_EQ(lists.outlines.size(), 1u);
    EXPECT_NEAR(lists.outlines[0].y[0], scaled(100e-6), 1e-12);  // from the layer top
    EXPECT_NEAR(lists.outlines[0].y[1], scaled(119.5e-6), 1e-12);
    EXPECT_NEAR(lists.outlines[0].holeY, lists.holes[1].y, 1e-12);
}

TEST(StackGeometry, CornerAtTheOriginOfALayerTopKeepsItsOwnPoint) {
    // The domain's side points sit at x = 0 until the domain set-up; a strip whose lower left
    // corner is (0, layer top) must not take the right-hand wall's point as its corner.
    StackCase s;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    const size_t outline = s.m.ctx.lists.points.size();
    ConductorRecord strip = StackCase::rect(1, 0.0, 100e-6, 100e-6, 10e-6);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, strip), 0);
    const GeometryLists& lists = s.m.ctx.lists;
    ASSERT_EQ(lists.points.size(), outline + 4);
    EXPECT_DOUBLE_EQ(lists.points[outline].x, 0.0);
    EXPECT_DOUBLE_EQ(lists.points[outline].y, scaled(100e-6));
    for (size_t i = lists.segments.size() - 4; i < lists.segments.size(); ++i) {
        EXPECT_GE(lists.segments[i].a, static_cast<int>(outline));
        EXPECT_GE(lists.segments[i].b, static_cast<int>(outline));
    }
    ASSERT_EQ(sfemSetupDomain(s.m.ctx), 0);
    EXPECT_DOUBLE_EQ(lists.points[outline].x, 0.0);  // the wall moved away, the corner stays
    EXPECT_GT(lists.points[2].x, 1.0);
}

// A solder mask from the layer's top over a strip on it: the block's corners reach the top by
// another sum than the layer thicknesses, 1e-13 of it apart, and the mesher refined the sliver
// between the mask and the layer until it gave up. The corners lie on the layer's top.
TEST(StackGeometry, BlockCornersARoundingOffALayerTopLieOnIt) {
    StackCase s;
    const double top = 100e-6 * (1 + 1e-13), over = 130e-6;  // m
    double xs[4] = {-100e-6, 200e-6, 200e-6, -100e-6}, zs[4] = {top, top, over, over};
    DielectricBlock mask{};
    mask.pointCount = 4;
    mask.epsilon = 3.5;
    mask.lossTan = 0.02;
    mask.x = xs;
    mask.z = zs;
    s.stack.blockCount = 1;
    s.stack.blocks = &mask;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    const GeometryLists& lists = s.m.ctx.lists;
    ASSERT_EQ(lists.points.size(), 10u);  // the outline's 6, then the mask's 4
    EXPECT_EQ(lists.points[6].y, lists.points[2].y);
    EXPECT_EQ(lists.points[7].y, lists.points[2].y);
    EXPECT_DOUBLE_EQ(lists.points[8].y, over / lists.scale);
    ConductorRecord strip = StackCase::rect(1, 0.0, 100e-6, 100e-6, 10e-6);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, strip), 0);
    ASSERT_EQ(sfemMesh(s.m.ctx, nullptr), 0);
    // Every element below the layer's top is the layer's, every one above it in the mask's
    // span the mask's (region 3).
    for (const FemElement& e : s.m.ctx.state.topology.mesh.elements) {
        const FemMesh& mesh = s.m.ctx.state.topology.mesh;
        const double x =
            (mesh.nodes[e.nodes[0]].x + mesh.nodes[e.nodes[1]].x + mesh.nodes[e.nodes[2]].x) / 3;
        const double y =
            (mesh.nodes[e.nodes[0]].y + mesh.nodes[e.nodes[1]].y + mesh.nodes[e.nodes[2]].y) / 3;
        if (y < scaled(100e-6)) {
            EXPECT_EQ(e.region, 1);
        }
        if (y > scaled(100e-6) && y < over / lists.scale && x > scaled(-100e-6) &&
            x < scaled(200e-6)) {
            EXPECT_EQ(e.region, 3);
        }
    }
}

TEST(StackGeometry, MeshOfTheStackRoad) {
    StackCase s;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    ConductorRecord left = StackCase::rect(1, -50e-6, 100e-6, 100e-6, 10e-6);
    ConductorRecord right = StackCase::rect(2, 100e-6, 100e-6, 100e-6, 10e-6);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, left), 0);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, right), 0);
    ASSERT_EQ(sfemMesh(s.m.ctx, nullptr), 0);
    const FemMesh& mesh = s.m.ctx.state.topology.mesh;
    EXPECT_EQ(s.m.ctx.state.conductorCount, 2);
    // Domain from x = -50 um to 200 um and five domain heights beyond, y from 0 to forty times
    // the strips' top (above the layer's), less two 100 um x 10 um strips.
    const double layerTop = scaled(100e-6);
    double total = 0.0;
    for (const FemElement& e : mesh.elements) {
        total += e.area;
        double y =
            (mesh.nodes[e.nodes[0]].y + mesh.nodes[e.nodes[1]].y + mesh.nodes[e.nodes[2]].y) / 3;
        EXPECT_EQ(e.region, y < layerTop ? 1 : 2);
    }
    const double top = kSfemOpenTopHeights * scaled(110e-6);
    EXPECT_NEAR(total, top * (10 * top + scaled(250e-6)) - 2 * scaled(100e-6) * scaled(10e-6),
                1e-9);
    for (const FemNode& n : mesh.nodes) {
        bool onLeft = n.x >= scaled(-50e-6) - 1e-12 && n.x <= scaled(50e-6) + 1e-12 &&
                      n.y >= layerTop - 1e-12 && n.y <= scaled(110e-6) + 1e-12;
        if (onLeft) {
            EXPECT_EQ(n.marker, 3);
        }
        if (n.y == 0.0) {
            EXPECT_EQ(n.marker, 1);
        }
    }
}

}  // namespace

namespace {

// A 0.01 um film of permittivity 7 on the 100 um layer, a strip on the film: the quality mesh
// filled the film with elements of its thickness all across the domain, past the mesher's
// limit. The film keeps its region under and beside the strip and joins the layer beyond.
TEST(StackGeometry, FilmTooThinToMeshAcrossTheDomainKeepsItsRegionUnderTheStrip) {
    StackCase s;
    LayerRecord layers[2] = {s.layer, s.layer};
    layers[1].thickness = 0.01;
    layers[1].epsilon = 7.0;
    s.stack.layerCount = 2;
    s.stack.layers = layers;
    ASSERT_EQ(sfemStackGeometry(s.m.ctx), 0);
    const double scale = s.m.ctx.lists.scale, filmBottom = 100e-6 / scale,
                 filmTop = 100.01e-6 / scale;
    ConductorRecord strip = StackCase::rect(1, 0.0, 100.01e-6, 100e-6, 10e-6);
    ASSERT_EQ(sfemAddConductor(s.m.ctx, strip), 0);
    ASSERT_EQ(sfemMesh(s.m.ctx, nullptr), 0);
    const FemMesh& mesh = s.m.ctx.state.topology.mesh;
    EXPECT_LT(mesh.elements.size(), 200000u);
    // The film's area under and beside the strip and far from it: it is kept under the strip
    // and over 2e3 of its thicknesses (20 um) about the strip's middle, here the strip's 100 um.
    double near = 0, far = 0;
    for (const FemElement& e : mesh.elements) {
        double x = 0, y = 0;
        for (int i = 0; i < 3; ++i) {
            x += mesh.nodes[e.nodes[i]].x / 3;
            y += mesh.nodes[e.nodes[i]].y / 3;
        }
        if (e.region != 2) continue;  // the film's
        EXPECT_GT(y, filmBottom - 1e-9);
        EXPECT_LT(y, filmTop + 1e-9);
        (x > -100e-6 / scale && x < 200e-6 / scale ? near : far) += std::fabs(e.area);
    }
    const double film = filmTop - filmBottom;
    EXPECT_NEAR(near, 100e-6 / scale * film, 1e-3 * near);
    // Beyond it the film has joined the air.
    EXPECT_LT(far, 1e-3 * near);
}

}  // namespace
