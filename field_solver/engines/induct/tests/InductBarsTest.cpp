#include "InductBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

InductBar bar(double w, double h) {
    InductBar b;
    b.cx = 10;
    b.cy = 5;
    b.width = w;
    b.height = h;
    b.conductivity = 5.8e7;
    return b;
}

std::vector<InductFilament> leavesOf(InductBar root) {
    std::vector<InductSlot> slots(1);
    slots[0].bars = {root};
    slots[0].conductorBars = 1;
    std::vector<InductBar*> leaves;
    std::vector<InductFilament> table;
    inductCollectLeaves(slots, leaves, table);
    return table;
}

double totalArea(const std::vector<InductFilament>& t) {
    double a = 0;
    for (const InductFilament& f : t) a += f.width * f.height;
    return a;
}

TEST(InductQuantiseTest, SixteenthsWithinLimits) {
    struct Case {
        double z, q;
    };
    for (const Case& c :
         {Case{0.01, 1 / 16.0}, Case{0.99, 15 / 16.0}, Case{0.5, 0.5}, Case{0.05, 1 / 16.0},
          Case{0.3, 5 / 16.0}, Case{-1, 1 / 16.0}, Case{2, 15 / 16.0}})
        EXPECT_DOUBLE_EQ(inductQuantise(c.z), c.q) << c.z;
}

TEST(InductSkinDepthTest, CopperAtOneGigahertzAndInfiniteAtDc) {
    // delta = 1 / sqrt(pi f mu0 sigma) = 2.0898 um for copper at 1 GHz.
    EXPECT_NEAR(inductSkinDepth(5.8e7, 1000), 2.0898, 1e-4);
    EXPECT_TRUE(std::isinf(inductSkinDepth(5.8e7, 0)));
}

// Splits by skin depth: filament count and widths, for bars measured in skin depths.
TEST(InductSkinSplitTest, SplitsBySizeInSkinDepths) {
    struct Case {
        double w, h;
        size_t leaves;
    };
    for (const Case& c :
         {Case{1.5, 1.5, 1}, Case{5, 1, 2}, Case{1, 5, 2}, Case{5, 5, 4}, Case{20, 1, 4},
          Case{20, 5, 8}, Case{1, 20, 4}, Case{5, 20, 8}, Case{20, 20, 16}}) {
        InductBar b = bar(c.w, c.h);
        inductSkinSplit(b, 1.0);
        const std::vector<InductFilament> t = leavesOf(b);
        EXPECT_EQ(t.size(), c.leaves) << c.w << " x " << c.h;
        EXPECT_NEAR(totalArea(t), c.w * c.h, 1e-12);
    }
}

TEST(InductSkinSplitTest, FiveByFiveGivesEqualQuarters) {
    InductBar b = bar(5, 5);
    inductSkinSplit(b, 1.0);
    for (const InductFilament& f : leavesOf(b)) {
        EXPECT_DOUBLE_EQ(f.width, 2.5);
        EXPECT_DOUBLE_EQ(f.height, 2.5);
    }
}

TEST(InductSkinSplitTest, WideBarGetsThinOuterLayers) {
    // 20 x 1 skin depths: q(1/20) = 1/16, so the outer filaments are 1/16 of a half width
    // (10/16) and sit on the bar's edges: left edge at 0, right edge at 20.
    InductBar b = bar(20, 1);
    b.cx = 10;
    inductSkinSplit(b, 1.0);
    const std::vector<InductFilament> t = leavesOf(b);
    ASSERT_EQ(t.size(), 4u);
    const double widths[4] = {10 / 16.0, 150 / 16.0, 150 / 16.0, 10 / 16.0};
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(t[k].width, widths[k]) << k;
    EXPECT_DOUBLE_EQ(t[0].cx - t[0].width / 2, 0);
    EXPECT_DOUBLE_EQ(t[3].cx + t[3].width / 2, 20);
}

TEST(InductSkinSplitTest, NoSplitAtDc) {
    InductBar b = bar(100, 35);
    inductSkinSplit(b, inductSkinDepth(5.8e7, 0));
    EXPECT_TRUE(b.isLeaf());
}

