// Sound lines that once ended late with "Error in Tline extraction", each run through the built
// orlaRun as a child process and compared with another road: a signal and its RETURN without
// planes under INDUCT:SFEM against INDUCT:CUBE, loop and partial mode; a short trapezoid under
// MODE 1 against the same line much longer and against its outline as a polygon; a dielectric
// block reaching far past SFEM's domain against one ending just past it. The inputs of the same
// kinds that no road can solve are refused at once, with their line.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A cross-section without planes: `layers` (lines of the STACK section), `conductors`, the
// solver and the solve mode.
std::string openLine(const char* unit, const std::string& layers, const std::string& conductors,
                     const char* solver, char solveMode) {
    return std::string("ORLA3D\nLINEARUNITS ") + unit + "\nNAME PAIR\nSTACK\nTOPPLANE 0 0\n" +
           layers + "GROUNDPLANE 0 0\nCONDUCTORS\n" + conductors +
           "ANALYSIS\nFREQUENCY\n1e6 1e9 2 FREQSCALE=LOG\nSOLVER " + solver +
           "\nOUTPUT lcf\nLENGTH 1000\nSOLUTIONSETTING\nSOLVER " + solver + "\nSOLVMODE " +
           solveMode + "\nEND\n";
}

struct OpenPair {
    const char* name;
    const char* unit;
    std::string layers;
    std::string conductors;
};

const OpenPair kOpenPairs[] = {
    // The property run's case: the signal on the board, the return across a layer interface.
    {"kept pair", "MIL", "L0 DIEL 16.1843 3.6857 0.025\nL1 DIEL 13.9529 2.4498 0.0161\n",
     "SIGNAL X1=-1.6327 Z1=30.1372 X2=11.7221 Z2=31.7909 SIGMA=90035706.4321 GROUP=G2\n"
     "RETURN X1=22.9013 Z1=15.0686 X2=34.1089 Z2=17.7897 SIGMA=98778617.8379\n"},
    {"pair inside two layers", "MIL",
     "L0 DIEL 16.1843 3.6857 0.025\nL1 DIEL 13.9529 2.4498 0.0161\n",
     "SIGNAL X1=-1.6327 Z1=20.1372 X2=11.7221 Z2=21.7909 SIGMA=5.8e7\n"
     "RETURN X1=22.9013 Z1=5.0686 X2=34.1089 Z2=7.7897 SIGMA=5.8e7\n"},
    {"kept pair in air", "MIL", "L0 DIEL 16.1843 1.0 0\nL1 DIEL 13.9529 1.0 0\n",
     "SIGNAL X1=-1.6327 Z1=30.1372 X2=11.7221 Z2=31.7909 SIGMA=5.8e7\n"
     "RETURN X1=22.9013 Z1=15.0686 X2=34.1089 Z2=17.7897 SIGMA=5.8e7\n"},
};

// SFEM's pair capacitance is CUBE's within the C tolerance of the property runs (0.5 %): the
// field of a pair without planes reaches far beyond the stack, into the air around the board.
// In partial mode the RETURN is the second conductor of the line, with the signal's charge
// opposite; R and L are INDUCT's on both roads.
TEST(OpenPair, SfemGivesCubesLineInLoopAndPartialMode) {
    for (const OpenPair& pair : kOpenPairs)
        for (char mode : {'L', 'P'}) {
            SCOPED_TRACE(std::string(pair.name) + ", SOLVMODE " + mode);
            const orla_bench::ChildRun sfem = orla_bench::runOrlaChild(
                ORLARUN_PATH,
                openLine(pair.unit, pair.layers, pair.conductors, "INDUCT:SFEM", mode));
            const orla_bench::ChildRun cube = orla_bench::runOrlaChild(
                ORLARUN_PATH,
                openLine(pair.unit, pair.layers, pair.conductors, "INDUCT:CUBE", mode));
            ASSERT_TRUE(sfem.ok) << sfem.err;
            ASSERT_TRUE(cube.ok) << cube.err;
            const std::string s = orla_bench::lastFrequencyBlock(sfem.lcf);
            const std::string c = orla_bench::lastFrequencyBlock(cube.lcf);
            const double c11 = orla_bench::lcfEntry(s, "C1,1");
            EXPECT_NEAR(c11, orla_bench::lcfEntry(c, "C1,1"), 5e-3 * c11);
            if (mode == 'L') continue;
            EXPECT_NEAR(orla_bench::lcfEntry(s, "C1,2"), -c11, 1e-6 * c11) << s;
            EXPECT_NEAR(orla_bench::lcfEntry(s, "C2,2"), c11, 1e-6 * c11) << s;
            EXPECT_NEAR(orla_bench::lcfEntry(s, "G1,2"), -orla_bench::lcfEntry(s, "G1,1"),
                        1e-6 * orla_bench::lcfEntry(s, "G1,1"))
                << s;
            for (const char* name : {"L1,1", "L1,2", "L2,2", "R1,1", "R2,2"})
                EXPECT_NEAR(orla_bench::lcfEntry(s, name), orla_bench::lcfEntry(c, name),
                            1e-6 * std::fabs(orla_bench::lcfEntry(c, name)))
                    << name;
        }
}

