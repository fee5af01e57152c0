// The filaments' R (INDUCT:SFEM MODE 1, MOMFORHIGHFREQRES 0) of strips hundreds of times wider
// than thick, against the boundary elements' R (MOMFORHIGHFREQRES 1) of the same input, each
// run as a child process. A 20 mm x 50 um copper strip over a plane came out 4 to 8 % high at
// 1 to 10 GHz, 14 % at 20 GHz and 174 % at 100 GHz, and a plane of a thousand times copper's
// conductivity doubled it: the skin-layer cells of such faces are 10^4 to 10^5 times wider
// than high, and their partial inductances lost the difference that divides the current.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

struct WideCase {
    const char* name;
    double heightMm;  // air between the plane and the strip
    double hz;
    double planeSigma;
};

std::string wideStrip(const WideCase& c, int highFrequencyR) {
    char text[900];
    std::snprintf(text, sizeof text,
                  "ORLA3D\nLINEARUNITS MM\nNAME WIDE\nSTACK\nTOPPLANE 0 0\nCORE DIEL %g 1 0\n"
                  "GROUNDPLANE 0.035 %g\nCONDUCTORS\nSIGNAL X1=0 Z1=%g X2=20 Z2=%g SIGMA=5.8e7\n"
                  "ANALYSIS\nFREQUENCY\n%g %g 1 FREQSCALE=log\nSOLVER induct:sfem\nOUTPUT lcf\n"
                  "LENGTH 1000\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n"
                  "MOMFORHIGHFREQRES %d\nEND\n",
                  c.heightMm, c.planeSigma, c.heightMm, c.heightMm + 0.05, c.hz, c.hz,
                  highFrequencyR);
    return text;
}

class WideStripR : public testing::TestWithParam<WideCase> {};

TEST_P(WideStripR, FilamentsMeetTheBoundaryElementsWithinFivePercent) {
    const WideCase& c = GetParam();
    double r[2] = {0, 0};
    for (int road = 0; road < 2; ++road) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, wideStrip(c, road));
        ASSERT_TRUE(run.ok) << c.name << " MOMFORHIGHFREQRES " << road << run.err;
        r[road] = orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "R1,1");
        ASSERT_GT(r[road], 0) << c.name;
#if !defined(__SANITIZE_ADDRESS__)
        // A line of a few hundred filaments stays small (the sanitizer's allocator adds its own).
        EXPECT_LT(run.peakMb, 64) << c.name << " MOMFORHIGHFREQRES " << road;
#endif
    }
    EXPECT_NEAR(r[0] / r[1], 1, 0.05) << c.name << ": filaments " << r[0]
                                      << " ohm/cm, boundary elements " << r[1];
}

INSTANTIATE_TEST_SUITE_P(
    Strips, WideStripR,
    testing::Values(WideCase{"oneMillimetreOver_1GHz", 1, 1e9, 5.8e7},
                    WideCase{"oneMillimetreOver_10GHz", 1, 1e10, 5.8e7},
                    WideCase{"tenthMillimetreOver_10GHz", 0.1, 1e10, 5.8e7},
                    WideCase{"oneMillimetreOver_20GHz", 1, 2e10, 5.8e7},
                    WideCase{"oneMillimetreOver_100GHz", 1, 1e11, 5.8e7}),
    [](const testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The same 20 mm x 50 um strip 1 mm over a plane at 10 GHz with its ends slanted by a hair, as
// an etched strip is: a slanted trapezoid goes to the filaments that follow its outline on
// INDUCT:CUBE and under MOMFORHIGHFREQRES 0. Their ends' sides, a hair off the plane's and the
// faces' directions, took the edge-pair integrals' general form, which divides by the sine of
// the angle between the edges: R came out 55 % high at 0.01 um of slant, 3 % at 0.1 um.
struct SlantCase {
    const char* name;
    const char* solver;
    int highFrequencyR;
    double slantUm;
};

std::string slantedStrip(const SlantCase& c) {
    const double s = c.slantUm * 1e-3;  // mm
    char text[900];
    std::snprintf(text, sizeof text,
                  "ORLA3D\nLINEARUNITS MM\nNAME SLANT\nSTACK\nTOPPLANE 0 0\nCORE DIEL 1 1 0\n"
                  "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\nSIGNAL X1=0 Z1=1 X2=20 Z2=1 X3=%.9f "
                  "Z3=1.05 X4=%.9f SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e10 1e10 1 FREQSCALE=log\n"
                  "SOLVER %s\nOUTPUT lcf\nLENGTH 1000\nSOLUTIONSETTING\nSOLVER %s\nMODE 1\n"
                  "MOMFORHIGHFREQRES %d\nEND\n",
                  20 - s, s, c.solver, c.solver, c.highFrequencyR);
    return text;
}

double slantedR(const SlantCase& c) {
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, slantedStrip(c));
    EXPECT_TRUE(run.ok) << c.name << run.err;
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "R1,1");
}

