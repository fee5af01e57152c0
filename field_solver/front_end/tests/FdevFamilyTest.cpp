/*
 * Drives the FDEV solver family through the general session calls and checks what arrives in the
 * session's FdevHolder and in the session's own records. The order matters: the fixture installs
 * the family operations and creates the session, then a test applies the settings with start,
 * installs a stack, and only then inserts conductors or solves. The session root, the family
 * operations and the solver family are globals, so TearDown resets them for the next test.
 */
#include "FdevFamily.h"
#include "ProcessTables.h"
#include "SessionOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class FdevFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removed so that the outcome does not depend on the environment the tests are started
        // from.
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        setFamilyOps(kFamilyFdev, fdevFamilyOps());
        gSolverFamily = kFamilyFdev;
        ASSERT_EQ(sessionCreateRelease(0), 0);
    }
    void TearDown() override {
        // A test may already have released the session itself, as the solve test does.
        if (gSessionRoot != nullptr) sessionCreateRelease(1);
        resetFamilyOps();
        gSolverFamily = kFamilyInduct;
    }
    // A failed ASSERT in here leaves only this helper; the calling test carries on.
    static void start(const char* solver = "FDEV3D") {
        ModelSettings m{};
        std::snprintf(m.solver, sizeof m.solver, "%s", solver);
        std::strcpy(m.model, "LINE");
        m.freqBeg = 1e6;
        m.freqEnd = 1e9;
        m.numFreq = 5;
        m.FDEVTOPBDRY = 1;
        m.FDEVFASTFRQSWEEP = -3;
        m.FDEVXMIN = -1e-4;
        ASSERT_EQ(setSolutionSettings(&m), 0);
    }
    static FdevHolder& holder() { return *gSessionRoot->fdevHolder; }
    // A process-driven table whose m1 layer runs from 1 to 1.5 um.
    static void giveProcessTable() {
        auto* t = static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)));
        dielectricTableAllocate(t, 2);
        std::strcpy(t->names[0], "ild");
        std::strcpy(t->names[1], "m1_diel");
        t->bottom[1] = 1.0;
        t->top[1] = 1.5;
        t->conductivity[1] = 3e7;
        gSessionRoot->dielectricTable = t;
    }
    // Takes 0 or 1, as there is a single layer record to point to. With 0 the layers come from the
    // process table, which has to be in place before the call.
    static int installStack(int layers) {
        LayerRecord layer{};
        layer.thickness = 2e-6;
        layer.epsilon = 4.0;
        PlaneRecord back{1e-6, 5.8e7, 0}, none{};
        StackRecord stack{};
        stack.layerCount = static_cast<int16_t>(layers);
        stack.layers = layers > 0 ? &layer : nullptr;
        stack.backPlane = &back;
        stack.topPlane = &none;
        stack.substrate = &none;
        stack.lineLength = 1e-3;
        // The second argument tells the record type: 0 for a stack, 1 for a conductor.
        return setStackOrConductor(&stack, 0);
    }
    static int insert(const char* layer, double width = 2e-6, double length = 1e-3) {
        ConductorRecord c{};
        std::snprintf(c.layer, sizeof c.layer, "%s", layer);
        c.groupID = 1;
        c.originX = 1e-6;
        c.width = width;
        c.originZ = 3e-6;
        c.height = 0.5e-6;
        c.length = length;
        c.conductivity = 5.8e7;
        return setStackOrConductor(&c, 1);
    }
};

TEST_F(FdevFamilyTest, SettingsReachTheHolder) {
    start();
    EXPECT_EQ(holder().modelName, "LINE");
    EXPECT_EQ(holder().frequencyCount, 5);
    EXPECT_EQ(holder().fastSweep, 0);  // negative taken as 0
    EXPECT_EQ(holder().windowFrom, -1e-4);
    EXPECT_EQ(holder().topBoundary, 1);
    // Not set by start, so this is the value used when the settings leave it at zero.
    EXPECT_EQ(holder().meshElements, 10000);
    EXPECT_STREQ(gSessionRoot->settings->solver, "FDEV3D");
}

TEST_F(FdevFamilyTest, StackLayersWithAnAirLayerOverAnOpenTop) {
    start();
    ASSERT_EQ(installStack(1), 0);
    ASSERT_EQ(holder().layers.size(), 2u);
    EXPECT_EQ(holder().layers[0].thickness, 2e-6);
    EXPECT_EQ(holder().layers[1].epsilon, 1.0);
    EXPECT_EQ(holder().processFlag, 0);
    ASSERT_NE(gSessionRoot->stack->backPlane, nullptr);
    // The top plane was passed as an all-zero record and counts as absent, whereas the back plane
    // with its 1 um thickness is kept.
    EXPECT_EQ(gSessionRoot->stack->topPlane, nullptr);
}

