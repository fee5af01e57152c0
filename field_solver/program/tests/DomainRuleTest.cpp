// What the domain and the stack are drawn from, run through the built orlaRun: a line moved
// sideways is the same line (CUBE refused one 10 cm out, measuring its grid from the origin),
// air written over an open stack is no part of the stack (a 1e-3 um film under 8 mm of it was
// refused "too thin for the stack"), and a film too thin to move the line costs no mesh of its
// own (1e-6 mm of FR-4 under the kit's microstrip took SFEM 16 s and 1.1 GB; 1e-300 mm
// ended "Bad input geometry").

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>

namespace {

using orla_bench::ChildRun;

std::string g(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// A 300 x 35 um strip at x0 on `stack` (layer lines top-down, then the ground plane),
// standing on the stack's top at `z` um.
std::string stripLine(const std::string& solver, double x0, const std::string& stack, double z) {
    return "ORLA3D\nLINEARUNITS UM\nNAME LINE\nSTACK\n" + stack +
           "GROUNDPLANE 35 5.8e7\nCONDUCTORS\nSIGNAL X1=" + g(x0) + " Z1=" + g(z) +
           " X2=" + g(x0 + 300) + " Z2=" + g(z + 35) +
           " SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER " + solver +
           "\nLENGTH 10000\nSOLUTIONSETTING\nSOLVER " + solver + "\nEND\n";
}

struct Line {
    double r, l, c;
};

Line lineOf(const ChildRun& run) {
    const std::string b = orla_bench::lastFrequencyBlock(run.lcf);
    return {orla_bench::lcfEntry(b, "R1,1"), orla_bench::lcfEntry(b, "L1,1"),
            orla_bench::lcfEntry(b, "C1,1")};
}

// Mesh points SFEM's mesher reports (0 when it reported none).
long meshPoints(const ChildRun& run) {
    std::smatch m;
    const std::regex re("Mesh: ([0-9]+) points");
    return std::regex_search(run.mlog, m, re) ? std::stol(m[1]) : 0;
}

ChildRun solved(const std::string& imp, const char* what) {
    ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp, {}, 0, 600);
    EXPECT_TRUE(run.ok) << what << ": " << run.err;
    return run;
}

struct Solver {
    const char* name;
    double tolerance;  // C's share between two drawings of one line
};

void PrintTo(const Solver& s, std::ostream* os) {
    *os << s.name;
}

const std::string kCore = "CORE DIEL 200 4.0 0\n";

class Sideways : public testing::TestWithParam<Solver> {};

TEST_P(Sideways, ALineMovedSidewaysToAMetreIsTheLineAtTheOrigin) {
    const Solver& s = GetParam();
    const Line origin = lineOf(solved(stripLine(s.name, 0, kCore, 200), "at the origin"));
    ASSERT_GT(origin.c, 0);
    for (const double x0 : {100100.0, -100000.0, 50000.0, 1e6, -1e6 + 0.37}) {
        const ChildRun run = solved(stripLine(s.name, x0, kCore, 200), "moved");
        const Line moved = lineOf(run);
        EXPECT_NEAR(moved.c, origin.c, s.tolerance * origin.c) << "X1 " << x0;
        EXPECT_NEAR(moved.l, origin.l, 1e-4 * origin.l) << "X1 " << x0;
        EXPECT_NEAR(moved.r, origin.r, 1e-3 * origin.r) << "X1 " << x0;
    }
}

// CUBE stands its grid about the window's middle: whole grid units away the line is the same
// to the last digits; SFEM's mesher takes coordinates as they come.
INSTANTIATE_TEST_SUITE_P(Solvers, Sideways,
                         testing::Values(Solver{"INDUCT:CUBE", 1e-6}, Solver{"INDUCT:SFEM", 3e-4}),
                         [](const auto& info) {
                             return std::string(info.param.name).substr(7);
                         });

class AirOnTop : public testing::TestWithParam<Solver> {};

TEST_P(AirOnTop, AFilmUnderAStripSolvesTheSameWithTheAirOverItWritten) {
    const Solver& s = GetParam();
    for (const double film : {1e-3, 1e-4, 0.5}) {
        const std::string stack = "FILM DIEL " + g(film) + " 10 0\n" + kCore;
        const Line bare = lineOf(solved(stripLine(s.name, 0, stack, 200 + film), "no air"));
        const Line written = lineOf(
            solved(stripLine(s.name, 0, "L0 DIEL 8000 1 0\n" + stack, 200 + film), "air"));
        ASSERT_GT(bare.c, 0) << film;
        EXPECT_NEAR(written.c, bare.c, s.tolerance * bare.c) << "film " << film;
        EXPECT_NEAR(written.l, bare.l, 1e-6 * bare.l) << "film " << film;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, AirOnTop,
                         testing::Values(Solver{"INDUCT:CUBE", 1e-6}, Solver{"INDUCT:SFEM", 1e-6}),
                         [](const auto& info) {
                             return std::string(info.param.name).substr(7);
                         });

// The kit's microstrip: 0.35 x 0.035 mm at 0.2 mm over the plane, on `core` mm of FR-4 with
// the air up to the strip written as a layer when `air`.
std::string kitStrip(const std::string& core) {
    return "ORLA3D\nLINEARUNITS MM\nNAME MSTRIP\nSTACK\nCORE DIEL " + core +
           " 4.2 0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.35 "
           "Z2=0.235 SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER "
           "INDUCT:SFEM\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
}

TEST(ThinFilm, AFilmTooThinToMoveTheLineCostsNoMeshOfItsOwn) {
    // Air of a hundredth of a millimetre in place of the FR-4: the line in air over the plane.
    const ChildRun air = solved(
        "ORLA3D\nLINEARUNITS MM\nNAME MSTRIP\nSTACK\nCORE DIEL 0.01 1 0\nGROUNDPLANE 0.035 "
        "5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\nANALYSIS\n"
        "FREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER INDUCT:SFEM\nSOLUTIONSETTING\nSOLVER "
        "INDUCT:SFEM\nEND\n",
        "air");
    const long airPoints = meshPoints(air);
    ASSERT_GT(airPoints, 0);
    const double airC = lineOf(air).c;
    // 1e-6 mm meshed 3e5 points; 1e-300 mm and 1e-7 mm were refused.
    for (const char* core : {"1e-300", "1e-7", "1e-6", "1e-5"}) {
        const ChildRun run = solved(kitStrip(core), core);
        EXPECT_LE(meshPoints(run), 3 * airPoints) << core << " mm of FR-4";
        EXPECT_NEAR(lineOf(run).c, airC, 1e-4 * airC) << core << " mm of FR-4";
    }
    // A film that does move the line keeps its mesh: C rises with it.
    EXPECT_GT(lineOf(solved(kitStrip("1e-3"), "1e-3")).c, airC * 1.001);
}

TEST(ThinFilm, AThousandthOfAMicronUnderAStripCostsWhatTheStripAloneCosts) {
    const long bare = meshPoints(solved(stripLine("INDUCT:SFEM", 0, kCore, 200), "no film"));
    ASSERT_GT(bare, 0);
    // Under the strip, on the plane, and in the middle of the core.
    const std::string stacks[] = {"FILM DIEL 0.001 10 0\n" + kCore,
                                  kCore + "FILM DIEL 0.001 10 0\n",
                                  "TOP DIEL 100 4.0 0\nFILM DIEL 0.001 10 0.01\nBOT DIEL 100 4.0 0\n"};
    for (const std::string& stack : stacks) {
        const ChildRun run = solved(stripLine("INDUCT:SFEM", 0, stack, 200.001), "film");
        EXPECT_LE(meshPoints(run), 3 * bare) << stack;
    }
}

// A film SFEM's mesh cannot draw that does move the line, between two strips a micrometre
// apart: drawn as its neighbour and said in the model file, where the run was refused.
TEST(ThinFilm, AFilmTooThinForTheMeshThatMovesTheLineIsDrawnAsItsNeighbourAndSaid) {
    const std::string pair =
        "ORLA3D\nLINEARUNITS UM\nNAME LINE\nSTACK\nFILM DIEL 0.001 10 0\n" + kCore +
        "GROUNDPLANE 35 5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=200.001 X2=100 Z2=235.001 "
        "SIGMA=5.8e7 GROUP=A\nSIGNAL X1=101 Z1=200.001 X2=201 Z2=235.001 SIGMA=5.8e7 "
        "GROUP=B\nANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=log\nSOLVER INDUCT:SFEM\n"
        "LENGTH 10000\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
    const ChildRun run = solved(pair, "pair on a film");
    EXPECT_NE(run.lcf.find("thinner than SFEM's mesh resolves (0.002"), std::string::npos)
        << run.lcf.substr(0, 600);
    EXPECT_NE(run.err.find("ORLA warning: layer 1 of the stack"), std::string::npos) << run.err;
    EXPECT_GT(lineOf(run).c, 0);
}

}  // namespace