// Partial mode on SFEM where no line can come of it is said at once, with the line of the
// setting, and leaves no model file: the two-frequency flow takes its high-frequency L from the
// capacitance in air, which knows no partial inductances; a grounded side of the domain would
// take a share of the charge that the RETURN holds.
TEST(OpenPair, PartialModeSfemCannotSolveIsRefusedWithItsLine) {
    const struct {
        const char* extra;
        const char* said;
    } cases[] = {{"MODE 1\n", "ORLA input error: line 20: SOLVMODE P"},
                 {"SFEMBTMBDRYCND 1\n", "ORLA input error: line 21: SFEMBTMBDRYCND 1 grounds"}};
    const OpenPair& pair = kOpenPairs[0];
    for (const auto& c : cases) {
        const std::string imp =
            replaced(openLine(pair.unit, pair.layers, pair.conductors, "INDUCT:SFEM", 'P'),
                     "\nSOLVMODE P\n", std::string("\nSOLVMODE P\n") + c.extra);
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
        EXPECT_FALSE(run.ok) << c.extra;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.lcf, "") << c.extra;
    }
}

// A trapezoid 0.44 mm wide, 1.3 mm over its plane, written with X3/X4 keys or as a polygon.
std::string shortLine(const std::string& length, bool polygon, const char* surfaceR) {
    const std::string conductor =
        polygon ? "SIGNAL X1=0 Z1=0 SIGMA=5.8e7\n"
                  "POLYGON 4 -0.0311 1.298 0.407 1.298 0.36319 1.3256 0.01271 1.3256\n"
                : "SIGNAL X1=-0.0311 Z1=1.298 X2=0.407 Z2=1.298 X3=0.36319 Z3=1.3256 "
                  "X4=0.01271 SIGMA=5.8e7\n";
    return "ORLA3D\nLINEARUNITS MM\nNAME SHORT\nSTACK\nTOPPLANE 0 0\n"
           "L0 DIEL 0.1695 6.2551 0.0372\nL1 DIEL 0.4452 2.9355 0.0291\n"
           "L2 DIEL 0.1374 5.0445 0.0222\nL3 DIEL 0.5459 5.7001 0.0327\n"
           "GROUNDPLANE 0.0977 5.8e7\nCONDUCTORS\n" +
           conductor + "ANALYSIS\nFREQUENCY\n1e6 1e10 2\nSOLVER INDUCT:SFEM\nOUTPUT lcf\nLENGTH " +
           length + "\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nMOMFORHIGHFREQRES " + surfaceR +
           "\nEND\n";
}