// The high-frequency grid of a strip 100 x 10 skin depths: from each face cells of
// r = 1/(2 sqrt 2) skin depths, half the skin depth rounded up by a step of the ladder at most,
// growing threefold towards the middle (r, 3r, 9r ...), none nearer the middle than half its
// own size, so that the grid is its own mirror image; a side under 2 skin depths is not cut,
// and a bar under 2 both ways stays whole. (A thin strip's current crowds at its faces and at
// its edges; the four columns of the skin split put R 34 % high, first cells of 0.71 skin
// depths 6 % high.)
TEST(InductSkinGridTest, CellsGrowFromHalfASkinDepthAtEachFace) {
    InductBar b = bar(100, 10);
    b.cx = 50;
    b.cy = 5;
    inductSkinGrid(b, 1.0);
    std::vector<double> xs, ys;
    for (const InductBar& c : b.children) {
        EXPECT_TRUE(c.isLeaf());
        if (c.cy == b.children.front().cy) xs.push_back(c.cx - c.width / 2);
        if (c.cx == b.children.front().cx) ys.push_back(c.cy + c.height / 2);
    }
    const double r = 1 / (2 * std::sqrt(2.0));
    // Left edges of the top row: 0, then the cuts r, 4r, 13r and 40r from the left face (the
    // next, 121r = 42.8, leaves less than half its cell to the middle) and their mirror images.
    const std::vector<double> columns = {
        0, r, 4 * r, 13 * r, 40 * r, 100 - 40 * r, 100 - 13 * r, 100 - 4 * r, 100 - r};
    ASSERT_EQ(xs.size(), columns.size());
    for (size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], columns[k], 1e-12) << k;
    // Rows, top first: tops at 10, 10 - r, 10 - 4r and 4r, r (13r is past the middle).
    const std::vector<double> tops = {10, 10 - r, 10 - 4 * r, 4 * r, r};
    ASSERT_EQ(ys.size(), tops.size());
    for (size_t k = 0; k < ys.size(); ++k) EXPECT_NEAR(ys[k], tops[k], 1e-12) << k;
    EXPECT_EQ(b.children.size(), columns.size() * tops.size());
    EXPECT_NEAR(totalArea(leavesOf(b)), 1000, 1e-9);
    InductBar narrow = bar(100, 1.5);
    inductSkinGrid(narrow, 1.0);
    EXPECT_EQ(narrow.children.size(), columns.size());
    InductBar small = bar(1.5, 1.5);
    inductSkinGrid(small, 1.0);
    EXPECT_TRUE(small.isLeaf());
}

// A bar 1000 skin depths square: the cells 8 skin depths or more from every face, 5 by 5 of
// the 13 by 13 of the grid, are one core after the others; the grid keeps the rest.
TEST(InductSkinGridTest, CellsDeepInsideAreOneCore) {
    InductBar b = bar(1000, 1000);
    b.cx = b.cy = 500;
    inductSkinGrid(b, 1.0);
    ASSERT_EQ(b.children.size(), 13u * 13 - 5 * 5 + 1);
    // The core runs between the cuts 40r = 14.1 skin depths from each face (13r = 4.6 is
    // nearer than 8).
    const double r = 1 / (2 * std::sqrt(2.0));
    const InductBar& core = b.children.back();
    EXPECT_NEAR(core.cx, 500, 1e-9);
    EXPECT_NEAR(core.cy, 500, 1e-9);
    EXPECT_NEAR(core.width, 1000 - 80 * r, 1e-9);
    EXPECT_NEAR(core.height, 1000 - 80 * r, 1e-9);
    for (size_t k = 0; k + 1 < b.children.size(); ++k) {
        const InductBar& c = b.children[k];
        const double dx = std::min(c.cx - c.width / 2, 1000 - c.cx - c.width / 2);
        const double dy = std::min(c.cy - c.height / 2, 1000 - c.cy - c.height / 2);
        EXPECT_LT(std::min(dx, dy), kInductCoreDepths) << k;
    }
    EXPECT_NEAR(totalArea(leavesOf(b)), 1e6, 1e-6);
}