TEST_F(FdevFamilyTest, ConductorsAndDeletion) {
    start();
    ASSERT_EQ(installStack(1), 0);
    // No conductor has been inserted yet. The family call turns the -1088 of the direct call below
    // into 0, so its result does not show that something was deleted.
    EXPECT_EQ(familyDeleteConductor(gSessionRoot->fdevHolder, 0), 0);  // only -1 is reported
    EXPECT_EQ(fdevDeleteConductor(gSessionRoot->fdevHolder, 0), -1088);
    ASSERT_EQ(insert(""), 0);
    ASSERT_EQ(insert(""), 0);
    ASSERT_EQ(holder().conductors.size(), 2u);
    const FdevConductor& c = holder().conductors[1];
    EXPECT_EQ(c.id, 1);
    // Origin 1 um plus width 2 um.
    EXPECT_NEAR(c.xTo, 3e-6, 1e-18);
    EXPECT_NEAR(c.zFrom, 3e-6, 1e-18);
    EXPECT_EQ(c.conductivity, 5.8e7);
    // FDEV3D: 2 wide and 1000 long is a LONG conductor.
    EXPECT_STREQ(gSessionRoot->conductors->conductor->shape, "LONG");
    EXPECT_EQ(fdevDeleteConductor(gSessionRoot->fdevHolder, 7), -1090);
    EXPECT_EQ(fdevDeleteConductor(gSessionRoot->fdevHolder, 0), 0);
    // The second conductor is still there, so a repeated deletion reports an unknown id (-1090)
    // and not an empty list (-1088).
    EXPECT_EQ(fdevDeleteConductor(gSessionRoot->fdevHolder, 0), -1090);
}

TEST_F(FdevFamilyTest, ProcessLayersGiveHeightAndConductivity) {
    start("FDEV3D");
    giveProcessTable();
    ASSERT_EQ(installStack(0), 0);
    EXPECT_EQ(holder().processFlag, 1);
    EXPECT_EQ(holder().layerCount, 2);
    EXPECT_EQ(insert("M9"), -1080);
    EXPECT_EQ(insert("M2"), -1080);  // not a layer of this stack
    // M1 finds the table's m1_diel, so neither the case nor the suffix has to match.
    ASSERT_EQ(insert("M1"), 0);
    const FdevConductor& c = holder().conductors[0];
    // The table's heights of 1.0 and 1.5 um become metres and replace the 3 um origin that insert
    // passes.
    EXPECT_NEAR(c.zFrom, 1e-6, 1e-18);
    EXPECT_NEAR(c.zTo, 1.5e-6, 1e-18);
    EXPECT_EQ(c.conductivity, 3e7);  // the layer's, without corrections
    // The session's own record is updated as well, so that it agrees with the holder: origin 1 um,
    // height 1.5 - 1.0 = 0.5 um.
    const ConductorRecord& kept = *gSessionRoot->conductors->conductor;
    EXPECT_NEAR(kept.originZ, 1e-6, 1e-18);
    EXPECT_NEAR(kept.height, 0.5e-6, 1e-18);
    // With both corrections the conductor keeps its own conductivity; with one of them there
    // is no rule for it.
    ModelSettings& r = *gSessionRoot->settings;
    r.APPLYDLR = r.APPLYDLC = 1;
    ConductorRecord own{};
    std::strcpy(own.layer, "M1");
    own.conductivity = 1e7;
    ASSERT_EQ(fdevInsert(&own), 0);
    EXPECT_EQ(holder().conductors[1].conductivity, 1e7);
    r.APPLYDLC = 0;
    EXPECT_EQ(fdevInsert(&own), -1063);
}

TEST_F(FdevFamilyTest, SolveHasNoEngineToGiveAPoint) {
    start();
    ASSERT_EQ(installStack(1), 0);
    ASSERT_EQ(insert(""), 0);
    RlgcResult* h = nullptr;
    allocRlgcResult(2, &h);
    EXPECT_EQ(fdevSolve(h, 3), kUnsupportedSolver);
    EXPECT_EQ(h->count, 0);
    // The count of 5 from start has become 1 and work[0] has an entry although the call failed, so
    // a refused solve still changes the holder.
    EXPECT_EQ(holder().frequencyCount, 1);
    EXPECT_EQ(holder().work[0].size(), 1u);
    // With 0 as the second argument the call succeeds even without an engine.
    EXPECT_EQ(fdevSolve(h, 0), 0);
    freeRlgcResult(h);
    ConductorRecord c{};
    std::strcpy(gSessionRoot->settings->solver, "INDUCT:CUBE");
    // A result of 0 does not prove that a conductor was stored; the size check below shows that
    // the holder still has just the first one.
    EXPECT_EQ(fdevInsert(&c), 0);  // another solver: nothing
    EXPECT_EQ(holder().conductors.size(), 1u);
    sessionCreateRelease(1);
    // With the session gone the insert reports -2050.
    EXPECT_EQ(fdevInsert(&c), -2050);
}

}  // namespace
