/*
 * Checks the INDUCT solver family through the global session: settings, stack and conductors go
 * in, and the tests look at the boxes, planes and points the session derives from them or at the
 * error code. Input records are in metres, while the session geometry is in micrometres, so 5e-6
 * in a record is expected as 5. Settings must be accepted before geometry is added, and a solve
 * comes last. No engines are plugged in unless a test supplies fakes, so a solve without them
 * stops at the engine step. A final test covers the conductor list by itself.
 */
#include "ConductorNodes.h"
#include "InductFamily.h"
#include "SessionRun.h"
#include "SessionOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Value 0 selects conductor boxes and 1 dielectric boxes, in list order. The type is tested before
// the cast because the same list can hold other kinds of data. The boxes are copied, so the result
// outlives later changes to the list.
std::vector<SessionBox> boxes(int value) {
    std::vector<SessionBox> out;
    for (SessionInputNode* n = gSessionRoot->session->inputs; n != nullptr; n = n->next)
        if (n->type == 0 && n->value == value) out.push_back(*static_cast<SessionBox*>(n->data));
    return out;
}

class InductFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gSolverFamily = kFamilyInduct;
        setFamilyOps(kFamilyInduct, inductFamilyOps());
        ASSERT_EQ(sessionCreateRelease(0), 0);
    }
    void TearDown() override {
        sessionCreateRelease(1);
        resetFamilyOps();
        setSessionEngines(SessionEngines{});
    }
    // Returns the code rather than asserting it, since some tests expect the settings to be
    // refused.
    static int start(const char* solver, char solvMode = 'L', const char* precond = "") {
        ModelSettings m{};
        std::snprintf(m.solver, sizeof m.solver, "%s", solver);
        std::snprintf(m.INDUCTPRECOND, sizeof m.INDUCTPRECOND, "%s", precond);
        m.solvMode = solvMode;
        return setSolutionSettings(&m);
    }
    // All rectangles stand at z = 10 um and are 2 um high, so their boxes span 10 to 12. Only the
    // index, x, width and group vary.
    static ConductorRecord rectangle(int index, double x, double width, int group = 1) {
        ConductorRecord c{};
        std::strcpy(c.shape, "RECTANGLE");
        c.index = index;
        c.groupID = static_cast<int16_t>(group);
        c.originX = x;
        c.width = width;
        c.originZ = 10e-6;
        c.height = 2e-6;
        c.conductivity = 5.8e7;
        return c;
    }
};

