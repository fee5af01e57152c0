// Dielectric loss on every road that gives G: the default INDUCT:CUBE, INDUCT:SFEM on boxes and
// a polygon conductor on INDUCT:SFEM MODE 1. To first order in tan(delta), G = omega sum_i
// tan(delta_i) C_i, C_i = eps_i dC/deps_i the share of C that dielectric i holds (its share
// of the field energy). The reference share is that derivative, from the program's own C at
// the lossy dielectric's permittivity times 1.05 and divided by 1.05 (central difference of
// ln C over ln eps); for the microstrip also the filling factor of Hammerstad and Jensen.
// Once CUBE gave no G for a lossy block or a mask, SFEM 0.03 % of the mask's and the layer's
// share for a stripline in a block, and one lossy layer above 1 on CUBE; CUBE and polygons took
// 0.01 for layers of 0.00301.

#include "program/bench/LineReferences.h"
#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr double kFrequency = 1e6;  // Hz: G / f does not depend on it, INDUCT is quick there

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// A strip (um) as a box or as the polygon of its outline.
std::string strip(double x1, double z1, double x2, double z2, bool polygon) {
    if (polygon)
        return "SIGNAL X1=" + number(x1) + " SIGMA=5.8e7\nPOLYGON 4 " + number(x1) + " " +
               number(z1) + " " + number(x2) + " " + number(z1) + " " + number(x2) + " " +
               number(z2) + " " + number(x1) + " " + number(z2) + "\n";
    return "SIGNAL X1=" + number(x1) + " Z1=" + number(z1) + " X2=" + number(x2) +
           " Z2=" + number(z2) + " SIGMA=5.8e7\n";
}

// A trapezoid (um) from z1 to z2, its bottom x1..x2 and its top x3..x4: by its X3/X4 keys or as
// the polygon of its outline.
std::string trapezoid(double x1, double z1, double x2, double z2, double x3, double x4,
                      bool polygon) {
    if (polygon)
        return "SIGNAL X1=" + number(x1) + " SIGMA=5.8e7\nPOLYGON 4 " + number(x1) + " " +
               number(z1) + " " + number(x2) + " " + number(z1) + " " + number(x3) + " " +
               number(z2) + " " + number(x4) + " " + number(z2) + "\n";
    return "SIGNAL X1=" + number(x1) + " Z1=" + number(z1) + " X2=" + number(x2) +
           " Z2=" + number(z1) + " X3=" + number(x3) + " Z3=" + number(z2) + " X4=" + number(x4) +
           " SIGMA=5.8e7\n";
}

std::string block(double x1, double z1, double x2, double z2, double er, double tanDelta) {
    return "DIELECTRICS 1\nBLOCK N=4 " + number(x1) + " " + number(z1) + " " + number(x2) + " " +
           number(z1) + " " + number(x2) + " " + number(z2) + " " + number(x1) + " " + number(z2) +
           " " + number(er) + " " + number(tanDelta) + "\n";
}

struct Road {
    const char* name;
    const char* solver;
    const char* settings;
    bool polygon;
};

const Road kRoads[] = {{"INDUCT:CUBE", "INDUCT:CUBE", "", false},
                       {"INDUCT:SFEM boxes", "INDUCT:SFEM", "", false},
                       {"INDUCT:SFEM MODE 1 polygon", "INDUCT:SFEM", "MODE 1\n", true}};

// UM, one point at 1 MHz, 1 m of line; body holds STACK..the conductors and blocks.
std::string lineInput(const std::string& body, const Road& road) {
    return std::string("ORLA3D\nLINEARUNITS UM\nNAME G\n") + body +
           "ANALYSIS\nFREQUENCY\n1e6 1e6 1 FREQSCALE=log\nSOLVER " + road.solver +
           "\nOUTPUT lcf\nLENGTH 1000000\nSOLUTIONSETTING\nSOLVER " + road.solver + "\n" +
           road.settings + "END\n";
}

struct LossCase {
    const char* name;
    // The cross-section with the lossy dielectric's permittivity times scale.
    std::function<std::string(bool polygon, double scale)> body;
    double lossTan;       // of the dielectric whose share is taken
    double otherLossTan;  // of every other dielectric that holds field (0: lossless)
    double hjWidthOverHeight = 0, hjEr = 0;  // a thin microstrip: its filling factor too
};

// C1,1 (pF/cm) and G1,1 / (omega C1,1) of one run.
struct Solved {
    double c = 0, ratio = 0;
};