// Faces left out of the grid's set keep no layers of their own: the core reaches them, and the
// cells that stay are those near a face that is kept (the 13 by 13 grid of a bar 1000 skin
// depths square has 4 cells of layers at each face).
TEST(InductSkinGridTest, FacesLeftOutJoinTheirLayersToTheCore) {
    struct Case {
        unsigned faces;
        size_t leaves;
    };
    for (const Case& c :
         {Case{kAllFaces, 13u * 13 - 5 * 5 + 1}, Case{kAllFaces & ~kFaceLeft, 13u * 13 - 9 * 5 + 1},
          Case{kFaceRight, 13u * 13 - 9 * 13 + 1},
          Case{kFaceBottom | kFaceTop, 13u * 13 - 13 * 5 + 1}, Case{0, 1}}) {
        InductBar b = bar(1000, 1000);
        b.cx = b.cy = 500;
        inductSkinGrid(b, 1.0, 0, c.faces);
        const std::vector<InductFilament> leaves = leavesOf(b);
        EXPECT_EQ(leaves.size(), c.leaves) << c.faces;
        EXPECT_NEAR(totalArea(leaves), 1e6, 1e-6) << c.faces;
        // Every cell but the core lies near a kept face.
        for (size_t k = 0; c.faces != 0 && k + 1 < b.children.size(); ++k)
            EXPECT_NE(inductNearFaces(b, b.children[k], kInductCoreDepths) & c.faces, 0u)
                << c.faces << " " << k;
    }
}

TEST(InductSkinGridTest, NearFacesOfAPart) {
    InductBar b = bar(100, 10);  // x -40 .. 60, y 0 .. 10
    InductBar corner = b, middle = b;
    corner.cx = -39;
    corner.cy = 1;
    corner.width = corner.height = 2;
    middle.cx = 10;
    middle.cy = 5;
    middle.width = middle.height = 2;
    EXPECT_EQ(inductNearFaces(b, corner, 1), static_cast<unsigned>(kFaceLeft | kFaceBottom));
    EXPECT_EQ(inductNearFaces(b, middle, 3), 0u);
    EXPECT_EQ(inductNearFaces(b, middle, 5), static_cast<unsigned>(kFaceBottom | kFaceTop));
}

// Every mode: the children in order, covering the bar exactly.
TEST(InductSplitBarTest, ModesGiveTheirChildren) {
    struct Case {
        int mode;
        std::vector<std::vector<double>> parts;  // cx, cy, w, h with fx 0.25, fy 0.75
    };
    // Bar 4 x 8 centred at (10, 5): left part 1 wide (cx 8.5), right 3 (cx 10.5);
    // top part 6 high (cy 6), bottom 2 (cy 2).
    const std::vector<double> L{8.5, 5, 1, 8}, R{10.5, 5, 3, 8}, T{10, 6, 4, 6}, B{10, 2, 4, 2};
    const std::vector<double> LT{8.5, 6, 1, 6}, LB{8.5, 2, 1, 2}, RT{10.5, 6, 3, 6},
        RB{10.5, 2, 3, 2};
    for (const Case& c :
         {Case{5, {L, R}}, Case{10, {T, B}}, Case{15, {LT, LB, RT, RB}}, Case{7, {LT, LB, R}},
          Case{11, {LT, RT, B}}, Case{13, {L, RT, RB}}, Case{14, {T, LB, RB}}, Case{3, {}}}) {
        InductBar b = bar(4, 8);
        b.current = {1, 2};
        inductSplitBar(b, c.mode, 0.25, 0.75);
        ASSERT_EQ(b.children.size(), c.parts.size()) << c.mode;
        EXPECT_EQ(b.current, std::complex<double>(0, 0));
        for (size_t k = 0; k < c.parts.size(); ++k) {
            const InductBar& ch = b.children[k];
            EXPECT_DOUBLE_EQ(ch.cx, c.parts[k][0]) << c.mode << " " << k;
            EXPECT_DOUBLE_EQ(ch.cy, c.parts[k][1]) << c.mode << " " << k;
            EXPECT_DOUBLE_EQ(ch.width, c.parts[k][2]) << c.mode << " " << k;
            EXPECT_DOUBLE_EQ(ch.height, c.parts[k][3]) << c.mode << " " << k;
        }
    }
}

