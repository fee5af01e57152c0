// INDUCT on a process-file run: conductors from the stack flow's "_dlr" box file in the run's
// temporary folder, or from the run's own records with the scattering model.

#include "BoxListSession.h"
#include "InductSession.h"
#include "LayerConductivity.h"
#include "OutputDispatch.h"
#include "ProcessTables.h"
#include "StackFlow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Lets SessionPtr release a session on every exit from a test, including the early return of a
// failed ASSERT.
struct SessionDeleter {
    void operator()(orlaSession* s) const { inductSessionRelease(s); }
};
using SessionPtr = std::unique_ptr<orlaSession, SessionDeleter>;

constexpr double kCopper = 5.8e7;

// A signal (x 0..100 um) and a return (x 200..300 um), both z 0..35 um, under a dielectric.
const char kPairFile[] =
    "\tBOX name=\"ild\"; CX=150; CY=17.5; w=1000; h=35; diel=3.9;\n"
    "\tBOX name=\"signal1\"; CX=50; CY=17.5; w=100; h=35; volt=0;\n"
    "\tBOX name=\"return\"; CX=250; CY=17.5; w=100; h=35; volt=0;\n"
    "   WINDOW X1=-500; Y1=0; X2=800; Y2=35; DIEL=1.0;\n";

// Session, root settings and the one-metal process tables of a process-file run at 100 MHz,
// loop mode, 1 m of line.
class InductProcessGeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ORLA_KEEP_TEMPORARY_FILES");
        // The layer names are not held by the fixture, so names left from elsewhere are cleared
        // before these are appended.
        layerNamesFree();
        for (const char* n : {"p", "m1", "c4"}) layerNamesAppend(n);
        // Zeroed memory gives the table a defined state before its arrays are allocated. The root
        // and the sessions hold this same raw pointer, so an edit to the table reaches them all.
        table_ = static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)));
        dielectricTableAllocate(table_, 1);
        std::strcpy(table_->names[0], "m1_diel");
        table_->top[0] = 35;
        table_->conductivity[0] = kCopper;
        // The total widening, half of it on each side: 2 um moves each edge out by 1 um.
        table_->dlr[0] = 2.0;  // um
        settings_.SHRINKFACTOR = 1.0;
        settings_.TEMP = 25;
        std::strcpy(settings_.solver, "INDUCT:CUBE");
        root_.settings = &settings_;
        root_.dielectricTable = table_;
        // The global points into the fixture itself, so TearDown has to clear it before the
        // fixture goes away.
        gSessionRoot = &root_;
        session_ = newSession(1);
    }
    void TearDown() override {
        removeTemporaryFiles();
        gSessionRoot = nullptr;
        dielectricTableFree(table_);
        layerCoeffTableFree();
        layerNamesFree();
    }

    // Parameters are passed as value, then code: code 3 is the frequency in MHz, 4 the line length
    // in um (1e6 is 1 m) and 10 the loop mode. Code 14 takes rlgrp, 1 for a process-file run and 0
    // when a test places the conductors itself.
    SessionPtr newSession(int rlgrp) {
        orlaSession* raw = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_EQ(inductSessionCreate(&raw, "ses"), 0);
        SessionPtr s(raw);
        sessionSetParameter(s.get(), 1, 2);
        sessionSetParameter(s.get(), 100, 3);
        sessionSetParameter(s.get(), 1e6, 4);
        sessionSetParameter(s.get(), 1, 10);
        sessionSetParameter(s.get(), rlgrp, 14);
        s->dielectricTable = table_;
        return s;
    }
    static void writeRunFile(const char* name, const char* text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before a solver opens it.
        std::ofstream(stackFlowPath(name)) << text;
    }
    // Result cell (0, 0): R (ohm) and L (nH).
    static std::pair<double, double> selfRL(orlaSession* s) {
        double** r = sessionGetResult(s, 0);
        double** l = sessionGetResult(s, 1);
        // The numbers are copied out before the arrays are freed; each array goes back with the
        // result code it was fetched with.
        const std::pair<double, double> out{r[0][0], l[0][0]};
        sessionFreeResultArray(s, r, 0);
        sessionFreeResultArray(s, l, 1);
        return out;
    }

    ModelSettings settings_{};
    SessionRoot root_{};
    DielectricTable* table_ = nullptr;
    SessionPtr session_;
};

