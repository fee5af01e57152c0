// A trapezoid a few hundredths of a micrometre thick (X3/X4 keys, sides 40 um long that rise by
// its thickness) under a dielectric block whose edge meets its nearly flat slanted side, runs
// along its foot or top, or crosses it: SFEM's mesher failed ("Invalid mesh encountered").
// Each line is run through the built orlaRun as a child process with the block's edge on the
// strip's side, a few nanometres beside it and a micrometre off, and gives one C.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// The kept case's stack and strip: foot at Z0 from 33.179 to 429.8557 um, top corners at
// 72.84667 and 390.18803 um.
constexpr double kZ0 = 213.3756, kLeft = 33.179, kRight = 429.8557, kTopLeft = 72.84667,
                 kTopRight = 390.18803, kFar = 1490.7523, kBlockLeft = 337.8085;
constexpr double kMirror = 463.0347;  // x -> kMirror - x keeps the strip over the same stack

enum class Block {
    FootOnFoot,    // the block's foot at the strip's foot (+ gap), its side over the strip's top
    FootOnTop,     // above: its foot at the strip's top (+ gap)
    SideAtCorner,  // beside: its side at the strip's foot corner (+ gap), through the slanted side
    TopOnTop,      // below: its top at the strip's top (+ gap), its side through the strip
};

struct Sliver {
    const char* name;
    double thick;  // um
    Block block;
    bool mirror;
    bool polygon;  // the outline written as POLYGON 4 (MODE 1 then)
    const char* solution = "";
};

void PrintTo(const Sliver& s, std::ostream* os) {
    *os << s.name;
}

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", v);
    return text;
}

// The line with the block's edge `gap` um from where the case puts it.
std::string sliverLine(const Sliver& s, double gap) {
    const double zb = kZ0, zt = kZ0 + s.thick;
    const std::string top = "15637560077278.924";  // the kept case's, far past the domain
    double x0 = kBlockLeft, x1 = kFar;
    std::string z0, z1 = top;
    switch (s.block) {
        case Block::FootOnFoot:
            z0 = number(zb + gap);
            break;
        case Block::FootOnTop:
            z0 = number(zt + gap);
            break;
        case Block::SideAtCorner:
            x0 = kRight + gap;
            z0 = number(zb - 10);
            break;
        case Block::TopOnTop:
            z0 = number(zb - 50);
            z1 = number(zt + gap);
            break;
    }
    auto x = [&](double v) { return number(s.mirror ? kMirror - v : v); };
    if (s.mirror) std::swap(x0, x1);
    // Mirrored, the strip's right corners come first.
    const std::string left = s.mirror ? x(kRight) : x(kLeft),
                      right = s.mirror ? x(kLeft) : x(kRight),
                      topRight = s.mirror ? x(kTopLeft) : x(kTopRight),
                      topLeft = s.mirror ? x(kTopRight) : x(kTopLeft);
    std::string conductor;
    if (s.polygon)
        conductor = "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 " + left + " " + number(zb) + " " + right +
                    " " + number(zb) + " " + topRight + " " + number(zt) + " " + topLeft + " " +
                    number(zt) + "\n";
    else
        conductor = "SIGNAL X1=" + left + " Z1=" + number(zb) + " X2=" + right +
                    " Z2=" + number(zb) + " X3=" + topRight + " Z3=" + number(zt) +
                    " X4=" + topLeft + " SIGMA=5.8e7\n";
    return "ORLA3D\nLINEARUNITS UM\nNAME X\nSTACK\nTOPPLANE 0 0\n"
           "L0 DIEL 75.9888 4.9904 0.0374\nL1 DIEL 350.7624 6.2024 0.0394\n"
           "GROUNDPLANE 80.7491 5.8e7\nCONDUCTORS\n" +
           conductor + "DIELECTRICS 1\nB0 N=4 " + x(x0) + " " + z0 + " " + x(x1) + " " + z0 + " " +
           x(x1) + " " + z1 + " " + x(x0) + " " + z1 +
           " 5.6125 0.0311\nANALYSIS\nFREQUENCY\n1e9 1e9 1 FREQSCALE=LOG\nSOLVER INDUCT:SFEM\n"
           "LENGTH 13221.2097\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\n" +
           (s.polygon ? "MODE 1\n" : "") + s.solution + "END\n";
}

class SliverLine : public testing::TestWithParam<Sliver> {};

TEST_P(SliverLine, GivesTheLineOfTheBlockOnTheSideAndOffIt) {
    const Sliver& s = GetParam();
    struct Line {
        double c = 0, g = 0;
    };
    auto line = [&](double gap) {
        const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, sliverLine(s, gap));
        EXPECT_TRUE(run.ok) << "gap " << gap << " um: " << run.err;
        const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
        return Line{orla_bench::lcfEntry(block, "C1,1"), orla_bench::lcfEntry(block, "G1,1")};
    };
    const Line on = line(0), off = line(1.0);
    ASSERT_GT(on.c, 0);
    ASSERT_GT(off.c, 0);
    // A micrometre moves C and G by well under 0.1 % here (measured 0.01 to 0.05 %).
    EXPECT_NEAR(off.c / on.c, 1.0, 0.01);
    EXPECT_NEAR(off.g / on.g, 1.0, 0.01);
    for (double gap : {0.001, -0.003}) {
        const Line near = line(gap);
        EXPECT_NEAR(near.c / on.c, 1.0, 1e-3) << "gap " << gap << " um";
        EXPECT_NEAR(near.c / off.c, 1.0, 0.01) << "gap " << gap << " um";
        EXPECT_NEAR(near.g / on.g, 1.0, 1e-3) << "gap " << gap << " um";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SliverLine,
    testing::Values(Sliver{"KeptCase", 0.0244, Block::FootOnFoot, false, false},
                    Sliver{"KeptCaseMirrored", 0.0244, Block::FootOnFoot, true, false},
                    Sliver{"TenNanometres", 0.01, Block::FootOnFoot, false, false},
                    Sliver{"BlockAbove", 0.0244, Block::FootOnTop, false, false},
                    Sliver{"BlockAboveMirrored", 0.1, Block::FootOnTop, true, false},
                    Sliver{"BlockBeside", 0.0244, Block::SideAtCorner, false, false},
                    Sliver{"BlockBelow", 0.0244, Block::TopOnTop, true, false},
                    Sliver{"ModeOne", 0.0244, Block::FootOnFoot, false, false, "MODE 1\n"},
                    Sliver{"PolygonRoad", 0.0244, Block::FootOnFoot, false, true}),
    [](const testing::TestParamInfo<Sliver>& info) { return std::string(info.param.name); });

}  // namespace
