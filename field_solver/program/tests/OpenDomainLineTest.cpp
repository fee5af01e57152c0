// The domain around an open line follows where its conductors are, through the built orlaRun:
// the same strip gets the same C however the stack under and around it is written. A strip in
// air over a thin stack got a domain of forty times the stack (C 8-12 % low); a cover written
// as two identical layers under tall air was refused ("Bad input geometry"); a buried polygon
// strip under 27 mm of air took 51 s and 1.8 GB. A chamfered strip, whose outline lies inside
// its box's, never gets more C than the box at any mesh factor.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

namespace {

double c11(const orla_bench::ChildRun& run) {
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "C1,1");
}

// The run's C1,1, failing the test when the run does not solve.
double solvedC11(const std::string& imp, const std::string& what) {
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    EXPECT_TRUE(run.ok) << what << "\n" << run.err;
    const double c = c11(run);
    EXPECT_GT(c, 0) << what << "\n" << run.lcf;
    return c;
}

// The shipped microstrip at one frequency, its FR-4 layer line replaced by `layers`.
std::string shippedMicrostrip(const std::string& layers, const char* solver) {
    std::string imp = orla_bench::readAll(std::string(ORLA_EXAMPLES_DIR) + "/microstrip.imp");
    imp = std::regex_replace(imp, std::regex("CORE DIEL 0\\.2 4\\.2 0\\.02"), layers);
    imp = std::regex_replace(imp, std::regex("1e6 1e10 41 FREQSCALE=log"), "1e9 1e9 1");
    return orla_bench::withSolver(imp, solver, "");
}

struct Solver {
    const char* name;
    const char* solver;
};

void PrintTo(const Solver& s, std::ostream* os) {
    *os << s.name;
}

class ThinStack : public testing::TestWithParam<Solver> {};

// The strip stays at z = 0.2 mm over 0.01 mm of FR-4; the air under it written as a layer or
// not, the line is the same.
TEST_P(ThinStack, StripInAirOverAThinStackAsWithItsAirWritten) {
    const char* solver = GetParam().solver;
    const double bare = solvedC11(shippedMicrostrip("CORE DIEL 0.01 4.2 0.02", solver), "bare");
    const double written = solvedC11(
        shippedMicrostrip("CORE DIEL 0.19 1 0\nCORE DIEL 0.01 4.2 0.02", solver), "written");
    EXPECT_NEAR(bare, written, 0.005 * written);
    // The strip over 0.01 mm of FR-4 has less C than over 0.2 mm of it, and more than in air
    // alone (0.37 pF/cm), which a domain cut at forty times the thin stack went below.
    const double thick = solvedC11(shippedMicrostrip("CORE DIEL 0.2 4.2 0.02", solver), "thick");
    EXPECT_LT(bare, thick);
    EXPECT_GT(bare, 0.37);
}

INSTANTIATE_TEST_SUITE_P(Solvers, ThinStack,
                         testing::Values(Solver{"Cube", "INDUCT:CUBE"},
                                         Solver{"Sfem", "INDUCT:SFEM"}),
                         [](const testing::TestParamInfo<Solver>& info) {
                             return std::string(info.param.name);
                         });

// A 71.9 x 1.68 um strip in a 16.5 um cover (er 2.326) on 150 um (er 4.219) under 6004 um of
// air, at mesh factor 0.25.
std::string coverLine(const std::string& cover, const char* mode) {
    return std::string(
               "ORLA3D\nLINEARUNITS UM\nNAME COVER\nSTACK\nTOPPLANE 0 0\nCORE DIEL 6004 1 0\n") +
           cover +
           "CORE DIEL 150 4.219 0\nGROUNDPLANE 18 5.8e7\nCONDUCTORS\n"
           "SIGNAL X1=0 Z1=150 X2=71.9 Z2=151.68 SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e9 1e9 1\n"
           "SOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE " +
           mode + "\nSFEMGLMESHFACT 0.25\nEND\n";
}