// The file's boxes must be taken at their drawn size: although the table holds a DLR of 2 um, the
// result has to match bars exactly 100 um wide. The file gives no conductivity, so the match also
// shows that the table's copper value is used.
TEST_F(InductProcessGeometryTest, DlrBoxFileGivesTheSameRAndLAsTheBoxesThemselves) {
    settings_.APPLYDLR = 1;
    writeRunFile("ses_dlr.rlgrp", kPairFile);
    ASSERT_EQ(runInductSolver(session_.get()), 0) << session_->message;
    // In loop mode the return is folded into the signal's loop, so one signal and one return give
    // a 1 by 1 result.
    ASSERT_EQ(session_->resultSize, 1);
    const auto fromFile = selfRL(session_.get());

    // The same two conductors placed directly, without a process file.
    SessionPtr direct = newSession(0);
    // Pairs of left edge and terminal label, 1 for the signal and 0 for the return. The point ids
    // derive from the label: 11 and 10.
    for (const auto& c : {std::pair<double, int>{0, 1}, {200, 0}}) {
        const SessionBox box{c.first, c.first + 100, 0, 35, 1, kCopper};
        ASSERT_EQ(sessionAddInput(direct.get(), &box, 0, 0, nullptr), 0);
        const SessionPoint centre{c.first + 50, 0, 17.5};
        sessionAddPoint(direct.get(), &centre, c.second + 10);
        sessionAddTerminal(direct.get(), c.second + 10, 0, c.second);
    }
    sessionGroupTerminals(direct.get());
    ASSERT_EQ(runInductSolver(direct.get()), 0) << direct->message;
    const auto expected = selfRL(direct.get());
    EXPECT_NEAR(fromFile.first / expected.first, 1.0, 1e-9);
    EXPECT_NEAR(fromFile.second / expected.second, 1.0, 1e-9);
}

TEST_F(InductProcessGeometryTest, MissingDlrBoxFileFailsWithoutMessage) {
    settings_.APPLYDLR = 1;
    // A file left by another test would let the run succeed. The return value is ignored because
    // the file is normally absent.
    std::remove(stackFlowPath("ses_dlr.rlgrp").c_str());
    EXPECT_EQ(runInductSolver(session_.get()), -1);
    // The return code is the sole sign of this failure, so a caller can't rely on the message
    // text.
    EXPECT_STREQ(session_->message, "");
}

// Scattering coefficients of m1 with a 0.04 um mean free path.
void scatteringRow() {
    LayerCoeffRow& k = layerCoeffTableCreate(1).rows[0];
    // Clears the fields not set below, k.dlr among them, so the widening checked later comes from
    // the dielectric table and not from this row.
    k = LayerCoeffRow{};
    k.tc = 35;
    k.mfp = 0.04;
    // In ohm um, so 1e6 / 0.0172 is about 5.81e7 S/m, close to kCopper.
    k.rhob = 0.0172;
    k.rt = 1;
    k.a0 = 1;
    k.a1 = 1;
    k.p = 0.5;
}

// A conductor record on m1 (x0 and width in um).
ConductorRecord onM1(int group, double x0, double width) {
    ConductorRecord c{};
    std::strcpy(c.shape, "RECTANGLE");
    // Upper case on purpose or not, it has to match the layer appended as "m1", so the lookup must
    // ignore case.
    std::strcpy(c.layer, "M1");
    c.groupID = static_cast<int16_t>(group);
    // Records hold metres while session boxes hold um, hence the factor.
    c.originX = x0 * 1e-6;
    c.width = width * 1e-6;
    return c;
}

