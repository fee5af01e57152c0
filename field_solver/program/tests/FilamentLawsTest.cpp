// Laws a line obeys whatever way it is drawn, on the built orlaRun: the filaments' R within a
// few percent of the boundary elements' on rounded corners and at every frequency they are
// asked for, no step where the hair-slant rule starts to count, and a POLYGON 4 that is a box or
// a level trapezoid taken as the keys write it on every road. The fixtures are in tests/laws.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string fixture(const std::string& name) {
    return orla_bench::readAll(std::string(ORLA_LAWS_DIR) + "/" + name);
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string withSurfaceR(const std::string& imp, int surfaceR) {
    return replaced(imp, "MOMFORHIGHFREQRES 0", "MOMFORHIGHFREQRES " + std::to_string(surfaceR));
}

// The last block's entry of a run that must solve.
double lastEntry(const std::string& imp, const char* name, const std::string& what) {
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    EXPECT_TRUE(run.ok) << what << run.err;
    const double v = orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), name);
    EXPECT_GT(v, 0) << what;
    return v;
}

// A strip whose corners are drawn round in 3, 6 and 12 points each: a corner vertex turns it by
// 30, 15 or 7.5 degrees, under what marked a corner, and the filaments' R of its long faces came
// out 38 to 42 % above the boundary elements' (each face one piece a ring). The boundary
// elements' R of the three drawings agrees within 0.05 %: the six-segment one is the reference.
TEST(RoundedStripR, FilamentsMeetTheBoundaryElementsAtEverySegmentCount) {
    const double surface = lastEntry(withSurfaceR(fixture("rounded_strip_6.imp"), 1), "R1,1",
                                     "boundary elements");
    for (const char* name : {"rounded_strip_3.imp", "rounded_strip_6.imp", "rounded_strip_12.imp"}) {
        const double r = lastEntry(fixture(name), "R1,1", name);
        EXPECT_NEAR(r / surface, 1, 0.03) << name << ": filaments " << r
                                          << " ohm/cm, boundary elements " << surface;
    }
}

// The filaments follow the skin depth at every frequency they are asked for: a 300 x 35 um
// microstrip at 10 and 100 GHz on the bars (MODE 1, MOMFORHIGHFREQRES 0) against the boundary
// elements.
TEST(FilamentsAtEveryFrequency, MeetTheBoundaryElementsWithinOnePercent) {
    const std::string base = fixture("microstrip_300x35.imp");
    for (const char* f : {"1e10", "1e11"}) {
        const std::string at = replaced(base, "1e10 1e10 1", std::string(f) + " " + f + " 1");
        const double filaments = lastEntry(at, "R1,1", f);
        const double surface = lastEntry(withSurfaceR(at, 1), "R1,1", f);
        EXPECT_NEAR(filaments / surface, 1, 0.01)
            << f << " Hz: filaments " << filaments << ", boundary elements " << surface;
    }
}

// A trapezoid whose sides lean by a hair of its height is the box of its mean width; beyond it
// its outline's roads take over. They once did so at once: the 20 mm strip's filament R stepped
// by 1.2 % from a lean of 1.49 % to 1.51 % of its height, and a 300 x 35 um microstrip's CUBE C
// and G by 0.3 and 0.5 %. A scan across the threshold moves R by under 1 % and C, L and G by
// under 0.3 % a step.
struct Scan {
    const char* fixture;
    const char* solverSetting;  // replaces the fixture's "MODE 1" line
    double left, right, bottom, top, height;  // the box (um or mm as the fixture's unit)
};

std::string leaning(const Scan& s, double lean) {
    const double d = lean * s.height;
    char conductor[200];
    std::snprintf(conductor, sizeof conductor,
                  "SIGNAL X1=%.12g Z1=%.12g X2=%.12g Z2=%.12g X3=%.12g Z3=%.12g X4=%.12g "
                  "SIGMA=5.8e7",
                  s.left + d / 2, s.bottom, s.right - d / 2, s.bottom, s.right + d / 2, s.top,
                  s.left - d / 2);
    std::string imp = fixture(s.fixture);
    const size_t at = imp.find("SIGNAL");
    imp.replace(at, imp.find('\n', at) - at, conductor);
    return replaced(imp, "MODE 1\n", s.solverSetting);
}