Solved solve(const std::string& imp, const std::string& what) {
    const orla_bench::ChildRun run = orla_bench::runOrlaChild(ORLARUN_PATH, imp);
    EXPECT_TRUE(run.ok) << what << "\n" << run.err;
    const std::string block = orla_bench::lastFrequencyBlock(run.lcf);
    Solved s;
    s.c = orla_bench::lcfEntry(block, "C1,1");
    const double g = orla_bench::lcfEntry(block, "G1,1");  // S/cm at the frequency
    if (s.c > 0) s.ratio = g / (2 * M_PI * kFrequency * s.c * 1e-12);
    return s;
}

// A trapezoid stripline in a block of its layers' permittivity 4 and tan delta 0.005, the
// layers (um, bottom one second) of their own loss.
std::function<std::string(bool, double)> trapezoidInBlock(const std::string& upper,
                                                          const std::string& lower,
                                                          const std::string& layerLoss) {
    return [=](bool polygon, double k) {
        return "STACK\nTOPPLANE 35 5.8e7\nL2 DIEL " + upper + " 4.0 " + layerLoss +
               "\nL1 DIEL " + lower + " 4.0 " + layerLoss +
               "\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
               trapezoid(0, 95, 100, 105, 90, 10, polygon) +
               block(-50, 60, 150, 140, 4.0 * k, 0.005);
    };
}

class DielectricLoss : public testing::TestWithParam<LossCase> {};

TEST_P(DielectricLoss, FollowsEachDielectricsShareOfTheEnergyOnEveryRoad) {
    const LossCase& c = GetParam();
    const Road& sfem = kRoads[1];
    const double step = 1.05;
    const Solved up = solve(lineInput(c.body(false, step), sfem), c.name);
    const Solved down = solve(lineInput(c.body(false, 1 / step), sfem), c.name);
    const Solved here = solve(lineInput(c.body(false, 1), sfem), c.name);
    ASSERT_GT(here.c, 0) << c.name;
    const double share = std::log(up.c / down.c) / (2 * std::log(step));
    ASSERT_GT(share, 0.01) << c.name;
    ASSERT_LT(share, 1.0) << c.name;
    const double expected = c.lossTan * share + c.otherLossTan * (1 - share);
    if (c.hjWidthOverHeight > 0) {
        // q eps_r / eps_eff of a zero-thickness strip; the strip here is 1/200 of h thick.
        const double eeff = orla_lines::hjEeff(c.hjWidthOverHeight, c.hjEr);
        const double filling = (eeff - 1) / (c.hjEr - 1) * c.hjEr / eeff;
        EXPECT_NEAR(share / filling, 1, 0.015) << c.name << ": share " << share;
    }
    for (const Road& road : kRoads) {
        const Solved s =
            &road == &sfem ? here : solve(lineInput(c.body(road.polygon, 1), road), c.name);
        // The road's own mesh against the derivative on SFEM's: CUBE 2.5 % (its G of the mask
        // lies 2.2 % above the share of a converged mesh, and it takes a trapezoid as the box
        // of its mean width); the polygon road 0.4 % (once 0.6-1 % off where a block shares the
        // permittivity of its layers); SFEM's energy on the mesh of its own C
        // agrees with that mesh's derivative far closer.
        const double tolerance = &road == &sfem ? 0.002 : road.polygon ? 0.004 : 0.025;
        EXPECT_NEAR(s.ratio / expected, 1, tolerance)
            << c.name << ", " << road.name << ": G/(omega C) " << s.ratio << ", expected "
            << expected << " (share " << share << ")";
    }
}

