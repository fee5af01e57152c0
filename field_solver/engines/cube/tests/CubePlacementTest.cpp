#include "CubeEngine.h"
#include "CubeFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Under a lid the margin is 10 stack heights; over an open top the window's walls reach 40
// (SFEM's open domain): nearer, they pinched the fringe field into the dielectric.
TEST(CubePlacement, SubstrateAndBackPlaneLowerDielectricsByBothButPlaceOnlyTheSubstrate) {
    for (const bool lid : {false, true}) {
        SCOPED_TRACE(lid ? "under a lid" : "open top");
        SessionPtr s = makeCubeSession(1);
        sessionSetParameter(s.get(), 1, 11);  // substrate, 760 um
        sessionSetParameter(s.get(), 1, 13);  // back plane, 5 um
        if (lid) {
            sessionSetParameter(s.get(), 1, 12);
            s->topPlane.zTop = 785;  // its lower face on the stack's top (5 + 760 + 20)
        }
        addDielectric(s.get(), -50, 60, 765, 785, 4.0);
        addConductor(s.get(), 0, 10, 10, 11, 1);
        sessionGroupTerminals(s.get());
        CubePlacement p;
        ASSERT_EQ(cubePlaceConductors(s.get(), p), 0) << s->message;
        ASSERT_EQ(p.boxes.size(), lid ? 4u : 3u);  // dielectric, strip, the planes
        EXPECT_DOUBLE_EQ(p.boxes[0].y1, 0.0);
        EXPECT_DOUBLE_EQ(p.boxes[0].y2, 20.0);
        EXPECT_DOUBLE_EQ(p.boxes[1].value, -1.0);  // group 0 plus one: the planes are ground
        // Stack 20 um over a 10 um wide strip: not thin, margin v around the centre 5.
        const double v = lid ? 200.0 : 800.0;
        const CubeBox& plane = p.boxes[2];
        EXPECT_DOUBLE_EQ(plane.value, 0.0);
        EXPECT_DOUBLE_EQ(plane.x1, 5 - v);
        EXPECT_DOUBLE_EQ(plane.x2, 5 + v);
        EXPECT_DOUBLE_EQ(plane.y1, -0.125);
        EXPECT_DOUBLE_EQ(plane.y2, 0.0);
        if (lid) {
            EXPECT_DOUBLE_EQ(p.boxes[3].y1, 20.0);
            EXPECT_DOUBLE_EQ(p.boxes[3].y2, 20.5);
        }
        // Window: centre +- 1.25 v wide, from the plane's bottom to the highest box + v.
        EXPECT_DOUBLE_EQ(p.window.x1, 5 - 1.25 * v);
        EXPECT_DOUBLE_EQ(p.window.x2, 5 + 1.25 * v);
        EXPECT_DOUBLE_EQ(p.window.y1, -0.125);
        EXPECT_DOUBLE_EQ(p.window.y2, (lid ? 20.5 : 20.0) + v);
        EXPECT_DOUBLE_EQ(p.window.value, 1.0);
    }
}

TEST(CubePlacement, GroupsFollowTheReturnTerminalOrThePlanes) {
    const struct {
        bool plane;
        bool returnTerminal;
        double expected;  // placed value of the signal strip
    } cases[] = {
        {true, false, -1.0},  // planes are conductor 0, the strip's group 0 becomes 1
        {true, true, -1.0},   // return is group 0, the strip group 1
        {false, true, -1.0},
        {false, false, 1.0},  // neither: every conductor is air
    };
    for (const auto& c : cases) {
        SessionPtr s = makeCubeSession(1);
        if (c.plane) sessionSetParameter(s.get(), 1, 13);
        addDielectric(s.get(), -50, 60, 5, 25, 4.0);
        if (c.returnTerminal) addConductor(s.get(), -40, 50, 1, 2, 0);
        const int strip = addConductor(s.get(), 0, 10, 20, 21, 7);
        sessionGroupTerminals(s.get());
        EXPECT_EQ(cubeGroupOfConductor(s.get(), strip), c.expected > 0 ? -1 : 1);
        CubePlacement p;
        ASSERT_EQ(cubePlaceConductors(s.get(), p), 0) << s->message;
        EXPECT_DOUBLE_EQ(p.boxes[c.returnTerminal ? 2 : 1].value, c.expected);
    }
}

