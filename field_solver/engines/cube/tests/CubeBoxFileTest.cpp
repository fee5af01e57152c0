// CUBE on a process-file run: the geometry is the stack flow's box file in the run's temporary
// folder ("ses.rlgrp", or "ses_dlc.rlgrp" with APPLYDLC).

#include "CubeEngine.h"
#include "CubeFixtures.h"
#include "OutputDispatch.h"
#include "ProcessTables.h"
#include "StackFlow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A signal and a return of width w on m1 (20 .. 22 um) between two dielectrics, as the stack
// flow writes it.
std::string pairFile(double w) {
    char signal[128], ret[128];
    std::snprintf(signal, sizeof signal,
                  "\tBOX name=\"signal1\"; CX=2; CY=21; w=%g; h=2; volt=0;\n", w);
    std::snprintf(ret, sizeof ret, "\tBOX name=\"return\"; CX=10; CY=21; w=%g; h=2; volt=0;\n", w);
    return std::string(
               "$ begin raphael input file\n"
               "\tBOX name=\"ILD1\"; CX=6; CY=10; w=126; h=20; diel=3.5;\n"
               "\tBOX name=\"m1_diel\"; CX=6; CY=21; w=126; h=2; diel=4;\n"
               "\tBOX name=\"ILD2\"; CX=6; CY=32; w=126; h=20; diel=3;\n") +
           signal + ret +
           "\n   WINDOW X1=-57; Y1=0; X2=69; Y2=42; DIEL=1.0;\n"
           "   OPTIONS SET_GRID=100; FAC_REGRID=0.1; REGRID_TOL=0.007; MAX_REGRID=7; "
           "MAX_ITER=200;\n"
           "   CAPACITANCE signal1;\n$ end raphael input file\n";
}

class CubeBoxFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ORLA_KEEP_TEMPORARY_FILES");
        layerNamesFree();
        for (const char* n : {"p", "m1", "c4"}) layerNamesAppend(n);
        table_ = static_cast<DielectricTable*>(std::calloc(1, sizeof(DielectricTable)));
        dielectricTableAllocate(table_, 3);
        const char* names[] = {"ILD1", "m1_diel", "ILD2"};
        const double z[] = {0, 20, 22, 42};
        for (int i = 0; i < 3; ++i) {
            std::strcpy(table_->names[i], names[i]);
            table_->bottom[i] = z[i];
            table_->top[i] = z[i + 1];
        }
        table_->conductivity[1] = 5.8e7;
        root_.settings = &settings_;
        root_.dielectricTable = table_;
        gSessionRoot = &root_;
    }
    void TearDown() override {
        removeTemporaryFiles();
        gSessionRoot = nullptr;
        dielectricTableFree(table_);
        layerNamesFree();
    }
    // C (F/m) of the pair in loop mode, or -1 when the solver fails.
    double solve() {
        SessionPtr s = makeCubeSession(1);
        sessionSetParameter(s.get(), 1, 14);
        s->dielectricTable = table_;
        if (runCubeSolver(s.get()) != 0) return -1;
        EXPECT_EQ(s->resultSize, 1);
        return sessionMatrix(s.get())[0][0];
    }

    ModelSettings settings_{};
    SessionRoot root_{};
    DielectricTable* table_ = nullptr;
};

TEST_F(CubeBoxFileTest, ReadsTheRunsBoxFileAndItsDlcVariant) {
    std::ofstream(stackFlowPath("ses.rlgrp")) << pairFile(4);
    std::ofstream(stackFlowPath("ses_dlc.rlgrp")) << pairFile(6);
    const double narrow = solve();
    // Two 4 um strips 4 um apart, eps 3 to 4: some tens of pF/m.
    EXPECT_GT(narrow, 20e-12);
    EXPECT_LT(narrow, 200e-12);
    settings_.APPLYDLC = 1;
    const double wide = solve();
    // The DLC variant's strips are wider and closer: more capacitance.
    EXPECT_GT(wide, 1.1 * narrow);
}

TEST_F(CubeBoxFileTest, BoxFileInTheWorkingFolderIsNotTheRunsOne) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    char scratch[] = "/tmp/cube-cwd.XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    ASSERT_EQ(chdir(scratch), 0);
    std::ofstream("ses.rlgrp") << pairFile(4);
    EXPECT_EQ(solve(), -1);
    std::remove("ses.rlgrp");
    EXPECT_EQ(chdir(here), 0);
    rmdir(scratch);
}

}  // namespace
