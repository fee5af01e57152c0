/*
 * Runs postProcessResults against fake SFEM and INDUCT families and a fake tline writer, so the
 * order of the solver calls and the numbers handed to the writer can be checked without a real
 * solve. The fakes log into shared globals, which the fixture clears before it installs them and
 * points gSessionRoot at a small model held in its own members. Each test changes one part of that
 * model or of the installed hooks, then compares the return code, the call log and the captured
 * values. TearDown has to undo the installation, because the hooks and the session root are
 * global.
 */
#include "FamilyOps.h"
#include "OutputDispatch.h"
#include "TwoFrequencyFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fake SFEM: C = 2 x the first layer's permittivity of the installed stack, G 1e-12.
std::vector<std::string> gCalls;
// Permittivity found in the installed stack at each SFEM solve, in call order.
std::vector<double> gEpsilonSeen;

// Allocates the 1 x 1 matrices on first use only, so a second solve into the same result keeps the
// entries the other fake wrote there.
void ensure(RlgcResult* h) {
    if (h->count == 1 && h->C != nullptr) return;
    allocSquareMatrix(1, &h->R);
    allocSquareMatrix(1, &h->L);
    allocSquareMatrix(1, &h->G);
    allocSquareMatrix(1, &h->C);
    h->count = 1;
}
int sfemSolve(RlgcResult* h, int mode) {
    ensure(h);
    // Read through the session root at the time of the call, so a stack swapped in by the flow
    // changes the answer: 4.0 gives C = 8, 1.0 gives C = 2.
    const double eps = gSessionRoot->stack->layers[0].epsilon;
    gEpsilonSeen.push_back(eps);
    gCalls.push_back("sfem:" + std::to_string(mode) + (gAirStackSolve ? ":air" : ""));
    h->C[0][0] = 2.0 * eps;
    h->G[0][0] = 1e-12;
    return 0;
}
// Logs the first layer's permittivity with the six decimals of std::to_string, hence entries such
// as "stack:1.000000".
int sfemSetStack(StackRecord* s) {
    gCalls.push_back("stack:" + std::to_string(s->layers[0].epsilon));
    return 0;
}
int inductSolve(RlgcResult* h, int mode) {
    ensure(h);
    // The flow moves freqBeg between solves, so the log entry carries the frequency that was set
    // when INDUCT ran.
    gCalls.push_back("induct:" + std::to_string(mode) + "@" +
                     std::to_string(gSessionRoot->settings->freqBeg));
    h->R[0][0] = 1.0;
    // A fixed L: any other value reaching the writer shows that the flow replaced INDUCT's result.
    h->L[0][0] = 5.0;
    return 0;
}

// What the line-model writer was handed.
struct Seen {
    double top, lowL, lowC, highL, highC;
} gSeen{};
// Copies the numbers out during the call, so the tests do not depend on the results staying
// allocated afterwards.
int captureTline(FILE*, double f0, RlgcResult* low, double top, RlgcResult* high) {
    EXPECT_EQ(f0, 1.0);
    gSeen = {top, low->L[0][0], low->C[0][0], high->L[0][0], high->C[0][0]};
    return 0;
}

class TwoFrequencyFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gEpsilonSeen.clear();
        gSeen = Seen{};
        FamilyOps sfem{};
        sfem.solve = sfemSolve;
        sfem.setStack = sfemSetStack;
        FamilyOps induct{};
        induct.solve = inductSolve;
        setFamilyOps(kFamilySfem, sfem);
        setFamilyOps(kFamilyInduct, induct);
        gSolverFamily = kFamilySfem;
        LineModelWriters writers{};
        writers.tline = captureTline;
        setLineModelWriters(writers);

        // Equal layers make the stack homogeneous, which together with the top plane lets L be
        // derived from C without another solve.
        for (LayerRecord& l : layers_) l.epsilon = 4.0;
        stack_.layerCount = 3;
        stack_.layers = layers_;
        stack_.topPlane = &top_;
        std::strcpy(conductor_.shape, "RECTANGLE");
        conductor_.groupID = 1;
        node_.conductor = &conductor_;
        root_.settings = &settings_;
        root_.stack = &stack_;
        root_.conductors = &node_;
        // The defaults go in first, so that the solver, MOMFORHIGHFREQRES and freqEnd set below
        // are the values the flow sees.
        setRootDefaults(&settings_);
        std::strcpy(settings_.solver, "INDUCT:SFEM");
        settings_.MOMFORHIGHFREQRES = 0;
        settings_.freqEnd = 2e8;
        gSessionRoot = &root_;
    }
    void TearDown() override {
        gSessionRoot = nullptr;
        resetFamilyOps();
        resetLineModelWriters();
        gSolverFamily = kFamilyInduct;
    }
    // SetUp links these members by raw pointers. GoogleTest builds a new fixture object for each
    // test, so changes to the model do not carry over.
    LayerRecord layers_[3] = {};
    PlaneRecord top_{25e-6, 5.8e7, 0};
    StackRecord stack_{};
    ConductorRecord conductor_{};
    ConductorNode node_{};
    ModelSettings settings_{};
    SessionRoot root_{};
};

