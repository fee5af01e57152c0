// A trapezoid written with its X3/X4 keys is the trapezoid on every road through the built
// orlaRun: each capacitance solver, MODE and MOMFORHIGHFREQRES gives the line of the same outline
// as a polygon (the partial-inductance bars and CUBE's grid once took the box of its mean width:
// a microstrip whose sides lean 55 degrees had R 12 % low, L 9 % high and C 13 % low).

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr unsigned kGuardSeconds = 600;  // a run that never ends fails instead of hanging CTest

orla_bench::ChildRun run(const std::string& imp) {
    return orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 0,
                                    kGuardSeconds);
}

double entry(const orla_bench::ChildRun& r, const char* name) {
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(r.lcf), name);
}

std::string input(const std::string& stack, const std::string& conductors, const char* solver,
                  int mode, const char* settings) {
    return "ORLA3D\nLINEARUNITS UM\nNAME TRAP\nSTACK\n" + stack + "CONDUCTORS\n" + conductors +
           "ANALYSIS\nFREQUENCY\n1e6 1e10 2 FREQSCALE=log\nSOLVER " + solver +
           "\nLENGTH 10000\nSOLUTIONSETTING\nSOLVER " + solver + "\nMODE " +
           std::to_string(mode) + "\n" + settings + "END\n";
}

struct Line {
    const char* name;
    std::string stack, keys, polygon;
};

const Line kLines[] = {
    {"microstrip with sides at 55 degrees",
     "TOPPLANE 0 0\nAIR DIEL 500 1 0\nCORE DIEL 100 3.5 0.02\nGROUNDPLANE 17.5 5.8e7\n",
     "SIGNAL X1=0 Z1=100 X2=200 Z2=100 X3=150 Z3=135 X4=50 SIGMA=5.8e7\n",
     "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 100 200 100 150 135 50 135\n"},
    {"coupled striplines leaning one way",
     "TOPPLANE 17.5 4.1e7\nCORE DIEL 150 4.2 0.01\nGROUNDPLANE 17.5 4.1e7\n",
     "SIGNAL X1=0 Z1=60 X2=100 Z2=60 X3=115 Z3=90 X4=30 SIGMA=4.1e7\n"
     "SIGNAL X1=220 Z1=60 X2=320 Z2=60 X3=335 Z3=90 X4=250 SIGMA=4.1e7\n",
     "SIGNAL X1=0 SIGMA=4.1e7\nPOLYGON 4 0 60 100 60 115 90 30 90\n"
     "SIGNAL X1=220 SIGMA=4.1e7\nPOLYGON 4 220 60 320 60 335 90 250 90\n"},
};

// Every road, and the polygon road it is held against: MODE 0 and CUBE take the filaments'
// R and L at each frequency, so they meet the polygon's filaments (MOMFORHIGHFREQRES 0); MODE 1
// under SFEM meets the polygon on its own setting. `lTolerance` on the diagonal of L: a
// filament L at the top frequency holds the internal inductance the polygon road's external L
// leaves out.
struct Road {
    const char* solver;
    int mode;
    const char* settings;
    const char* reference;
    double lTolerance, cTolerance;
};

const Road kRoads[] = {
    {"INDUCT:CUBE", 0, "", "MOMFORHIGHFREQRES 0\n", 0.03, 0.01},
    {"INDUCT:CUBE", 1, "MOMFORHIGHFREQRES 1\n", "MOMFORHIGHFREQRES 0\n", 0.03, 0.01},
    {"INDUCT:CUBE", 1, "MOMFORHIGHFREQRES 0\n", "MOMFORHIGHFREQRES 0\n", 0.03, 0.01},
    {"INDUCT:SFEM", 0, "", "MOMFORHIGHFREQRES 0\n", 0.03, 0.005},
    {"INDUCT:SFEM", 1, "MOMFORHIGHFREQRES 1\n", "MOMFORHIGHFREQRES 1\n", 0.005, 0.005},
    {"INDUCT:SFEM", 1, "MOMFORHIGHFREQRES 0\n", "MOMFORHIGHFREQRES 0\n", 0.005, 0.005},
};

TEST(TrapezoidRoad, KeysGiveThePolygonsLineOnEverySolverModeAndSetting) {
    for (const Line& line : kLines) {
        const int count = line.keys.find("SIGNAL", 1) != std::string::npos ? 2 : 1;
        for (const Road& road : kRoads) {
            const std::string what = std::string(line.name) + ", " + road.solver + " MODE " +
                                     std::to_string(road.mode) + " " + road.settings;
            const orla_bench::ChildRun keys =
                run(input(line.stack, line.keys, road.solver, road.mode, road.settings));
            ASSERT_TRUE(keys.ok) << what << keys.err;
            const orla_bench::ChildRun polygon =
                run(input(line.stack, line.polygon, "INDUCT:SFEM", 1, road.reference));
            ASSERT_TRUE(polygon.ok) << what << polygon.err;
            for (int i = 1; i <= count; ++i)
                for (int j = i; j <= count; ++j)
                    for (const char kind : std::string("RLCG")) {
                        const std::string name =
                            std::string(1, kind) + std::to_string(i) + "," + std::to_string(j);
                        const double want = entry(polygon, name.c_str());
                        ASSERT_NE(want, 0) << what << name << "\n" << polygon.lcf;
                        const double mutual = i == j ? 1 : 4;
                        const double tolerance = kind == 'R'   ? 0.05
                                                 : kind == 'L' ? road.lTolerance * mutual
                                                 : kind == 'C' ? road.cTolerance * mutual
                                                               : 0.02 * mutual;
                        EXPECT_NEAR(entry(keys, name.c_str()), want, tolerance * std::fabs(want))
                            << what << name;
                    }
        }
    }
}

// A trapezoid whose sides stand upright is its box: the very model file of the box on the
// roads that take the box of a trapezoid's mean width.
TEST(TrapezoidRoad, UprightTrapezoidIsItsBox) {
    const Line& line = kLines[0];
    const std::string box = "SIGNAL X1=50 Z1=100 X2=150 Z2=135 SIGMA=5.8e7\n";
    const std::string upright = "SIGNAL X1=50 Z1=100 X2=150 Z2=100 X3=150 Z3=135 X4=50 "
                                "SIGMA=5.8e7\n";
    for (const Road& road : kRoads) {
        const orla_bench::ChildRun a = run(input(line.stack, box, road.solver, road.mode, road.settings));
        const orla_bench::ChildRun b =
            run(input(line.stack, upright, road.solver, road.mode, road.settings));
        ASSERT_TRUE(a.ok) << a.err;
        ASSERT_TRUE(b.ok) << b.err;
        EXPECT_EQ(a.lcf, b.lcf) << road.solver << " MODE " << road.mode << " " << road.settings;
    }
}

}  // namespace