TEST(InductReshapeRuleTest, ModesFromCurrents) {
    using C = std::complex<double>;
    struct Case {
        C I[4];  // L-T, L-B, R-T, R-B
        int mode;
        double fx, fy;
    };
    for (const Case& c : {
             // Equal currents: g = 0, one filament again.
             Case{{1, 1, 1, 1}, 0, 0.5, 0.5},
             // All zero (a refined bar that carries nothing): no split, no division by zero.
             Case{{0, 0, 0, 0}, 0, 0.5, 0.5},
             // Left column carries three times the right: top and bottom differ (g 5), cut
             // left/right with the narrower part on the left.
             Case{{3, 3, 1, 1}, 5, 0.25, 0.5},
             // Bottom row strong: left and right differ (g 10).
             Case{{1, 3, 1, 3}, 10, 0.5, 0.75},
             // Only the top left differs: g 3, Dbottom (0) < Dright (0) is false: mode 7;
             // fx = fy = q(2/7) = 5/16.
             Case{{C(0, 4), C(0, 1), C(0, 1), C(0, 1)}, 7, 0.3125, 0.3125},
         }) {
        const InductReshape r = inductReshapeRule(c.I);
        EXPECT_EQ(r.mode, c.mode) << c.I[0] << c.I[1] << c.I[2] << c.I[3];
        EXPECT_DOUBLE_EQ(r.fx, c.fx);
        EXPECT_DOUBLE_EQ(r.fy, c.fy);
    }
}

// One slot of four unit bars in a row, 2 apart.
std::vector<InductSlot> fourBarsInARow() {
    std::vector<InductSlot> slots(1);
    slots[0].conductorBars = 4;
    for (int k = 0; k < 4; ++k) {
        InductBar b = bar(1, 1);
        b.cx = 2.0 * k;
        slots[0].bars.push_back(b);
    }
    return slots;
}

TEST(InductRefineTest, CutsStrongestShareAndReshapesNextTime) {
    std::vector<InductSlot> slots = fourBarsInARow();
    // fac 0.25 of 4 leaves: threshold at position 0, only the strongest (bar 2) is cut.
    inductRefine(slots, {{1, 0}, {2, 0}, {5, 0}, {1, 0}}, 0.25);
    EXPECT_EQ(slots[0].bars[2].children.size(), 4u);
    EXPECT_TRUE(slots[0].bars[2].reshape);
    EXPECT_TRUE(slots[0].bars[1].isLeaf());
    // Next pass: bar 2's quarters carry a left/right difference; it is reshaped into two.
    // Leaves: 0, 1, quarters LT LB RT RB, 3.
    inductRefine(slots, {{1, 0}, {1, 0}, {3, 0}, {3, 0}, {1, 0}, {1, 0}, {1, 0}}, 0.01);
    const InductBar& reshaped = slots[0].bars[2];
    EXPECT_FALSE(reshaped.reshape);
    ASSERT_EQ(reshaped.children.size(), 2u);
    EXPECT_DOUBLE_EQ(reshaped.children[0].width, 0.25);
    // fac 0.01 cuts only the leaves at the top magnitude (1): the four untouched bars... and
    // the reshaped halves (current 0) stay.
    EXPECT_EQ(slots[0].bars[0].children.size(), 4u);
    EXPECT_TRUE(reshaped.children[0].isLeaf());
}