// CUBE's G / C of open microstrips against SFEM's: both follow the dielectric's share of the
// field energy, which a window closing the air close over the strips overstates (CUBE gave
// +1.6 % on a low permittivity with walls 10 stack heights away, SFEM's open top lies 40 away).
TEST(DielectricLossCube, OpenMicrostripOfLowPermittivityGivesSfemsShare) {
    const struct {
        const char* name;
        double core, er, width, thickness, air;  // um; air: a lossless layer over the core
        int strips;
    } cases[] = {
        {"wide_strip_er_1.07", 100, 1.07, 1000, 30, 0, 1},
        {"thick_strip_er_1.07", 100, 1.07, 500, 50, 0, 1},
        {"pair_er_1.0", 150, 1.0, 400, 10, 0, 2},
        {"strip_er_1.25_under_air", 250, 1.25, 300, 30, 600, 1},
        // Strips about as thick as wide: CUBE's corner panels of a quarter side left G / C
        // 1.2 % low.
        {"three_thick_strips_er_2.39", 269, 2.39, 89, 47, 0, 3},
    };
    for (const auto& c : cases) {
        std::string body = "STACK\nTOPPLANE 0 0\n";
        if (c.air > 0) body += "AIR DIEL " + number(c.air) + " 1 0\n";
        body += "CORE DIEL " + number(c.core) + " " + number(c.er) +
                " 0.02\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n";
        for (int k = 0; k < c.strips; ++k) {
            const double x = k * 2.5 * c.width;
            body += strip(x, c.core, x + c.width, c.core + c.thickness, false);
        }
        const Solved sfem = solve(lineInput(body, kRoads[1]), c.name);
        const Solved cube = solve(lineInput(body, kRoads[0]), c.name);
        ASSERT_GT(sfem.ratio, 0) << c.name;
        EXPECT_NEAR(cube.ratio / sfem.ratio, 1, 0.01)
            << c.name << ": CUBE G/(omega C) " << cube.ratio << ", SFEM " << sfem.ratio;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DielectricLoss,
    testing::Values(
        // One lossy layer with air above: the filling factor.
        LossCase{"thin_microstrip",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 0 0\nCORE DIEL 200 " + number(4.2 * k) +
                            " 0.02\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
                            strip(0, 200, 200, 201, polygon);
                 },
                 0.02, 0.0, 1.0, 4.2},
        // A stripline inside a lossy block of its own permittivity in lossless layers.
        LossCase{"stripline_in_block",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 35 5.8e7\nL2 DIEL 100 4.0 0\nL1 DIEL 100 4.0 "
                            "0\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
                            strip(0, 95, 100, 105, polygon) +
                            block(-50, 60, 150, 140, 4.0 * k, 0.01);
                 },
                 0.01, 0.0},
        // A microstrip under a solder mask on lossless layers, open and under a lid.
        LossCase{"mask",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 0 0\nCORE DIEL 200 4.2 0\nGROUNDPLANE 35 "
                            "5.8e7\nCONDUCTORS\n" +
                            strip(0, 200, 350, 235, polygon) +
                            block(-200, 200, 550, 255, 3.5 * k, 0.02);
                 },
                 0.02, 0.0},
        LossCase{"mask_under_lid",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 35 5.8e7\nAIR DIEL 800 1 0\nCORE DIEL 200 4.2 "
                            "0\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
                            strip(0, 200, 350, 235, polygon) +
                            block(-200, 200, 550, 255, 3.5 * k, 0.02);
                 },
                 0.02, 0.0},
        // A stripline in layers of one loss tangent: G/(omega C) is that tangent, whatever
        // share each layer holds.
        LossCase{"one_loss_tangent",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 35 5.8e7\nL2 DIEL 100 4.0 0.00301\nL1 DIEL 100 " +
                            number(4.0 * k) + " 0.00301\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
                            strip(0, 95, 100, 105, polygon);
                 },
                 0.00301, 0.00301},
        // A stripline between two lossy layers of different loss: between the two tangents.
        LossCase{"two_lossy_layers",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 35 5.8e7\nL2 DIEL 100 3.0 0.00301\nL1 DIEL 100 " +
                            number(4.0 * k) + " 0.01\nGROUNDPLANE 35 5.8e7\nCONDUCTORS\n" +
                            strip(0, 95, 100, 105, polygon);
                 },
                 0.01, 0.00301},
        // A trapezoid stripline in a block of the layers' own permittivity whose loss differs
        // from theirs, with lossy and with lossless layers: the polygon road merged regions of
        // one permittivity, and the block's loss spread over its neighbours' elements (G 1 %
        // off, C untouched).
        LossCase{"trapezoid_in_block_of_lossy_layers", trapezoidInBlock("110", "90", "0.02"),
                 0.005, 0.02},
        LossCase{"trapezoid_in_block_of_lossless_layers", trapezoidInBlock("100", "100", "0"),
                 0.005, 0.0},
        // A microstrip under a lossy mask of the lossless core's permittivity.
        LossCase{"mask_of_the_cores_permittivity",
                 [](bool polygon, double k) {
                     return "STACK\nTOPPLANE 0 0\nCORE DIEL 200 4.0 0\nGROUNDPLANE 35 "
                            "5.8e7\nCONDUCTORS\n" +
                            strip(0, 200, 400, 204, polygon) +
                            block(-1000, 200, 1400, 250, 4.0 * k, 0.02);
                 },
                 0.02, 0.0}),
    [](const testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