TEST(SlantedWideStripR, FilamentsMeetTheBoundaryElementsWithinTwoPercentAtEverySlant) {
    const double reference = slantedR({"boundaryElements", "INDUCT:SFEM", 1, 0.01});
    ASSERT_GT(reference, 0);
    const SlantCase cases[] = {{"cube_0.01um", "INDUCT:CUBE", 1, 0.01},
                               {"cube_0.1um", "INDUCT:CUBE", 1, 0.1},
                               {"cube_1um", "INDUCT:CUBE", 1, 1},
                               {"sfemFilaments_0.03um", "INDUCT:SFEM", 0, 0.03}};
    for (const SlantCase& c : cases) {
        const double r = slantedR(c);
        EXPECT_NEAR(r / reference, 1, 0.02)
            << c.name << ": " << r << " ohm/cm, boundary elements " << reference;
    }
}

}  // namespace

namespace {

// A 2333 x 17.7 um strip 100 um over a plane with corners of radius 4.844 um in three sides
// each, at 19.2 GHz, its points written to 12 and to 6 digits (moves of a few nanometres):
// the corners' short sides lie a hair off the faces' directions in the second writing, and its
// filaments' R came out 25 % above the first's.
std::string roundedStrip(int digits, int highFrequencyR) {
    const double w = 2333, t = 17.7, r = 4.844, y = 100;
    const double centres[4][3] = {{w - r, y + r, -90}, {w - r, y + t - r, 0},
                                  {r, y + t - r, 90}, {r, y + r, 180}};
    std::string points;
    for (const auto& c : centres)
        for (int k = 0; k <= 3; ++k) {
            const double a = (c[2] + 30.0 * k) * M_PI / 180;
            char xy[80];
            std::snprintf(xy, sizeof xy, " %.*g %.*g", digits, c[0] + r * std::cos(a), digits,
                          c[1] + r * std::sin(a));
            points += xy;
        }
    char text[1600];
    std::snprintf(text, sizeof text,
                  "ORLA3D\nLINEARUNITS UM\nNAME ROUND\nSTACK\nTOPPLANE 0 0\nCORE DIEL 100 1 0\n"
                  "GROUNDPLANE 35 5.8e7\nCONDUCTORS\nSIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 16%s\n"
                  "ANALYSIS\nFREQUENCY\n1.92e10 1.92e10 1 FREQSCALE=log\nSOLVER INDUCT:SFEM\n"
                  "OUTPUT lcf\nLENGTH 1000000\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n"
                  "MOMFORHIGHFREQRES %d\nEND\n",
                  points.c_str(), highFrequencyR);
    return text;
}

double roundedR(int digits, int highFrequencyR) {
    const orla_bench::ChildRun run =
        orla_bench::runOrlaChild(ORLARUN_PATH, roundedStrip(digits, highFrequencyR));
    EXPECT_TRUE(run.ok) << digits << " digits" << run.err;
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "R1,1");
}

TEST(RoundedStripR, FilamentsDoNotFollowTheLastDigitsOfThePoints) {
    const double full = roundedR(12, 0), rounded = roundedR(6, 0), surface = roundedR(12, 1);
    ASSERT_GT(surface, 0);
    EXPECT_NEAR(rounded / full, 1, 0.002) << "filaments " << full << " and " << rounded;
    EXPECT_NEAR(full / surface, 1, 0.05) << "filaments " << full << ", boundary elements "
                                          << surface;
}

}  // namespace

