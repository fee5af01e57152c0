// A dielectric film a ten-thousandth to a tenth of a mil thick in a 27 mil stack: SFEM's
// quality mesh filled it with elements no larger than its thickness across the whole domain,
// and the run ended "Bad input geometry." (or took seconds and gigabytes just above that).
// Each line is run through the built orlaRun as a child process at several film thicknesses,
// in mils and in micrometres, with and without blocks: every one solves and C follows the
// film's thickness smoothly down to the stack without it.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

struct Stack {
    const char* name;
    bool um;      // written in micrometres instead of mils
    bool blocks;  // the kept case's two blocks
};

void PrintTo(const Stack& s, std::ostream* os) {
    *os << s.name;
}

std::string number(double v, bool um) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", um ? v * 25.4 : v);
    return text;
}

// The kept case's stack with its film `film` mil thick.
std::string filmLine(const Stack& s, double film) {
    auto n = [&](double v) { return number(v, s.um); };
    std::string text =
        std::string("ORLA3D\nLINEARUNITS ") + (s.um ? "UM" : "MIL") +
        "\nNAME CASE\nSTACK\nL0 DIEL " + n(5.2464) + " 3.1493 0.0176\nL1 DIEL " + n(film) +
        " 7.5893 0.0385\nL2 DIEL " + n(18.5434) + " 4.4091 0.0399\nGROUNDPLANE " + n(3.0627) +
        " 5.8e7\nCONDUCTORS\nSIGNAL X1=" + n(-1.356) + " Z1=" + n(23.7902) + " X2=" + n(11.3327) +
        " Z2=" + n(25.7542) + " SIGMA=9.0e7 GROUP=G1\n" + "SIGNAL X1=" + n(23.6302) +
        " Z1=" + n(28.5483) + " X2=" + n(58.5391) + " Z2=" + n(30.5295) + " SIGMA=7.1e7\n";
    if (s.blocks)
        text += "DIELECTRICS 2\nB0 N=4 " + n(-11.1224) + " " + n(23.7494) + " " + n(52.926) + " " +
                n(23.7494) + " " + n(52.926) + " " + n(26.4078) + " " + n(-11.1224) + " " +
                n(26.4078) + " 4.277 0.0172\nB1 N=4 " + n(-9.8786) + " " + n(8.426) + " " +
                n(35.7363) + " " + n(8.426) + " " + n(35.7363) + " " + n(11.4704) + " " +
                n(-9.8786) + " " + n(11.4704) + " 3.4214 0.039\n";
    return text +
           "ANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=LOG\nSOLVER INDUCT:SFEM\nOUTPUT lcf\n"
           "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nEND\n";
}

class ThinLayerLine : public testing::TestWithParam<Stack> {};

TEST_P(ThinLayerLine, SolvesAndFollowsTheFilmsThickness) {
    const Stack& s = GetParam();
    auto c11 = [&](double film) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, filmLine(s, film));
        EXPECT_TRUE(run.ok) << "film " << film << " mil: " << run.err;
        return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(run.lcf), "C1,1");
    };
    // 0.0001 to 0.01 mil failed; 0.1 and 1 mil mesh the film across the whole domain.
    const double c0001 = c11(0.0001), c001 = c11(0.001), c01 = c11(0.01), c1 = c11(0.1),
                 c10 = c11(1.0);
    ASSERT_GT(c0001, 0);
    ASSERT_GT(c10, 0);
    // The film's share grows with its thickness (7.6 against the layers it lies between),
    // a little less than in proportion as it thickens: from 0.1 to 1 mil C rises by about 8 %.
    const double slope = (c10 - c1) / 0.9, slopeNear = (c1 - c01) / 0.09;
    ASSERT_GT(slope, 0);
    EXPECT_GT(slopeNear, 0.8 * slope);
    EXPECT_LT(slopeNear, 2 * slope);
    // Below 0.03 mil the film keeps its region only under the conductors: it must join the
    // film meshed across the domain without a jump, and go over to no film.
    EXPECT_NEAR((c01 - c0001) / 0.0099, slopeNear, 0.5 * slopeNear);
    EXPECT_NEAR(c001, c0001, 0.005 * slopeNear);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThinLayerLine,
    testing::Values(Stack{"Mil", false, false}, Stack{"MilWithBlocks", false, true},
                    Stack{"Micrometres", true, false}, Stack{"MicrometresWithBlocks", true, true}),
    [](const testing::TestParamInfo<Stack>& info) { return std::string(info.param.name); });

}  // namespace