// The first or the last frequency point of a model file.
std::string pointBlock(const std::string& lcf, bool first) {
    if (!first) return orla_bench::lastFrequencyBlock(lcf);
    const size_t at = lcf.find("freq=");
    if (at == std::string::npos) return std::string();
    const size_t next = lcf.find("freq=", at + 1);
    return lcf.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// Under MODE 1 of SFEM every part of the line comes from the cross-section alone, so a line a
// few heights long gives the line of one a metre long, and the trapezoid's keys the line of its
// polygon; at 2.4 mm and 5 mm its 1 Hz L once came out negative and the run was refused.
TEST(ShortTwoFrequencyLine, GivesTheLongLineAndItsPolygonsLine) {
    for (const char* surfaceR : {"1", "0"}) {
        const orla_bench::ChildRun longLine =
            orla_bench::runOrlaChild(ORLARUN_PATH, shortLine("1000", false, surfaceR));
        const orla_bench::ChildRun polygon =
            orla_bench::runOrlaChild(ORLARUN_PATH, shortLine("2.4225", true, surfaceR));
        ASSERT_TRUE(longLine.ok) << longLine.err;
        ASSERT_TRUE(polygon.ok) << polygon.err;
        for (const char* length : {"2.4225", "5", "10"}) {
            SCOPED_TRACE(std::string("LENGTH ") + length + " MM, MOMFORHIGHFREQRES " + surfaceR);
            const orla_bench::ChildRun run =
                orla_bench::runOrlaChild(ORLARUN_PATH, shortLine(length, false, surfaceR));
            ASSERT_TRUE(run.ok) << run.err;
            // The first point (1 MHz) carries the 1 Hz L, the last the top R.
            for (bool first : {true, false}) {
                const std::string block = pointBlock(run.lcf, first);
                const std::string longBlock = pointBlock(longLine.lcf, first);
                const std::string polygonBlock = pointBlock(polygon.lcf, first);
                const double l = orla_bench::lcfEntry(block, "L1,1");
                const double r = orla_bench::lcfEntry(block, "R1,1");
                EXPECT_GT(l, 0) << block;
                EXPECT_NEAR(l, orla_bench::lcfEntry(longBlock, "L1,1"), 1e-5 * l);
                // Under MOMFORHIGHFREQRES 0 the slanted sides go to the 2-D filaments,
                // whose planes still follow LENGTH a little.
                EXPECT_NEAR(r, orla_bench::lcfEntry(longBlock, "R1,1"), 1e-3 * r);
                EXPECT_NEAR(l, orla_bench::lcfEntry(polygonBlock, "L1,1"), 1e-3 * l);
                EXPECT_NEAR(r, orla_bench::lcfEntry(polygonBlock, "R1,1"), 1e-2 * r);
            }
        }
    }
}

// A dielectric block that reaches far past SFEM's domain (a top of 1.6e13 um) once lost its
// corners' digits in the mesher ("Bad input geometry"): it gives the line of a block that ends
// just past the domain's top.
// The kept case's trapezoid, 20 um thick (or as thin as `trapezoidTop` makes it), under a
// block up to `top`.
std::string blockLine(const char* top, const char* trapezoidTop = "233.377874") {
    return std::string(
               "ORLA3D\nLINEARUNITS UM\nNAME X\nSTACK\nTOPPLANE 0 0\n"
               "L0 DIEL 75.9888 4.9904 0.0374\nL1 DIEL 350.7624 6.2024 0.0394\n"
               "GROUNDPLANE 80.7491 5.8e7\nCONDUCTORS\n"
               "SIGNAL X1=33.179 Z1=213.3756 X2=429.8557 Z2=213.3756 X3=390.18803 Z3=") +
           trapezoidTop +
           " X4=72.84667 SIGMA=5.8e7\nDIELECTRICS 1\n"
           "B0 N=4 337.8085 213.3756 1490.7523 213.3756 1490.7523 " +
           top + " 337.8085 " + top +
           " 5.6125 0.0311\nANALYSIS\nFREQUENCY\n1e6 1e9 2 FREQSCALE=LOG\n"
           "SOLVER INDUCT:SFEM\nLENGTH 13221.2097\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
}

TEST(FarBlock, GivesTheLineOfABlockEndingPastTheDomain) {
    auto line = [](const char* top) { return blockLine(top); };
    const orla_bench::ChildRun far =
        orla_bench::runOrlaChild(ORLARUN_PATH, line("15637560077278.924"));
    const orla_bench::ChildRun near = orla_bench::runOrlaChild(ORLARUN_PATH, line("100000"));
    ASSERT_TRUE(far.ok) << far.err;
    ASSERT_TRUE(near.ok) << near.err;
    const std::string a = orla_bench::lastFrequencyBlock(far.lcf);
    const std::string b = orla_bench::lastFrequencyBlock(near.lcf);
    for (const char* name : {"C1,1", "G1,1"})
        EXPECT_NEAR(orla_bench::lcfEntry(a, name), orla_bench::lcfEntry(b, name),
                    1e-5 * orla_bench::lcfEntry(b, name))
            << name;
}

// The kept case as it came: its trapezoid 2.3 nm thick, about the mesher's point identity over
// this stack, which left the mesh of the block along it to fall apart after a minute. Said at
// once, with the conductor's line.
TEST(FarBlock, ConductorThinnerThanTheMeshResolvesIsRefusedWithItsLine) {
    const orla_bench::ChildRun run =
        orla_bench::runOrlaChild(ORLARUN_PATH, blockLine("15637560077278.924", "213.377874"));
    EXPECT_FALSE(run.ok);
    EXPECT_NE(run.err.find("ORLA input error: conductor 1 (line 10): 0.002274 UM thick, thinner "
                           "than SFEM's mesh tells points apart"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.lcf, "");
}

}  // namespace
