/*
 * Checks how addModelNameConductors turns the brace words of a model name into extra returns, a
 * substrate or a top plane. The fixture opens a session on the INDUCT family, then a test installs
 * the stack, inserts two strips, writes the name into the settings and makes the call. Results are
 * read back through the global gSessionRoot, so the session must exist before any helper runs.
 * Conductor records stay in metres, while the stack and the session's points are read in
 * micrometres.
 */
#include "ConductorNodes.h"
#include "InductFamily.h"
#include "ModelNameConductors.h"
#include "Session.h"
#include "SessionOps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Copies the records in list order and passes over nodes without one. The tests index the result
// by position: the two strips are 0 and 1, whatever the model name adds starts at 2.
std::vector<ConductorRecord> rootConductors() {
    std::vector<ConductorRecord> out;
    for (ConductorNode* n = gSessionRoot->conductors; n != nullptr; n = n->next)
        if (n->conductor != nullptr) out.push_back(*n->conductor);
    return out;
}

// The tests use value 0 for conductor boxes and 1 for dielectric boxes.
int countInputs(int value) {
    int n = 0;
    for (SessionInputNode* i = gSessionRoot->session->inputs; i != nullptr; i = i->next)
        if (i->value == value) ++n;
    return n;
}

class ModelNameConductorsTest : public ::testing::Test {
protected:
    // The family and its operations are set before the session is created and the settings are
    // applied. An ASSERT that fails here only returns from SetUp; gtest then skips the test body,
    // but a test that calls SetUp itself carries on.
    void SetUp() override {
        unsetenv("OSPREY_DIRECT_SERVER_IP");
        gSolverFamily = kFamilyInduct;
        setFamilyOps(kFamilyInduct, inductFamilyOps());
        ASSERT_EQ(sessionCreateRelease(0), 0);
        ModelSettings m{};
        std::strcpy(m.solver, "INDUCT:CUBE");
        m.solvMode = 'L';
        ASSERT_EQ(setSolutionSettings(&m), 0);
    }
    void TearDown() override {
        sessionCreateRelease(1);
        resetFamilyOps();
    }
    orlaSession* session() { return gSessionRoot->session; }
    // Text longer than kOrlaTextSize - 1 characters is cut. Callers supply the leading blank and
    // the closing newline themselves, since the word splitting under test depends on them.
    static void setModelName(const char* text) {
        std::snprintf(gSessionRoot->settings->INDUCTPOR, kOrlaTextSize, "%s", text);
    }
    // One 2 um ILD layer over a 5 um back plane, 1 mm long.
    static void installStack(bool backPlane = true) {
        LayerRecord layer{};
        layer.thickness = 2e-6;
        layer.epsilon = 4.0;
        // Zero thickness stands for no back plane.
        PlaneRecord back{backPlane ? 5e-6 : 0, 5.8e7, 0};
        PlaneRecord none{};
        StackRecord stack{};
        stack.layerCount = 1;
        // This and the plane pointers below refer to locals that end with this function, so tests
        // read the stack through gSessionRoot->stack instead.
        stack.layers = &layer;
        stack.backPlane = &back;
        stack.topPlane = &none;
        stack.substrate = &none;
        stack.lineLength = 1e-3;
        // The second argument names the kind of record and must match the pointer: 0 for a stack,
        // 1 for a conductor as in insertStrips.
        ASSERT_EQ(setStackOrConductor(&stack, 0), 0);
    }
    // Two strips over x = 0 .. 10 um.
    static void insertStrips() {
        for (int k = 0; k < 2; ++k) {
            ConductorRecord c{};
            std::strcpy(c.shape, "RECTANGLE");
            c.index = k;
            c.groupID = static_cast<int16_t>(k + 1);
            // k = 0 gives 0 .. 4 um and k = 1 gives 6 .. 10 um, hence the span of 10 um behind the
            // -35 and 80 um expected of the returns.
            c.originX = k * 6e-6;
            c.width = 4e-6;
            c.originZ = 1e-6;
            c.height = 1e-6;
            c.conductivity = 5.8e7;
            ASSERT_EQ(setStackOrConductor(&c, 1), 0);
        }
    }
};