// The high-frequency L comes from eps / (c^2 C), about 0.556 nH/cm here, while the low-frequency
// result keeps INDUCT's 5.0. The log proves that two solves of each family were enough.
TEST_F(TwoFrequencyFlowTest, HomogeneousStackTakesLFromTheSolvedCapacitance) {
    ASSERT_EQ(postProcessResults(nullptr, kOutputLcf), 0);
    const std::vector<std::string> expected = {"sfem:3", "induct:0@1.000000", "sfem:3",
                                               "induct:0@1000000000.000000"};
    EXPECT_EQ(gCalls, expected);
    // C = 8 pF/cm; L = (1/8) x 4 / c^2 x 1e17 nH/cm.
    EXPECT_NEAR(gSeen.highL, 0.125 * 4.0 / 89875517873681760.0 * 1e17, 1e-12);
    EXPECT_EQ(gSeen.highC, 8.0);
    EXPECT_EQ(gSeen.lowL, 5.0);
    EXPECT_EQ(gSeen.top, 1e9);  // freqEnd 2e8 is raised to 1 GHz
    EXPECT_EQ(settings_.freqBeg, 1e9);
}

// The flow installs a stack of permittivity 1, solves SFEM again with the air flag set, then
// installs the original stack. The order matters: without the last step, later solves would still
// see air.
TEST_F(TwoFrequencyFlowTest, WithoutTopPlaneLComesFromASecondSolveInAir) {
    stack_.topPlane = nullptr;
    ASSERT_EQ(postProcessResults(nullptr, kOutputLcf), 0);
    const std::vector<std::string> expected = {
        "sfem:3",         "induct:0@1.000000", "sfem:3",        "induct:0@1000000000.000000",
        "stack:1.000000", "sfem:3:air",        "stack:4.000000"};
    EXPECT_EQ(gCalls, expected);
    EXPECT_EQ(gEpsilonSeen.back(), 1.0);
    EXPECT_EQ(gSessionRoot->stack, &stack_);  // the run's own stack is back
    // C0 = 2 pF/cm in air: L = (1/2) / c^2 x 1e17; C is the dielectric's again.
    EXPECT_NEAR(gSeen.highL, 0.5 / 89875517873681760.0 * 1e17, 1e-12);
    EXPECT_EQ(gSeen.highC, 8.0);
}

// The empty call log shows that the check comes before the first solve, for both output kinds that
// use the GC models.
TEST_F(TwoFrequencyFlowTest, GcModelsWithoutAModelRecordAreRefusedBeforeAnySolve) {
    settings_.GCTLMODELA = 1;
    root_.gcContainer = nullptr;
    for (int kind : {kOutputLcf, kOutputTab}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(postProcessResults(nullptr, kind), -2328) << kind;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ORLA error: GCTLMODELA requires a GCMODEL section.\n");
        EXPECT_TRUE(gCalls.empty()) << kind;
    }
    // The RLGC listing does not use the GC models.
    EXPECT_NE(postProcessResults(nullptr, kOutputRlc), -2328);
    EXPECT_FALSE(gCalls.empty());
}

TEST_F(TwoFrequencyFlowTest, MissingWritersAndOtherFamiliesEndWithCodes) {
    // Replaces the writers from SetUp with an empty set, so the tline output has nothing to call;
    // kind 5 ends with the same code.
    setLineModelWriters(LineModelWriters{});
    EXPECT_EQ(postProcessResults(nullptr, kOutputLcf), -1066);
    EXPECT_EQ(postProcessResults(nullptr, 5), -1066);
    settings_.GCFREQDIV = 10;
    gSolverFamily = kFamilyInduct;
    testing::internal::CaptureStderr();
    EXPECT_EQ(postProcessResults(nullptr, kOutputLcf), -1075);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GCFREQDIV requires induct:sfem"),
              std::string::npos);
    // A polygon conductor sends the run to the partial-impedance flow, which is not there.
    settings_.GCFREQDIV = 0;
    std::strcpy(conductor_.shape, "POLYGON");
    testing::internal::CaptureStderr();
    EXPECT_EQ(postProcessResults(nullptr, kOutputLcf), -1075);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Solver should be POLYIND:* instead of INDUCT:*"),
              std::string::npos);
}

}  // namespace