TEST(SplitCover, TwoIdenticalLayersSolveAsTheOne) {
    const double one = solvedC11(coverLine("CORE DIEL 16.5 2.326 0\n", "0"), "one layer");
    const std::string halves = "CORE DIEL 8.25 2.326 0\nCORE DIEL 8.25 2.326 0\n";
    for (const char* mode : {"0", "1"}) {
        const double split = solvedC11(coverLine(halves, mode), std::string("MODE ") + mode);
        EXPECT_NEAR(split, one, 5e-4 * one) << "MODE " << mode;
    }
}

// A chamfered strip (its top corners cut 0.02 mm) and the box around it, 0.2 x 0.04 mm on
// 0.2 mm of er 4, at the mesh factors a run may give and at the default mesh.
std::string chamferLine(const char* outline, const char* factor) {
    return std::string(
               "ORLA3D\nLINEARUNITS MM\nNAME CHAMF\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.0 0\n"
               "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nSIGNAL X1=0 SIGMA=5.8e7\n") +
           outline +
           "\nANALYSIS\nFREQUENCY\n1e7 1e7 1\nSOLVER induct:sfem\nLENGTH 1000\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nMOMFORHIGHFREQRES 0\n" +
           (*factor != 0 ? std::string("SFEMGLMESHFACT ") + factor + "\n" : std::string()) +
           "END\n";
}

class ChamferedStrip : public testing::TestWithParam<const char*> {};

TEST_P(ChamferedStrip, NeverMoreCThanItsBox) {
    const char* factor = GetParam();
    const double hexagon = solvedC11(
        chamferLine("POLYGON 6 0 0.2 0.2 0.2 0.2 0.22 0.18 0.24 0.02 0.24 0 0.22", factor),
        "chamfer");
    const double box =
        solvedC11(chamferLine("POLYGON 4 0 0.2 0.2 0.2 0.2 0.24 0 0.24", factor), "box");
    EXPECT_LT(hexagon, box) << "SFEMGLMESHFACT " << factor;
}

INSTANTIATE_TEST_SUITE_P(MeshFactors, ChamferedStrip, testing::Values("1", "0.25", "0.0625", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string f = info.param;
                             return f.empty() ? std::string("Default")
                                              : "Factor" + std::regex_replace(f, std::regex("\\."),
                                                                              "_");
                         });

// Peak memory means nothing under the sanitizers' own overhead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

// A 668 x 1.09 um polygon strip, its top inset 1 um, on 684 um in a 42.8 um cover of tan d
// 0.02 under 27 mm of air, 1 MHz: the cover across the whole window asked for a mesh of 1.8 GB.
TEST(BuriedPolygon, UnderTallAirSolvesInLittleMemory) {
    if (!kMemoryMeasurable) GTEST_SKIP() << "peak memory is the sanitizers' here";
    const std::string imp =
        "ORLA3D\nLINEARUNITS UM\nNAME BURIED\nSTACK\nTOPPLANE 0 0\nCORE DIEL 27000 1 0\n"
        "CORE DIEL 42.8 3.2 0.02\nCORE DIEL 684 3.66 0.00013\nGROUNDPLANE 18 5.8e7\n"
        "CONDUCTORS\nSIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 684 668 684 667 685.09 1 685.09\n"
        "ANALYSIS\nFREQUENCY\n1e6 1e6 1\nSOLVER induct:sfem\nLENGTH 1000\nSOLUTIONSETTING\n"
        "SOLVER INDUCT:SFEM\nMODE 1\nMOMFORHIGHFREQRES 0\nEND\n";
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    ASSERT_TRUE(run.ok) << run.err;
    EXPECT_LT(run.peakMb, 64) << "peak " << run.peakMb << " MB";
    // The cover drawn across the window gave 0.73815 pF/cm.
    EXPECT_NEAR(c11(run), 0.73815, 1e-3 * 0.73815);
}

}  // namespace