TEST_F(ModelNameConductorsTest, LayerWordsAddWideReturnsEightTimesTheSpan) {
    installStack();
    insertStrips();
    setModelName(" POR {M1} {M3}\n");
    ASSERT_EQ(addModelNameConductors(session(), 1, 1), 0);
    const std::vector<ConductorRecord> c = rootConductors();
    ASSERT_EQ(c.size(), 4u);
    // The stored name loses the opening brace but keeps the closing one; the last word also loses
    // its newline.
    const char* layers[] = {"M1}", "M3}"};
    for (int k = 0; k < 2; ++k) {
        const ConductorRecord& w = c[static_cast<size_t>(2 + k)];
        EXPECT_EQ(w.index, 2 + k);
        EXPECT_EQ(w.groupID, 0);
        EXPECT_STREQ(w.layer, layers[k]);
        // Span 10 um from x = 0: from 0 - 3.5 x 10 = -35 um, 8 x 10 = 80 um wide.
        EXPECT_NEAR(w.originX, -35e-6, 1e-15);
        EXPECT_NEAR(w.width, 80e-6, 1e-15);
        EXPECT_EQ(w.height, 0.0);
        EXPECT_EQ(w.conductivity, 0.0);
    }
    // The layer road leaves points and terminals to the stack flow.
    EXPECT_EQ(session()->terminals, nullptr);
}

TEST_F(ModelNameConductorsTest, UnusableModelNamesAreRefusedBeforeAnythingChanges) {
    installStack();
    insertStrips();
    struct Case {
        const char* text;
        // 1 reads the words as layer names, 0 as bottom and top heights in metres.
        int processFile;
    };
    const Case cases[] = {
        {" POR {C4} {M1}\n", 1},      // {C4} only as the last word
        {" POR {C4} {0,1e-6}\n", 0},  //
        {" {P} {M1}\n", 1},           // {P} anywhere, the model's own name included
        {" POR {M1} {P}\n", 1},       //
        {" POR {M1}\n", 0},           // heights need two numbers
        {" POR {2e-6,1e-6}\n", 0},    // top below bottom
        {" POR {0,x}\n", 0},          //
    };
    // One session serves all cases, so anything a refused name left behind would also show in the
    // cases after it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        setModelName(k.text);
        EXPECT_EQ(addModelNameConductors(session(), k.processFile, 1), -1039);
        EXPECT_EQ(rootConductors().size(), 2u);
        // installStack passes a top plane of zero thickness, which reads back as null; a pointer
        // here would mean {C4} was acted on before the refusal.
        EXPECT_EQ(gSessionRoot->stack->topPlane, nullptr);
    }
}

TEST_F(ModelNameConductorsTest, HeightWordAddsAReturnWithPointAndTerminal) {
    installStack();
    insertStrips();
    setModelName(" POR {0,2e-6}\n");
    // Taken before the call because the strips already have boxes of their own; only the
    // difference belongs to the return.
    const int conductorBoxes = countInputs(0);
    ASSERT_EQ(addModelNameConductors(session(), 0, 1), 0);
    const std::vector<ConductorRecord> c = rootConductors();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[2].originZ, 0, 1e-15);
    EXPECT_NEAR(c[2].height, 2e-6, 1e-15);
    EXPECT_EQ(c[2].conductivity, 5e7);
    EXPECT_EQ(countInputs(0), conductorBoxes + 1);
    // Point id index + 1 at the centre (um): x = -35 + 40, z = 1.
    ASSERT_NE(session()->points, nullptr);
    const SessionInputNode* p = session()->points;
    while (p->next != nullptr) p = p->next;
    EXPECT_EQ(p->id, 3);
    // The data pointer is cast unchecked: nodes of the points list hold a SessionPoint, those of
    // the terminals list 32-bit integers, the first being the point's id.
    const auto* centre = static_cast<const SessionPoint*>(p->data);
    EXPECT_NEAR(centre->x, 5, 1e-9);
    EXPECT_NEAR(centre->z, 1, 1e-9);
    ASSERT_NE(session()->terminals, nullptr);
    const SessionInputNode* t = session()->terminals;
    EXPECT_EQ(t->value, 0);
    EXPECT_EQ(static_cast<const int32_t*>(t->data)[0], 3);
    EXPECT_EQ(static_cast<const int32_t*>(t->data)[1], -1);
    // Grouped at once.
    EXPECT_EQ(session()->groupCount, 1);
}

