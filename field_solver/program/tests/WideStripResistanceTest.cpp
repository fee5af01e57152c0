// The filaments' R (INDUCT:SFEM MODE 1, MOMFORHIGHFREQRES 0) of strips hundreds of times wider
// than thick, against the boundary elements' R (MOMFORHIGHFREQRES 1) of the same input, each
// run as a child process. A 20 mm x 50 um copper strip over a plane came out 4 to 8 % high at
// 1 to 10 GHz, 14 % at 20 GHz and 174 % at 100 GHz, and a plane of a thousand times copper's
// conductivity doubled it: the skin-layer cells of such faces are 10^4 to 10^5 times wider
// than high, and their partial inductances lost the difference that divides the current.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cstdio>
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