TEST(HairSlantScan, NoStepWhereTheSlantStartsToCount) {
    const Scan scans[] = {
        {"wide_strip_20mm.imp", "MODE 1\n", 0, 20, 1, 1.05, 0.05},
        {"microstrip_300x35.imp", "MODE 0\n", 25, 325, 100, 135, 35},
    };
    const double leans[] = {0.014, 0.0149, 0.0151, 0.016, 0.02};
    for (const Scan& s : scans) {
        const bool cube = std::string(s.solverSetting) == "MODE 0\n";
        double last[4] = {0, 0, 0, 0};
        for (const double lean : leans) {
            std::string imp = leaning(s, lean);
            if (cube)
                for (int k = 0; k < 2; ++k) imp = replaced(imp, "INDUCT:SFEM", "INDUCT:CUBE");
            const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
            ASSERT_TRUE(run.ok) << s.fixture << " lean " << lean << run.err;
            const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
            const double now[4] = {orla_bench::lcfEntry(block, "R1,1"),
                                   orla_bench::lcfEntry(block, "L1,1"),
                                   orla_bench::lcfEntry(block, "C1,1"),
                                   orla_bench::lcfEntry(block, "G1,1")};
            const char* names[4] = {"R", "L", "C", "G"};
            for (int k = 0; k < 4; ++k) {
                if (last[k] != 0) {
                    EXPECT_NEAR(now[k] / last[k], 1, k == 0 ? 0.01 : 0.003)
                        << s.fixture << " " << names[k] << " at lean " << lean << ": " << now[k]
                        << " after " << last[k];
                }
                last[k] = now[k];
            }
        }
    }
}

// The 20 mm strip with its top inset by 0.01 um a side, as trapezoid keys and as POLYGON 4 in
// two start points: one line (the polygon took the outline's filaments, R 1.4 % above the
// keys', in six times the time).
TEST(PolygonFour, IsTheKeysLineOnTheHairSlant) {
    const std::string keys = replaced(fixture("wide_strip_20mm.imp"), "X2=20 Z2=1.05",
                                      "X2=20 Z2=1 X3=19.99999 Z3=1.05 X4=0.00001");
    const double want = lastEntry(keys, "R1,1", "keys");
    for (const char* points : {"POLYGON 4 0 1 20 1 19.99999 1.05 0.00001 1.05",
                               "POLYGON 4 19.99999 1.05 0.00001 1.05 0 1 20 1"}) {
        const std::string polygon = replaced(fixture("wide_strip_20mm.imp"),
                                             "X1=0 Z1=1 X2=20 Z2=1.05 SIGMA=5.8e7",
                                             std::string("X1=0 SIGMA=5.8e7\n") + points);
        EXPECT_NEAR(lastEntry(polygon, "R1,1", points), want, 1e-9 * want) << points;
    }
}

// A box written as POLYGON 4 is the box on the roads of boxes too: INDUCT:CUBE took it for an
// outline only the filament road solves and refused the run.
TEST(PolygonFour, BoxIsTheBoxOnCube) {
    std::string box = replaced(fixture("microstrip_300x35.imp"), "MODE 1\n", "MODE 0\n");
    for (int k = 0; k < 2; ++k) box = replaced(box, "INDUCT:SFEM", "INDUCT:CUBE");
    const std::string polygon = replaced(box, "X1=25 Z1=100 X2=325 Z2=135 SIGMA=5.8e7",
                                         "X1=0 SIGMA=5.8e7\nPOLYGON 4 325 135 25 135 25 100 325 100");
    const orla_bench::ChildRun a = orla_bench::runOrlaChild(ORLARUN_PATH, box);
    const orla_bench::ChildRun b = orla_bench::runOrlaChild(ORLARUN_PATH, polygon);
    ASSERT_TRUE(a.ok) << a.err;
    ASSERT_TRUE(b.ok) << b.err;
    for (const char* name : {"R1,1", "L1,1", "C1,1", "G1,1"}) {
        const double want = orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(a.lcf), name);
        ASSERT_GT(want, 0) << name;
        EXPECT_NEAR(orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(b.lcf), name), want,
                    1e-9 * want)
            << name;
    }
}

}  // namespace