namespace {

// The 20 mm x 50 um strip 1 mm over a plane at 10 GHz on the default road, written in every
// unit, moved sideways and with one corner moved by 1e-8 um: its filaments' R moved by up to
// 8 % between such copies (the skin-layer cells' partial inductances kept too few digits
// against their reactance, and the refinement followed the rounding), and the run time by 10x.
struct CopyCase {
    const char* name;
    const char* unit;
    double perMm;  // the unit's numbers per millimetre
    double shiftMm, jitterMm;
};

std::string copiedStrip(const CopyCase& c) {
    const double k = c.perMm;
    char text[900];
    std::snprintf(text, sizeof text,
                  "ORLA3D\nLINEARUNITS %s\nNAME COPY\nSTACK\nTOPPLANE 0 0\nCORE DIEL %.12g 1 0\n"
                  "GROUNDPLANE %.12g 5.8e7\nCONDUCTORS\nSIGNAL X1=%.12g Z1=%.12g X2=%.15g "
                  "Z2=%.12g SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e10 1e10 1 FREQSCALE=log\n"
                  "SOLVER INDUCT:CUBE\nOUTPUT lcf\nLENGTH %.12g\nSOLUTIONSETTING\n"
                  "SOLVER INDUCT:CUBE\nMODE 1\nEND\n",
                  c.unit, 1 * k, 0.035 * k, c.shiftMm * k, 1 * k,
                  (20 + c.shiftMm + c.jitterMm) * k, 1.05 * k, 1000 * k);
    return text;
}

TEST(WideStripCopies, FilamentsGiveOneRInEveryUnitPositionAndLastDigit) {
    const CopyCase cases[] = {{"mm", "MM", 1, 0, 0},           {"um", "UM", 1000, 0, 0},
                              {"mil", "MIL", 1 / 0.0254, 0, 0}, {"in", "IN", 1 / 25.4, 0, 0},
                              {"shift3mm", "MM", 1, 3, 0},      {"shiftMinus7.3mm", "MM", 1, -7.3, 0},
                              {"jitter1e-8um", "UM", 1000, 0, 1e-11}};
    double first = 0;
    for (const CopyCase& c : cases) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, copiedStrip(c));
        ASSERT_TRUE(run.ok) << c.name << run.err;
        const double r = orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "R1,1");
        ASSERT_GT(r, 0) << c.name;
        if (first == 0) first = r;
        EXPECT_NEAR(r / first, 1, 0.005) << c.name << ": " << r << " ohm/cm, in mm " << first;
    }
}

}  // namespace

namespace {

// A 150 x 35 um microstrip on INDUCT:CUBE MODE 0 at 1 GHz as a box and as trapezoids whose sides
// lean by 1e-4 and 1e-2 of its height, on a 10 mm and a 1 m line. The leaning ones took the
// outline's two-dimensional R and L, which know no line length: at 10 mm L 0.8 % above the
// box's and R 2 % above.
std::string leaningStrip(double lean, double lengthUm) {
    const double s = lean * 35;
    char text[900];
    std::snprintf(text, sizeof text,
                  "ORLA3D\nLINEARUNITS UM\nNAME LEAN\nSTACK\nTOPPLANE 0 0\nAIR DIEL 500 1 0\n"
                  "CORE DIEL 100 3.5 0.02\nGROUNDPLANE 17.5 5.8e7\nCONDUCTORS\nSIGNAL X1=%.12g "
                  "Z1=100 X2=%.12g Z2=100 X3=%.12g Z3=135 X4=%.12g SIGMA=5.8e7\nANALYSIS\n"
                  "FREQUENCY\n1e9 1e9 1\nSOLVER INDUCT:CUBE\nOUTPUT lcf\nLENGTH %.12g\n"
                  "SOLUTIONSETTING\nSOLVER INDUCT:CUBE\nMODE 0\nEND\n",
                  25 + s / 2, 175 - s / 2, 175 + s / 2, 25 - s / 2, lengthUm);
    return text;
}

TEST(HairSlantedTrapezoid, TakesTheBoxsLineLengthOnCube) {
    for (const double length : {1e4, 1e6}) {
        std::map<std::string, double> box;
        for (const double lean : {0.0, 1e-4, 1e-2}) {
            const orla_bench::ChildRun run =
                orla_bench::runOrlaChild(ORLARUN_PATH, leaningStrip(lean, length));
            ASSERT_TRUE(run.ok) << lean << run.err;
            const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
            const double l = orla_bench::lcfEntry(block, "L1,1"),
                         r = orla_bench::lcfEntry(block, "R1,1");
            ASSERT_GT(l, 0);
            ASSERT_GT(r, 0);
            if (lean == 0) {
                box = {{"L", l}, {"R", r}};
                continue;
            }
            EXPECT_NEAR(l / box["L"], 1, 0.003) << "lean " << lean << ", length " << length;
            EXPECT_NEAR(r / box["R"], 1, 0.01) << "lean " << lean << ", length " << length;
        }
    }
}

}  // namespace
