// Mode 4 of the INDUCT family: the capacitance once with the model name's wide returns and
// planes, then R and L without them at every point.

#include "InductFamily.h"
#include "SessionRun.h"
#include "SessionOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What an engine saw when it ran.
struct EngineView {
    int conductorBoxes = 0;
    int dielectricBoxes = 0;
    int topPlane = 0;
    std::vector<int> labels;
};
// Engines are plain function pointers and cannot carry state, so they record here, one entry per
// run in call order. SetUp empties both lists, or runs of an earlier test would be counted.
std::vector<EngineView> gCubeRuns, gInductRuns;
int gInductExtraSize = 0;

EngineView view(orlaSession* s) {
    // Grouping has to come first, as the labels copied below are its result.
    sessionGroupTerminals(s);
    EngineView v;
    for (SessionInputNode* n = s->inputs; n != nullptr; n = n->next)
        ++(n->value == 0 ? v.conductorBoxes : v.dielectricBoxes);
    v.topPlane = s->topPlane.present;
    v.labels.assign(s->groupLabels, s->groupLabels + s->groupCount);
    return v;
}

// C 2e-13 F on the diagonal over the whole line.
int recordingCube(orlaSession* s) {
    gCubeRuns.push_back(view(s));
    if (sessionAllocResult(s, 2) != 0) return -1;
    // One double per element here, so the diagonal is at i * size + i. The R and L engine stores
    // pairs and doubles that index.
    for (int i = 0; i < s->resultSize; ++i) s->result[i * s->resultSize + i] = 2e-13;
    return 0;
}

// R 3 ohm and L 4 nH on the diagonal over the whole line.
int recordingInduct(orlaSession* s) {
    gInductRuns.push_back(view(s));
    if (sessionAllocResult(s, 4) != 0) return -1;
    if (gInductExtraSize != 0) {
        // Makes the matrix larger than the capacitance matrix to provoke the size check. The whole
        // block is cleared after growing, since the new part is uninitialised and the row length
        // has changed.
        s->resultSize += gInductExtraSize;
        s->result = static_cast<double*>(
            std::realloc(s->result, sizeof(double) * 2 * s->resultSize * s->resultSize));
        std::memset(s->result, 0, sizeof(double) * 2 * s->resultSize * s->resultSize);
    }
    const double omega = 2 * M_PI * 1000 * s->frequency;
    for (int i = 0; i < s->resultSize; ++i) {
        // Each element is a pair, resistance then reactance. The second is L times omega, so the
        // solver has to divide by omega to get back the 4.
        s->result[2 * (i * s->resultSize + i)] = 3.0;
        s->result[2 * (i * s->resultSize + i) + 1] = 4.0 * omega;
    }
    return 0;
}

class InductEquivalentCircuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gCubeRuns.clear();
        gInductRuns.clear();
        gInductExtraSize = 0;
        gSolverFamily = kFamilyInduct;
        // The operations and engines are in place before the session is created; TearDown releases
        // the session before it removes them.
        setFamilyOps(kFamilyInduct, inductFamilyOps());
        setSessionEngines(SessionEngines{recordingCube, recordingInduct, nullptr, nullptr});
        ASSERT_EQ(sessionCreateRelease(0), 0);
    }
    void TearDown() override {
        sessionCreateRelease(1);
        resetFamilyOps();
        setSessionEngines(SessionEngines{});
    }
    // One signal strip over a back plane under one ILD layer, 1 cm long.
    static void start(const char* circuit, const char* modelName) {
        // Settings go in first, then the stack (kind 0), then the conductor (kind 1). The function
        // returns void because the ASSERT macros need it; a failed one leaves only this helper,
        // not the calling test.
        ModelSettings m{};
        std::strcpy(m.solver, "INDUCT:CUBE");
        std::strcpy(m.CIRCUITTYPE, circuit);
        std::strcpy(m.INDUCTPOR, modelName);
        m.solvMode = 'L';
        m.freqBeg = 1e9;
        m.numFreq = 2;
        ASSERT_EQ(setSolutionSettings(&m), 0);
        LayerRecord layer{};
        layer.thickness = 4e-6;
        layer.epsilon = 4.0;
        // A zeroed plane record means that the plane is absent.
        PlaneRecord back{5e-6, 5.8e7, 0}, none{};
        StackRecord stack{};
        stack.layerCount = 1;
        stack.layers = &layer;
        stack.backPlane = &back;
        stack.topPlane = &none;
        stack.substrate = &none;
        stack.lineLength = 1e-2;
        ASSERT_EQ(setStackOrConductor(&stack, 0), 0);
        ConductorRecord c{};
        std::strcpy(c.shape, "RECTANGLE");
        c.groupID = 1;
        c.width = 10e-6;
        c.originZ = 1e-6;
        c.height = 1e-6;
        c.conductivity = 5.8e7;
        ASSERT_EQ(setStackOrConductor(&c, 1), 0);
    }
};