TEST_F(InductProcessGeometryTest, ScatteringConductorIsWidenedByTheLayersDlr) {
    scatteringRow();
    settings_.APPLYDLR = 1;
    // The shrink applies after the widening. The other order would give 5 - 1 = 4 to 7 + 1 = 8 um
    // instead of 4.5 to 7.5.
    settings_.SHRINKFACTOR = 0.5;
    const ConductorRecord c = onM1(2, 10, 4);
    ASSERT_EQ(inductAddSessionConductor(session_.get(), &c, 7), 0) << session_->message;
    ASSERT_NE(session_->inputs, nullptr);
    const auto& box = *static_cast<const SessionBox*>(session_->inputs->data);
    // (10 - 2/2) x 0.5 .. (10 + 4 + 2/2) x 0.5 um, over m1's 0 .. 35 um.
    EXPECT_DOUBLE_EQ(box.x0, 4.5);
    EXPECT_DOUBLE_EQ(box.x1, 7.5);
    EXPECT_DOUBLE_EQ(box.z0, 0);
    EXPECT_DOUBLE_EQ(box.z1, 35);
    const LayerCoeffRow& k = layerCoeffTable()->rows[0];
    // Filled by position, so the order here must follow the field order of LayerCoefficients.
    const LayerCoefficients coefficients{k.tc, k.dlr, k.dlc, k.cbs, k.mfp, k.rhob, k.rt,
                                         k.a0, k.a1,  k.p,   k.tb,  k.te,  k.sld};
    EXPECT_DOUBLE_EQ(box.conductivity,
                     layerEffectiveConductivity(coefficients, 0.5, 4.5, 7.5, 25, false));
    EXPECT_LT(box.conductivity, 1e6 / k.rhob);  // scattering only raises the resistivity
    ASSERT_NE(session_->terminals, nullptr);
    EXPECT_EQ(session_->terminals->value, 2);
    // The last argument of the add call, 7, became the id of a point lying inside the new box.
    EXPECT_EQ(sessionBoxIdOfPoint(session_.get(), 7), session_->inputs->id);
}

TEST_F(InductProcessGeometryTest, ScatteringConductorOnAnUnknownLayerIsAnError) {
    scatteringRow();
    const ConductorRecord c = onM1(1, 0, 4);
    ConductorRecord other = c;
    std::strcpy(other.layer, "M7");
    EXPECT_EQ(inductAddSessionConductor(session_.get(), &other, 1), -1);
    // A refused record must leave the session without a partial input.
    EXPECT_EQ(session_->inputs, nullptr);
    // TearDown frees the table again, so the call has to accept one that is already gone. Record c
    // names a known layer, which leaves the lost coefficients as the cause of the next failure.
    layerCoeffTableFree();
    EXPECT_EQ(inductAddSessionConductor(session_.get(), &c, 1), -1);  // no coefficients
    EXPECT_EQ(session_->inputs, nullptr);
}

TEST_F(InductProcessGeometryTest, RunConductorsReplaceTheBoxFilesOnesWithScattering) {
    // The capacitance step left the file's pair in the session; with the scattering model and
    // no DLR file the run's own records stand in for them, each conductor counted once.
    scatteringRow();
    settings_.INCLSCATT = 1;
    writeRunFile("ses.rlgrp", kPairFile);
    auto* file = std::fopen(stackFlowPath("ses.rlgrp").c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::unique_ptr<raphael::BoxList, void (*)(raphael::BoxList*)> list(raphael::boxListNew(),
                                                                        &raphael::boxListFree);
    raphael::readRaphaelBoxFile(list.get(), file);
    std::fclose(file);
    ASSERT_EQ(boxListToSession(session_.get(), list.get()), 0);

    // The same spans and labels as the pair in kPairFile, so a conductor kept from the file would
    // coincide with its record.
    ConductorRecord signal = onM1(1, 0, 100), ret = onM1(0, 200, 100);
    // The nodes live on the stack and are linked back to front, since first needs the address of
    // second.
    ConductorNode second{&ret, nullptr}, first{&signal, &second};
    root_.conductors = &first;
    ASSERT_EQ(runInductSolver(session_.get()), 0) << session_->message;
    int conductors = 0;
    // Conductors carry the value 0, which keeps the dielectric box out of the count. Had the
    // records been added to the file's pair, the count would be 4 and each group would hold 2.
    for (const SessionInputNode* n = session_->inputs; n != nullptr; n = n->next)
        conductors += n->value == 0 ? 1 : 0;
    EXPECT_EQ(conductors, 2);
    ASSERT_EQ(session_->groupCount, 2);
    EXPECT_EQ(session_->groupSizes[0], 1);
    EXPECT_EQ(session_->groupSizes[1], 1);
    // root_ outlives this test's local nodes, so the pointer is dropped before they go out of
    // scope.
    root_.conductors = nullptr;
}

}  // namespace