TEST(CubePlacement, BoxFileGeometryUsesItsWindowAndReturnPlane) {
    // As read from a box file: WINDOW first (id 1), the return plane last.
    SessionPtr s = makeCubeSession(1);
    sessionSetParameter(s.get(), 1, 14);
    sessionSetParameter(s.get(), 1, 13);
    addDielectric(s.get(), -100, 100, -5, 80, 1.0);  // window
    addDielectric(s.get(), -100, 100, 0, 30, 4.0);
    const SessionBox signal{0, 10, 30, 31, -1.0, 5.8e7};
    sessionAddInput(s.get(), &signal, 0, 0, nullptr);
    const SessionBox ret{-100, 100, -5, 0, 0.0, 5.8e7};
    sessionAddInput(s.get(), &ret, 0, 0, nullptr);
    CubePlacement p;
    ASSERT_EQ(cubePlaceConductors(s.get(), p), 0) << s->message;
    EXPECT_DOUBLE_EQ(p.window.x1, -100);
    EXPECT_DOUBLE_EQ(p.window.y2, 80);
    EXPECT_DOUBLE_EQ(p.window.value, 1.0);
    ASSERT_EQ(p.boxes.size(), 3u);  // dielectric (not lowered), signal, back plane
    EXPECT_DOUBLE_EQ(p.boxes[0].y1, 0.0);
    EXPECT_DOUBLE_EQ(p.boxes[1].value, -1.0);  // the file's own value
    EXPECT_DOUBLE_EQ(p.boxes[2].x1, -100);     // the plane copies the return box
    EXPECT_DOUBLE_EQ(p.boxes[2].y1, -5);
    EXPECT_DOUBLE_EQ(p.boxes[2].y2, 0);
}

// A trapezoid reaches CUBE as the box of its mean width; the run's record of it gives the grid
// its outline: boxes up its height, each as wide as the outline at its mid-height, the area
// kept. An upright one stays its box, and one too low for the steps gets one per grid unit.
TEST(CubePlacement, SlantedTrapezoidIsPlacedAsBoxesUpItsOutline) {
    const struct {
        const char* name;
        double height, topOffset, topWidth;  // um; bottom 0 .. 200 at z 100
        size_t boxes;
    } cases[] = {{"slanted", 35, 50, 100, 8},
                 {"upright", 35, 0, 200, 1},
                 {"lower than eight grid units", 0.05, 50, 100, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConductorRecord record{};
        std::strcpy(record.shape, "TRAPEZOIDAL");
        record.width = 200e-6;
        record.height = c.height * 1e-6;
        record.topOffset = c.topOffset * 1e-6;
        record.topWidth = c.topWidth * 1e-6;
        ConductorNode node{&record, nullptr};
        SessionPtr s = makeCubeSession(1);
        sessionSetParameter(s.get(), 1, 13);
        addDielectric(s.get(), -500, 500, 0, 200, 3.5);
        const double left = c.topOffset / 2, right = (200 + c.topOffset + c.topWidth) / 2;
        int32_t id = addConductor(s.get(), left, right, 100, 100 + c.height, 1);
        SessionRoot root{};
        root.conductors = &node;
        root.conductorInputIds = &id;
        gSessionRoot = &root;
        sessionGroupTerminals(s.get());
        CubePlacement mean, steps;
        ASSERT_EQ(cubePlaceConductors(s.get(), mean), 0) << s->message;
        ASSERT_EQ(cubePlaceConductors(s.get(), steps, 8), 0) << s->message;
        gSessionRoot = nullptr;
        ASSERT_EQ(mean.boxes.size(), 3u);  // dielectric, the mean box, the plane
        EXPECT_DOUBLE_EQ(mean.boxes[1].x1, left);
        EXPECT_DOUBLE_EQ(mean.boxes[1].x2, right);
        ASSERT_EQ(steps.boxes.size(), 2 + c.boxes);
        double area = 0;
        for (size_t k = 1; k <= c.boxes; ++k) {
            const CubeBox& b = steps.boxes[k];
            EXPECT_DOUBLE_EQ(b.value, -1.0);
            const double t = ((b.y1 + b.y2) / 2 - 100) / c.height;
            EXPECT_NEAR(b.x1, t * c.topOffset, 1e-9);
            EXPECT_NEAR(b.x2, (1 - t) * 200 + t * (c.topOffset + c.topWidth), 1e-9);
            area += (b.x2 - b.x1) * (b.y2 - b.y1);
        }
        EXPECT_NEAR(area, (right - left) * c.height, 1e-9 * area);
        EXPECT_NEAR(steps.boxes[c.boxes].y2, 100 + c.height, 1e-9);
        EXPECT_EQ(steps.steppedTrapezoids, c.boxes == 8 ? 1 : 0);
        EXPECT_EQ(steps.shortStaircases, c.boxes == 5 ? 1 : 0);
    }
}

}  // namespace