TEST_F(InductEquivalentCircuitTest, CapacitanceOnceWithTheReturnsThenRAndLWithout) {
    start("TLINE", " POR {0,1e-6} {C4}\n");
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    ASSERT_EQ(inductSolve(h, 4), 0) << gSessionRoot->session->message;
    // Moves to a second frequency point in the same session. The capacitance engine must not run
    // again, while R and L are solved anew.
    gSessionRoot->settings->freqBeg = 2e9;
    ASSERT_EQ(inductSolve(h, 4), 0) << gSessionRoot->session->message;

    ASSERT_EQ(gCubeRuns.size(), 1u);
    // Two boxes are the strip and the wide return, which carry the labels 1 and 0. The top plane
    // also comes from the model name, since the stack passed in had none.
    EXPECT_EQ(gCubeRuns[0].conductorBoxes, 2);
    EXPECT_EQ(gCubeRuns[0].dielectricBoxes, 1);
    EXPECT_EQ(gCubeRuns[0].topPlane, 1);
    EXPECT_EQ(gCubeRuns[0].labels, (std::vector<int>{0, 1}));
    ASSERT_EQ(gInductRuns.size(), 2u);
    for (const EngineView& v : gInductRuns) {
        EXPECT_EQ(v.conductorBoxes, 1);
        EXPECT_EQ(v.topPlane, 0);
        EXPECT_EQ(v.labels, (std::vector<int>{1}));
    }
    // The additions were for the capacitance run only: afterwards the session again has no top
    // plane and a single conductor.
    EXPECT_EQ(gSessionRoot->stack->topPlane, nullptr);
    EXPECT_EQ(gSessionRoot->conductors->next, nullptr);
    // Per centimetre of the 1 cm line: 2e-13 F = 0.2 pF, 4 nH, 3 ohm.
    EXPECT_EQ(h->count, 1);
    EXPECT_NEAR(h->C[0][0], 0.2, 1e-12);
    EXPECT_NEAR(h->L[0][0], 4.0, 1e-9);
    EXPECT_NEAR(h->R[0][0], 3.0, 1e-12);
    freeRlgcResult(h);
}

TEST_F(InductEquivalentCircuitTest, LumpedCircuitKeepsTotalsOverTheLine) {
    start("RC", "OFF");
    // Dividing by the length, as for TLINE, would turn 0.2 pF into 0.04 pF per centimetre, so a
    // wrong conversion would show.
    gSessionRoot->stack->lineLength = 5e4;  // 5 cm in um: totals do not depend on it
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    ASSERT_EQ(inductSolve(h, 4), 0) << gSessionRoot->session->message;
    ASSERT_EQ(gCubeRuns.size(), 1u);
    EXPECT_EQ(gCubeRuns[0].conductorBoxes, 1);  // no model name, no wide return
    EXPECT_NEAR(h->C[0][0], 0.2, 1e-12);        // pF
    EXPECT_NEAR(h->L[0][0], 4.0, 1e-9);         // nH
    EXPECT_NEAR(h->R[0][0], 3.0, 1e-12);        // ohm
    freeRlgcResult(h);
}

TEST_F(InductEquivalentCircuitTest, UnusableModelNameAndMismatchedMatricesFail) {
    // The same two groups as in the first test but in reverse order. The name is refused before
    // any engine runs, which the empty run list confirms.
    start("TLINE", " POR {C4} {0,1e-6}\n");
    RlgcResult* h = nullptr;
    allocRlgcResult(1, &h);
    EXPECT_EQ(inductSolve(h, 4), -1035);
    EXPECT_TRUE(gCubeRuns.empty());
    freeRlgcResult(h);

    // The second half needs a fresh session, so the fixture is cycled by hand. SetUp clears
    // gInductExtraSize, so it must be set after this.
    TearDown();
    SetUp();
    start("TLINE", " POR {0,1e-6}\n");
    // The capacitance matrix stays 1 x 1 while R and L become 2 x 2, hence the "size 2" in the
    // message.
    gInductExtraSize = 1;
    allocRlgcResult(1, &h);
    testing::internal::CaptureStderr();
    EXPECT_EQ(inductSolve(h, 4), -1060);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("-E- R and L matrices of size 2 do not match the capacitance matrix"),
              std::string::npos)
        << err;
    freeRlgcResult(h);
}

}  // namespace