TEST_F(InductFamilyTest, ParametersCheckPreconditionerSolverNameAndMode) {
    struct Case {
        const char* solver;
        char solvMode;
        const char* precond;
        int code;
    };
    // The solver and preconditioner names are accepted in lower case too. An unknown mode letter
    // is not an error, unlike an unknown solver or preconditioner.
    const Case cases[] = {{"INDUCT:CUBE", 'L', "diagonal", 0},
                          {"induct:raphael", 'P', "", 0},
                          {"INDUCT:CUBE", 'L', "JACOBI", -1044},
                          {"INDUCT:FASTCAP", 'L', "", -1048},
                          {"INDUCT:KEBO", 'x', "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solver);
        // Each case gets a new session, because a mode left by an earlier case would otherwise
        // carry over.
        sessionCreateRelease(1);
        ASSERT_EQ(sessionCreateRelease(0), 0);
        EXPECT_EQ(start(c.solver, c.solvMode, c.precond), c.code);
    }
    // The last case kept the root's letter 'L' for an unknown one: loop mode.
    EXPECT_EQ(gSessionRoot->session->loopMode, 1);
    sessionCreateRelease(1);
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ASSERT_EQ(start("INDUCT:CUBE", 'L', "diagonal"), 0);
    EXPECT_STREQ(gSessionRoot->settings->INDUCTPRECOND, "DIAGONAL");
    EXPECT_EQ(gSessionRoot->session->inductPrecond, 1);
    EXPECT_EQ(gSessionRoot->session->cubeMaxRegrid, 7);
}

TEST_F(InductFamilyTest, LayersBecomeDielectricBoxesAboveTheBackPlane) {
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    LayerRecord layers[2] = {};
    layers[0].thickness = 1e-6, layers[0].epsilon = 4.0, layers[0].lossTan = 0.02;
    layers[1].thickness = 2e-6, layers[1].epsilon = 3.0;
    PlaneRecord back{5e-6, 5.8e7, 0};
    PlaneRecord none{};  // the entry's zeroed record of a plane the input does not name
    StackRecord stack{};
    stack.layerCount = 2;
    stack.layers = layers;
    stack.backPlane = &back;
    stack.topPlane = &none;
    stack.lineLength = 1e-3;
    ASSERT_EQ(inductSetStack(&stack), 0);
    const std::vector<SessionBox> d = boxes(1);
    ASSERT_EQ(d.size(), 2u);
    // Half-width 50 x (5 + 1 + 2) um without a substrate.
    EXPECT_DOUBLE_EQ(d[0].x0, -400);
    EXPECT_DOUBLE_EQ(d[0].x1, 400);
    // The 5 um back plane fills z from 0 to 5, and the layers pile up on it: 5 to 6, then 6 to 8.
    EXPECT_NEAR(d[0].z0, 5, 1e-9);
    EXPECT_NEAR(d[0].z1, 6, 1e-9);
    EXPECT_NEAR(d[1].z0, 6, 1e-9);
    EXPECT_NEAR(d[1].z1, 8, 1e-9);
    // Loss is turned into a conductivity: 0.02 x 4.0 x 2 pi x 1000, about 502.65.
    EXPECT_NEAR(d[0].conductivity, 0.02 * 4.0 * 2 * M_PI * 1000, 1e-9);
    const orlaSession* s = gSessionRoot->session;
    EXPECT_EQ(s->backPlane.present, 1);
    // The record is passed but zeroed, so the plane counts as absent. Its height is still set, to
    // 8, the top of the last layer.
    EXPECT_EQ(s->topPlane.present, 0);
    EXPECT_EQ(s->substrate.present, 0);
    EXPECT_NEAR(s->topPlane.zTop, 8, 1e-9);
    EXPECT_NEAR(s->scale, 1000, 1e-9);
    EXPECT_NEAR(gSessionRoot->stack->backPlane->thickness, 5, 1e-9);
    EXPECT_EQ(gSessionRoot->stack->topPlane, nullptr);
}

TEST_F(InductFamilyTest, PlaneInPartialModeIsRefused) {
    ASSERT_EQ(start("INDUCT:CUBE", 'P'), 0);
    PlaneRecord back{5e-6, 5.8e7, 0};
    StackRecord stack{};
    // Partial mode has no place for a plane, so a stack with only a back plane is enough to be
    // refused.
    stack.backPlane = &back;
    EXPECT_EQ(inductSetStack(&stack), -1056);
}

TEST_F(InductFamilyTest, ReinsertedIndexReplacesItsBoxAndOutOfSequenceIsRefused) {
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    ConductorRecord c = rectangle(2, 0, 10e-6);
    ASSERT_EQ(inductInsertConductor(&c), 0);
    // Same index, new place: the old box has to go, or the session would hold two boxes for one
    // conductor.
    c = rectangle(2, 20e-6, 5e-6);
    ASSERT_EQ(inductInsertConductor(&c), 0);
    const std::vector<SessionBox> b = boxes(0);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(b[0].x0, 20, 1e-9);
    EXPECT_NEAR(b[0].x1, 25, 1e-9);
    EXPECT_NEAR(b[0].z0, 10, 1e-9);
    EXPECT_NEAR(b[0].z1, 12, 1e-9);
    // The stored record stays in metres; only the box is converted.
    EXPECT_NEAR(gSessionRoot->conductors->conductor->originX, 20e-6, 1e-15);
    c = rectangle(0, 0, 1e-6);
    EXPECT_EQ(inductInsertConductor(&c), -1058);
    std::strcpy(c.shape, "CIRCLE");
    // The index moves past 2 again so that the order is valid and the shape alone causes the
    // error.
    c.index = 3;
    EXPECT_EQ(inductInsertConductor(&c), -1076);
}

TEST_F(InductFamilyTest, TrapezoidBoxAndTerminalPointSitMidTrapezoid) {
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    ConductorRecord c = rectangle(0, 0, 10e-6, 0);
    std::strcpy(c.shape, "TRAPEZOID");
    c.topOffset = 2e-6;
    c.topWidth = 6e-6;
    ASSERT_EQ(inductInsertConductor(&c), 0);
    const std::vector<SessionBox> b = boxes(0);
    ASSERT_EQ(b.size(), 1u);
    // The sloping sides are replaced by their midpoints. The left side runs from 0 to 2 and gives
    // 1; the right side runs from 10 to 2 + 6 = 8 and gives 9.
    EXPECT_NEAR(b[0].x0, 1, 1e-9);  // 2/2
    EXPECT_NEAR(b[0].x1, 9, 1e-9);  // (10 + 2 + 6)/2
    // The solve sets up the terminals first; no engine is plugged, so it stops there.
    RlgcResult h{};
    EXPECT_EQ(inductSolve(&h, 1), -1060);
    ASSERT_NE(gSessionRoot->session->points, nullptr);
    const auto* p = static_cast<const SessionPoint*>(gSessionRoot->session->points->data);
    // The terminal is at the centre of that box: (1 + 9) / 2 = 5 and (10 + 12) / 2 = 11.
    EXPECT_NEAR(p->x, 5, 1e-9);
    EXPECT_NEAR(p->z, 11, 1e-9);
    EXPECT_EQ(inductSolve(&h, 6), -1066);
}

TEST_F(InductFamilyTest, SolveNeedsIndicesZeroToKAndAReturnPath) {
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    // Inserting 0 and then 2 is allowed, as the order still rises. The gap is noticed only at the
    // solve, which needs 0 to k without holes.
    ConductorRecord a = rectangle(0, 0, 10e-6), b = rectangle(2, 20e-6, 10e-6);
    ASSERT_EQ(inductInsertConductor(&a), 0);
    ASSERT_EQ(inductInsertConductor(&b), 0);
    RlgcResult h{};
    EXPECT_EQ(inductSolve(&h, 3), -1058);

    sessionCreateRelease(1);
    ASSERT_EQ(sessionCreateRelease(0), 0);
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    a = rectangle(0, 0, 10e-6);
    ASSERT_EQ(inductInsertConductor(&a), 0);
    EXPECT_EQ(inductSolve(&h, 3), -1040);  // a signal alone, no plane
}

// Engines that answer with fixed session results: R 2 ohm and X for L = 3 nH (both for the
// session's line length), C 1e-13 F.
int fakeInduct(orlaSession* s) {
    if (sessionAllocResult(s, 4) != 0) return -1;
    s->result[0] = 2.0;
    s->result[1] = 3.0 * 2 * M_PI * 1e6 * s->frequency * 0.001;  // X as the INDUCT engine gives it
    s->resultsValid = 1;
    return 0;
}
int fakeCube(orlaSession* s) {
    if (sessionAllocResult(s, 5) != 0) return -1;
    s->result[0] = 1e-13;
    s->resultsValid = 1;
    return 0;
}

TEST_F(InductFamilyTest, PointSolveConvertsToPerCentimetreUnits) {
    setSessionEngines(SessionEngines{fakeCube, fakeInduct, nullptr, nullptr});
    ASSERT_EQ(start("INDUCT:CUBE"), 0);
    // Set directly in the session because start leaves the frequency fields at zero.
    gSessionRoot->settings->numFreq = 1;
    gSessionRoot->settings->freqBeg = 1e9;
    PlaneRecord back{5e-6, 5.8e7, 0};
    StackRecord stack{};
    stack.backPlane = &back;
    stack.lineLength = 1e-2;  // 1 cm
    ASSERT_EQ(inductSetStack(&stack), 0);
    ConductorRecord c = rectangle(0, 0, 10e-6);
    ASSERT_EQ(inductInsertConductor(&c), 0);
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    ASSERT_EQ(inductSolve(h, 3), 0) << gSessionRoot->session->message;
    // Over 1 cm: R 2 ohm/cm, L 3 nH/cm, C 1e-13 F = 0.1 pF per cm.
    EXPECT_NEAR(h->R[0][0], 2.0, 1e-9);
    EXPECT_NEAR(h->L[0][0], 3.0, 1e-9);
    EXPECT_NEAR(h->C[0][0], 0.1, 1e-9);
    freeRlgcResult(h);
}

TEST(ConductorNodesTest, AppendRemoveAndFree) {
    ConductorRecord a{}, b{}, c{};
    a.index = 0, b.index = 1, c.index = 2;
    // The node is on the heap because the list functions free nodes, while the records are locals:
    // the list only borrows them.
    auto* first = static_cast<ConductorNode*>(std::calloc(1, sizeof(ConductorNode)));
    first->conductor = &a;
    ConductorNode* added = nullptr;
    EXPECT_EQ(appendConductorNode(nullptr, &added), -1008);
    ASSERT_EQ(appendConductorNode(first, &added), 0);
    EXPECT_EQ(added->conductor, nullptr);  // zeroed
    added->conductor = &b;
    ASSERT_EQ(appendConductorNode(first, &added), 0);
    added->conductor = &c;
    EXPECT_EQ(first->next->next, added);
    ConductorRecord missing{};
    missing.index = 7;
    EXPECT_EQ(removeConductorNode(&first, &missing), -1010);
    // The address of the head is passed because removing the first node changes it.
    ASSERT_EQ(removeConductorNode(&first, &a), 0);  // the successor becomes the first
    EXPECT_EQ(first->conductor, &b);
    ASSERT_EQ(removeConductorNode(&first, &c), 0);
    // The last node is never removed this way, so the head cannot become null; freeing the list is
    // a separate call.
    EXPECT_EQ(removeConductorNode(&first, &b), -1010);  // a single node stays
    freeConductorNodes(first);
}

}  // namespace