TEST_F(ModelNameConductorsTest, SubstrateWordsAddOneSubstrateWithoutScalingTheStackAgain) {
    installStack(false);
    insertStrips();
    setModelName(" POR {F} {N+} {M1}\n");
    ASSERT_EQ(addModelNameConductors(session(), 1, 1), 0);
    const StackRecord* rs = gSessionRoot->stack;
    ASSERT_NE(rs->substrate, nullptr);
    EXPECT_NEAR(rs->substrate->thickness, 0.1, 1e-12);  // 1e-7 m in um
    EXPECT_EQ(rs->substrate->conductivity, 10000.0);
    EXPECT_EQ(session()->substrate.present, 1);
    // The stack keeps its sizes and its one dielectric box.
    EXPECT_NEAR(rs->lineLength, 1000, 1e-9);
    EXPECT_NEAR(rs->layers[0].thickness, 2, 1e-12);
    EXPECT_EQ(countInputs(1), 1);
    const std::vector<ConductorRecord> c = rootConductors();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[2].originX, -35e-6, 1e-15);
    EXPECT_NEAR(c[2].width, 80e-6, 1e-15);
}

TEST_F(ModelNameConductorsTest, LastC4AddsATopPlaneAlsoAtTheEndOfTheLine) {
    for (int processFile : {1, 0}) {
        SCOPED_TRACE(processFile);
        // gtest has already run SetUp once, so that session is released first; otherwise the
        // second pass would start with the first one's conductors and top plane. The last session
        // is left to gtest's own TearDown.
        TearDown();
        SetUp();
        installStack();
        insertStrips();
        // Split at blanks, the last word carries the line's newline.
        setModelName(processFile ? " POR {M1} {C4}\n" : " POR {0,1e-6} {C4}\n");
        ASSERT_EQ(addModelNameConductors(session(), processFile, 1), 0);
        const StackRecord* rs = gSessionRoot->stack;
        ASSERT_NE(rs->topPlane, nullptr);
        EXPECT_NEAR(rs->topPlane->thickness, 0.1, 1e-12);
        EXPECT_EQ(rs->topPlane->conductivity, 5e7);
        EXPECT_NEAR(rs->backPlane->thickness, 5, 1e-12);
        // Two strips and one return: {C4} becomes a plane of the stack, not a conductor.
        EXPECT_EQ(rootConductors().size(), 3u);
        EXPECT_TRUE(modelNameAddsTopPlane(processFile));
        EXPECT_FALSE(modelNameAddsSubstrate(processFile));
    }
}

TEST(ConductorSpanTest, SmallestOriginAndSpanInMicrons) {
    ConductorRecord a{}, b{};
    a.originX = 4e-6, a.width = 2e-6;   // 4 .. 6 um
    b.originX = -1e-6, b.width = 3e-6;  // -1 .. 2 um
    // The smallest origin sits in the second node, so taking the head's would fail. Over both
    // strips the span is 6 - (-1) = 7 um, gap included.
    ConductorNode second{&b, nullptr}, first{&a, &second};
    EXPECT_NEAR(conductorSpanMicrons(&first, 0), -1, 1e-12);
    EXPECT_NEAR(conductorSpanMicrons(&first, 1), 7, 1e-12);
    EXPECT_EQ(conductorSpanMicrons(nullptr, 1), 0.0);
}

}  // namespace