// Leaves merged away between two passes still count for the share cut: 0.25 of 4 leaves cuts
// one, of 4 and 4 merged ones two, the two strongest.
TEST(InductRefineTest, MergedLeavesCountForTheShareCut) {
    for (const size_t merged : {size_t{0}, size_t{4}}) {
        std::vector<InductSlot> slots = fourBarsInARow();
        inductSetLeafCurrents(slots, {{1, 0}, {4, 0}, {3, 0}, {2, 0}});
        inductRefineLeaves(slots, 0.25, merged);
        EXPECT_FALSE(slots[0].bars[1].isLeaf()) << merged;
        EXPECT_EQ(slots[0].bars[2].isLeaf(), merged == 0) << merged;
        EXPECT_TRUE(slots[0].bars[0].isLeaf()) << merged;
        EXPECT_TRUE(slots[0].bars[3].isLeaf()) << merged;
    }
}

TEST(InductRefineTest, ZeroCurrentsMakeThresholdZeroAndCutEverything) {
    std::vector<InductSlot> slots(1);
    slots[0].conductorBars = 3;
    slots[0].bars = {bar(1, 1), bar(1, 1), bar(1, 1)};
    inductRefine(slots, {{0, 0}, {0, 0}, {1, 0}}, 0.9);
    for (const InductBar& b : slots[0].bars) EXPECT_EQ(b.children.size(), 4u);
    inductResetBars(slots);
    for (const InductBar& b : slots[0].bars) {
        EXPECT_TRUE(b.isLeaf());
        EXPECT_FALSE(b.reshape);
    }
}

}  // namespace

// The grid's cells follow a skin depth on a ladder of half octaves, never finer than the depth
// itself: frequencies within one step give one depth and the same first subdivision, and a
// face is graded whenever the true depth says so, also where the ladder's depth passes half
// the bar's thickness.
TEST(InductGridSkinDepthTest, NearbyFrequenciesShareOneGrid) {
    const double step = std::exp2(1 / kSkinLadderSteps);
    auto leaves = [](double frequency, double height) {
        InductBar bar;
        bar.width = 350;
        bar.height = height;
        bar.conductivity = 5.8e7;
        inductSkinGrid(bar, inductSkinDepth(5.8e7, frequency),
                       inductGridSkinDepth(5.8e7, frequency));
        std::vector<InductSlot> slots(1);
        slots[0].bars = {bar};
        slots[0].conductorBars = 1;
        std::vector<InductBar*> l;
        std::vector<InductFilament> table;
        inductCollectLeaves(slots, l, table);
        return table;
    };
    for (const double f : {1.0, 37.0, 1000.0, 1e4}) {
        const double grid = inductGridSkinDepth(5.8e7, f), delta = inductSkinDepth(5.8e7, f);
        EXPECT_GE(grid, delta) << f;
        EXPECT_LT(grid, delta * step * (1 + 1e-12)) << f;
        // A rung of the ladder: a whole number of steps from 1 um.
        const double steps = std::log2(grid) * kSkinLadderSteps;
        EXPECT_NEAR(steps, std::round(steps), 1e-9) << f;
        // The frequencies whose depth lies within the same step (f ~ 1/depth^2).
        const double top = f * std::pow(delta / grid, 2);  // the step's finest depth
        const double bottom = top * step * step;
        const std::vector<InductFilament> here = leaves(f, 35);
        for (const double g : {top * 1.001, bottom * 0.999}) {
            EXPECT_EQ(inductGridSkinDepth(5.8e7, g), grid) << f << " " << g;
            const std::vector<InductFilament> there = leaves(g, 35);
            ASSERT_EQ(there.size(), here.size()) << f << " " << g;
            for (size_t k = 0; k < here.size(); ++k) {
                EXPECT_EQ(there[k].cx, here[k].cx);
                EXPECT_EQ(there[k].width, here[k].width);
                EXPECT_EQ(there[k].height, here[k].height);
            }
        }
        EXPECT_NE(inductGridSkinDepth(5.8e7, bottom * 1.001), grid) << f;
    }
    // 16 MHz: the depth (16.5 um) is under half of 35 um, the ladder's (23 um) over it; the
    // strip is still graded through its thickness.
    const std::vector<InductFilament> graded = leaves(16, 35);
    ASSERT_FALSE(graded.empty());
    EXPECT_LT(graded.front().height, 35);
}
