// Polygon outlines through the built orlaRun: inputs that once crashed the run or never ended
// now solve, or are refused before any solve with their lines named.

#include "program/bench/OrlaChildRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned kGuardSeconds = 600;  // a run that never ends fails instead of hanging CTest

std::string outlineInput(const std::string& name) {
    return orla_bench::readAll(std::string(ORLA_OUTLINES_DIR) + "/" + name + ".imp");
}

orla_bench::ChildRun run(const std::string& imp) {
    return orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 0,
                                    kGuardSeconds);
}

double entry(const orla_bench::ChildRun& r, const char* name) {
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(r.lcf), name);
}

// Every entry of `kinds` of two runs' top frequency agrees: C and L within 0.5 % (mutual terms
// 2 %), R 5 %, G 2 %, or as `loose` widens them for two different solvers.
void expectOneLine(const orla_bench::ChildRun& r, const orla_bench::ChildRun& reference, int count,
                   const std::string& what, const std::string& kinds = "CLRG", double loose = 1) {
    for (int i = 1; i <= count; ++i)
        for (int j = i; j <= count; ++j)
            for (const char kind : kinds) {
                const std::string name =
                    std::string(1, kind) + std::to_string(i) + "," + std::to_string(j);
                const double want = entry(reference, name.c_str());
                ASSERT_NE(want, 0) << what << ": " << name << " missing\n" << reference.lcf;
                const double tolerance = kind == 'R'   ? 0.05
                                         : kind == 'G' ? 0.02
                                         : i == j      ? 0.005
                                                       : 0.02;
                EXPECT_NEAR(entry(r, name.c_str()), want, loose * tolerance * std::fabs(want))
                    << what << ": " << name;
            }
}

// Two thin trapezoids whose outlines carry points in the middle of their sides, the second
// written from another corner (such a pair crashed the run within a fraction of a second): they
// give the line of the same trapezoids written by their X3/X4 keys.
TEST(OutlineRun, ThinTrapezoidPairWithPointsOnTheirSidesGivesItsKeysLine) {
    const std::string imp = outlineInput("trapezoid_microstrip_pair_collinear");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun r = run(imp);
    ASSERT_TRUE(r.ok) << r.err;
    std::string keys = imp;
    const struct {
        const char *polygon, *box;
    } strips[] = {
        {"SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 6 0 100 60 100 120 100 117.5 101.5 115 103 5 103",
         "SIGNAL X1=0 Z1=100 X2=120 Z2=100 X3=115 Z3=103 X4=5 SIGMA=5.8e7"},
        {"SIGNAL X1=250 SIGMA=5.8e7\nPOLYGON 6 365 103 255 103 252.5 101.5 250 100 310 "
         "100 370 100",
         "SIGNAL X1=250 Z1=100 X2=370 Z2=100 X3=365 Z3=103 X4=255 SIGMA=5.8e7"}};
    for (const auto& s : strips) {
        const size_t at = keys.find(s.polygon);
        ASSERT_NE(at, std::string::npos) << s.polygon;
        keys.replace(at, std::string(s.polygon).size(), s.box);
    }
    const orla_bench::ChildRun reference = run(keys);
    ASSERT_TRUE(reference.ok) << reference.err;
    expectOneLine(r, reference, 2, "polygons against X3/X4 keys");
}

// A lossy block whose top edge lies on the top plane: the layers reach the plane by another
// sum than the block's corners, the block's edge lay a rounding below the plane and the
// mesher refined the sliver until it gave up ("Error in Tline extraction", on the boxes' road
// and under MODE 1). It gives the line of the same block 1 um lower (C 0.12 %, G 0.17 % apart).
TEST(OutlineRun, BlockUpToTheTopPlaneSolves) {
    const std::string imp = outlineInput("stripline_block_on_top_plane");
    ASSERT_FALSE(imp.empty());
    std::string lower = imp;
    const std::string top = "0.151 0.564 -0.044 0.564 4.17";
    ASSERT_NE(lower.find(top), std::string::npos);
    lower.replace(lower.find(top), top.size(), "0.151 0.563 -0.044 0.563 4.17");
    for (const char* mode : {"", "MODE 1\n"}) {
        const orla_bench::ChildRun r = run(orla_bench::withSolver(imp, "INDUCT:SFEM", mode));
        ASSERT_TRUE(r.ok) << mode << r.err;
        const orla_bench::ChildRun reference =
            run(orla_bench::withSolver(lower, "INDUCT:SFEM", mode));
        ASSERT_TRUE(reference.ok) << mode << reference.err;
        expectOneLine(r, reference, 1, std::string("block on the plane ") + mode);
    }
}

// A microstrip pair under a solder mask that starts on the layer's top, without a lid: the
// mask's bottom lay a rounding off the layer's top ("Error in Tline extraction"). It solves on
// both SFEM roads, and its C and G agree with CUBE's boundary elements on the same boxes within
// twice the tolerances of one solver (the two differ by 0.7 % on C1,1, 1.5 % on C1,2).
TEST(OutlineRun, MicrostripPairUnderAMaskWithoutALidSolves) {
    const std::string imp = outlineInput("microstrip_pair_under_mask");
    ASSERT_FALSE(imp.empty());
    std::string cube = imp;
    for (const char* solver : {"SOLVER induct:sfem", "SOLVER INDUCT:SFEM"})
        cube.replace(cube.find(solver), std::string(solver).size(), "SOLVER INDUCT:CUBE");
    const orla_bench::ChildRun reference = run(cube);
    ASSERT_TRUE(reference.ok) << reference.err;
    for (const char* mode : {"", "MODE 1\n"}) {
        const orla_bench::ChildRun r = run(orla_bench::withSolver(imp, "INDUCT:SFEM", mode));
        ASSERT_TRUE(r.ok) << mode << r.err;
        EXPECT_NEAR(entry(r, "C2,2"), entry(r, "C1,1"), 0.005 * entry(r, "C1,1")) << mode;
        // The mask's loss alone (the layer is lossless): G / (omega C) above 0 and below the
        // mask's tan delta.
        const double ratio = entry(r, "G1,1") / (2 * M_PI * 1e9 * entry(r, "C1,1") * 1e-12);
        EXPECT_GT(ratio, 0.001) << mode;
        EXPECT_LT(ratio, 0.02) << mode;
        expectOneLine(r, reference, 2, std::string("SFEM against CUBE ") + mode, "CG", 2);
    }
}

// A point in the middle of a slanted side: the strip piece beside it ran straight past it, and
// the mesher refined the sliver between the two without end.
TEST(OutlineRun, TrapezoidWithAPointOnItsSlantedSideSolves) {
    const std::string imp = outlineInput("trapezoid_stripline_collinear");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun r = run(imp);
    ASSERT_TRUE(r.ok) << r.err;
    // The point on the side changes nothing: the four corners alone give the same C, L, R, G.
    std::string corners = imp;
    const std::string outline = "POLYGON 5 523.2 62.662 615.393 62.662 611.6335 75.59 607.874 "
                                "88.518 530.719 88.518";
    ASSERT_NE(corners.find(outline), std::string::npos);
    corners.replace(corners.find(outline), outline.size(),
                    "POLYGON 4 523.2 62.662 615.393 62.662 607.874 88.518 530.719 88.518");
    const orla_bench::ChildRun reference = run(corners);
    ASSERT_TRUE(reference.ok) << reference.err;
    expectOneLine(r, reference, 1, "point on a side against the four corners");
}

// Coax (mm): a 16-gon of radius 0.5 in a shield of two half annuli 10 um apart, inner radius
// 1.5, er 2.1. The strip pieces put their corners on the grounded shield's slanted sides,
// which were left whole: the mesher never ended. C = 2 pi e0 er / ln(b/a) = 1.0637 pF/cm and
// the external L = mu0 / 2 pi ln(b/a) = 2.1972 nH/cm, within the polygons' 3 %.
TEST(OutlineRun, CoaxInAShieldOfTwoHalfAnnuliSolves) {
    const std::string imp = outlineInput("coax_half_annuli_gap");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun r = run(imp);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NEAR(entry(r, "C1,1"), 1.0637, 0.03 * 1.0637);
    EXPECT_NEAR(entry(r, "L1,1"), 2.1972, 0.03 * 2.1972);
}

// The same shield with its halves touching along the diameter: the boundary elements of the
// top frequency's R divided by the zero distance of the common edge's panels (the run crashed,
// or ended with R not a number after the whole volume solve). Refused before any solve with
// both lines; with the filaments' R, as the refusal advises, it solves.
TEST(OutlineRun, TouchingHalvesOfAShieldAreRefusedBeforeAnySolveUnderSurfaceR) {
    const std::string imp = outlineInput("coax_half_annuli_touching");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun refused = run(imp);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.lcf, "");
    EXPECT_NE(refused.err.find("ORLA input error: conductor 2 (line 14) and conductor 3 (line 18) "
                               "touch: the boundary elements of the top frequency's R "
                               "(MOMFORHIGHFREQRES) take only outlines apart"),
              std::string::npos)
        << refused.err;
    // Pieces of one shield that meet do not overlap: no second line says they do.
    EXPECT_EQ(refused.err.find("Conductor overlap"), std::string::npos) << refused.err;
    const orla_bench::ChildRun r =
        run(orla_bench::withSolver(imp, "INDUCT:SFEM", "MOMFORHIGHFREQRES 0\n"));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NEAR(entry(r, "C1,1"), 1.0637, 0.03 * 1.0637);
}

// A RETURN that is one half annulus beside a box: the strip pieces' corners on the grounded
// half ring's slanted sides were left off them ("Flow for polygonal geometry failed"). A line:
// L C at the top at least that of air and at most that of the filling (er 3).
TEST(OutlineRun, ReturnOfOneHalfAnnulusSolves) {
    const orla_bench::ChildRun r = run(outlineInput("half_annulus_return"));
    ASSERT_TRUE(r.ok) << r.err;
    const double lc = entry(r, "L1,1") * entry(r, "C1,1"), air = 1e17 / (299792458.0 * 299792458.0);
    EXPECT_GE(lc, 0.99 * air);
    EXPECT_LE(lc, 3.01 * air);
}

// A box as POLYGON 4 under a lid 6094.774 um up: the capacitance geometry wrote the layer's top
// with six digits (6094.77) and the lid's bottom with ten, and the sliver between them failed
// the mesher. It gives the line of the same box under a lid 6094.5 um up, which solved.
TEST(OutlineRun, PolygonUnderALidOfManyDigitsSolves) {
    const std::string imp = outlineInput("lid_polygon_box");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun r = run(imp);
    ASSERT_TRUE(r.ok) << r.err;
    std::string lower = imp;
    lower.replace(lower.find("6094.774"), 8, "6094.5");
    const orla_bench::ChildRun reference = run(lower);
    ASSERT_TRUE(reference.ok) << reference.err;
    for (const char* name : {"C1,1", "L1,1"})
        EXPECT_NEAR(entry(r, name), entry(reference, name), 0.005 * entry(reference, name)) << name;
}

// A 48-gon wire in a shield of four boxes that meet at its corners: the boundary elements put
// panels of two boxes on one side and the R came out not a number after every other solve.
// Refused before any solve; with the filaments' R it solves, and against the round wire in a
// square, Z0 = 60 / sqrt(er) ln(1.0787 D / d) with D 2.6 and d 0.6 mm: C 0.7937 pF/cm,
// L 3.084 nH/cm (the 48-gon 0.8 % off).
TEST(OutlineRun, ShieldOfTouchingBoxesIsRefusedUnderSurfaceRAndSolvesWithFilaments) {
    const std::string imp = outlineInput("shield_48gon");
    ASSERT_FALSE(imp.empty());
    const orla_bench::ChildRun refused = run(imp);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.lcf, "");
    EXPECT_NE(refused.err.find("ORLA input error: conductor 2 (line 12) and conductor 4 (line 14) "
                               "touch: the boundary elements of the top frequency's R"),
              std::string::npos)
        << refused.err;
    // Pieces of one shield that meet do not overlap: no second line says they do.
    EXPECT_EQ(refused.err.find("Conductor overlap"), std::string::npos) << refused.err;
    const orla_bench::ChildRun r =
        run(orla_bench::withSolver(imp, "INDUCT:SFEM", "MOMFORHIGHFREQRES 0\n"));
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NEAR(entry(r, "C1,1"), 0.7937, 0.02 * 0.7937);
    EXPECT_NEAR(entry(r, "L1,1"), 3.084, 0.02 * 3.084);
}

// A thin trapezoid microstrip (mm) whose slanted sides meet the bottom at 7.6 degrees: near its
// acute corners the two sides run a fraction of a skin depth apart, and the boundary elements'
// sampled pair integrals missed the kernel's peak there (R1,1 -0.57 from the X3/X4 keys and the
// run refused; 0.042 from the same outline as a polygon). Each writing, at its place and moved
// along x, gives one positive R, within 10 % of the skin-depth filaments of the same polygon
// (the X3/X4 keys' filaments solve the box of the mean width instead).
TEST(OutlineRun, AcuteTrapezoidGivesOneTopResistanceHoweverWrittenAndWherever) {
    const auto input = [](const std::string& conductor, const char* settings) {
        return "ORLA3D\nLINEARUNITS MM\nNAME T\nSTACK\nTOPPLANE 0 0\nAIR DIEL 2.68 1 0\nCORE "
               "DIEL 0.26 2.72 0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n" +
               conductor +
               "ANALYSIS\nFREQUENCY\n1e7 1e10 2 FREQSCALE=log\nSOLVER induct:sfem\nOUTPUT "
               "lcf\nLENGTH 10\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n" +
               settings + "END\n";
    };
    const auto mm = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", v);
        return std::string(text);
    };
    // Corners counter-clockwise from the lower left, moved by dx.
    const auto keys = [&](double dx) {
        return "SIGNAL X1=" + mm(0.622 + dx) + " Z1=0.26 X2=" + mm(1.078 + dx) +
               " Z2=0.26 X3=" + mm(0.9954 + dx) + " Z3=0.271 X4=" + mm(0.7046 + dx) +
               " SIGMA=5.8e7\n";
    };
    const auto polygon = [&](double dx) {
        return "SIGNAL X1=" + mm(0.622 + dx) + " SIGMA=5.8e7\nPOLYGON 4 " + mm(0.622 + dx) +
               " 0.26 " + mm(1.078 + dx) + " 0.26 " + mm(0.9954 + dx) + " 0.271 " +
               mm(0.7046 + dx) + " 0.271\n";
    };
    const orla_bench::ChildRun filaments = run(input(polygon(0), "MOMFORHIGHFREQRES 0\n"));
    ASSERT_TRUE(filaments.ok) << filaments.err;
    const double reference = entry(filaments, "R1,1");
    ASSERT_GT(reference, 0);
    const struct {
        const char* name;
        std::string conductor;
    } writings[] = {{"keys", keys(0)},
                    {"polygon", polygon(0)},
                    {"keys at x 0", keys(-0.622)},
                    {"polygon at x 0", polygon(-0.622)},
                    {"keys 5 mm along", keys(5)},
                    {"polygon 5 mm along", polygon(5)}};
    double first = 0;
    for (const auto& w : writings) {
        const orla_bench::ChildRun r = run(input(w.conductor, ""));
        ASSERT_TRUE(r.ok) << w.name << r.err;
        const double resistance = entry(r, "R1,1");
        EXPECT_NEAR(resistance, reference, 0.10 * reference) << w.name;
        if (first == 0) first = resistance;
        EXPECT_NEAR(resistance, first, 0.05 * first) << w.name;
    }
}

// A box written as a polygon, whatever its start, its repeated and its straight points, is
// the box on both settings of MOMFORHIGHFREQRES: the same model file to the last digit (with
// the filaments' R a POLYGON 4 strip once came out 9 % above its box, 20 mm x 50 um over a
// plane at 10 GHz). Written clockwise it is refused, as any clockwise polygon.
TEST(OutlineRun, BoxWrittenAsAPolygonIsTheBox) {
    const std::string head =
        "ORLA3D\nLINEARUNITS MM\nNAME BOX\nSTACK\nTOPPLANE 0 0\nCORE DIEL 1.0 1.0 0.01\n"
        "GROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n";
    const std::string tail =
        "ANALYSIS\nFREQUENCY\n1e6 1e10 2 FREQSCALE=log\nSOLVER induct:sfem\nLENGTH 1000\n"
        "SOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\n";
    const char* box = "SIGNAL X1=0 Z1=1.0 X2=20 Z2=1.05 SIGMA=5.8e7\n";
    const char* polygons[] = {
        "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 1.0 20 1.0 20 1.05 0 1.05\n",
        "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 6 20 1.05 0 1.05 0 1.0 0 1.0 10 1.0 20 1.0\n"};
    for (const char* setting : {"MOMFORHIGHFREQRES 1\n", "MOMFORHIGHFREQRES 0\n"}) {
        const orla_bench::ChildRun reference = run(head + box + tail + setting + "END\n");
        ASSERT_TRUE(reference.ok) << reference.err;
        for (const char* polygon : polygons) {
            const orla_bench::ChildRun r = run(head + polygon + tail + setting + "END\n");
            ASSERT_TRUE(r.ok) << r.err;
            EXPECT_EQ(r.lcf, reference.lcf) << setting << polygon;
        }
    }
    const orla_bench::ChildRun clockwise =
        run(head + "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON 4 0 1.0 0 1.05 20 1.05 20 1.0\n" + tail +
            "MOMFORHIGHFREQRES 0\nEND\n");
    EXPECT_FALSE(clockwise.ok);
    EXPECT_NE(clockwise.err.find("counter-clockwise"), std::string::npos) << clockwise.err;
}

}  // namespace

namespace {

// A 20 mm x 50 um strip 1 mm over a plane in air at 10 GHz, its R from the boundary elements:
// the same line in other units, moved sideways or with one coordinate a hair off gave R up to
// 0.3 % apart, as the panel means stopped refining a pass earlier or later.
TEST(OutlineRun, SurfaceResistanceMovesWithNeitherUnitsNorPlace) {
    const auto input = [](const char* unit, double perMicron, double dx, double nudge) {
        const auto n = [perMicron](double um) {
            char text[32];
            std::snprintf(text, sizeof text, "%.15g", um * perMicron);
            return std::string(text);
        };
        return std::string("ORLA3D\nLINEARUNITS ") + unit +
               "\nNAME WIDE\nSTACK\nTOPPLANE 0 0\nCORE DIEL " + n(1000) +
               " 1 0\nGROUNDPLANE " + n(35) + " 5.8e7\nCONDUCTORS\nSIGNAL X1=" + n(dx + nudge) +
               " Z1=" + n(1000) + " X2=" + n(dx + 20000) + " Z2=" + n(1050) +
               " SIGMA=5.8e7\nANALYSIS\nFREQUENCY\n1e10 1e10 1 FREQSCALE=log\nSOLVER "
               "induct:sfem\nOUTPUT lcf\nLENGTH " +
               n(1e6) + "\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nEND\n";
    };
    const struct {
        const char* name;
        const char* unit;
        double perMicron, dx, nudge;
    } writings[] = {{"micrometres", "UM", 1, 0, 0},
                    {"inches", "IN", 1 / 25400.0, 0, 0},
                    {"millimetres", "MM", 1e-3, 0, 0},
                    {"x1 1e-8 um off", "UM", 1, 0, 1e-8},
                    {"1 mm to the right", "UM", 1, 1000, 0},
                    {"3.3333 mm to the left", "UM", 1, -3333.3, 0}};
    double first = 0;
    for (const auto& w : writings) {
        const orla_bench::ChildRun r = run(input(w.unit, w.perMicron, w.dx, w.nudge));
        ASSERT_TRUE(r.ok) << w.name << "\n" << r.err;
        const double resistance = entry(r, "R1,1");
        ASSERT_GT(resistance, 0) << w.name;
        if (first == 0) first = resistance;
        EXPECT_NEAR(resistance, first, 1e-3 * first) << w.name;
    }
}

}  // namespace

// A block edge that crosses a layer top where another outline lies on that top: the mesher got
// two vertices a rounding apart for the one crossing and ended the run with a signal. Each now
// solves, with an effective permittivity L·C·c² between air's and the largest of its
// dielectrics' (the strip is the second case's first conductor, just over the plane: a signal
// on it is refused as shorted to the return).
TEST(OutlineRun, BlockEdgeCrossingALayerTopAtAnotherOutlineSolves) {
    const struct {
        const char* name;
        double largestEr;
    } cases[] = {{"block_across_strip_on_layer_top", 3.8668}, {"blocks_across_layer_top", 3.8475}};
    for (const auto& c : cases) {
        const std::string imp = outlineInput(c.name);
        ASSERT_FALSE(imp.empty()) << c.name;
        const orla_bench::ChildRun r = run(imp);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.err;
        const double l = entry(r, "L1,1") * 1e-7, cap = entry(r, "C1,1") * 1e-10;  // per metre
        const double eeff = l * cap * 299792458.0 * 299792458.0;
        EXPECT_GT(eeff, 1.0) << c.name;
        EXPECT_LT(eeff, c.largestEr) << c.name;
    }
}

// Coupled strips' mutual R comes from the return currents that overlap in the plane. The surface
// flow's plane, cut off three strip heights past the pair, crowded their tails back under the
// strips: R1,2 came out 20 % above the filaments' (0.0941 against 0.0785 ohm/cm at 10 GHz),
// and 0.0829 even with the plane ten line widths wide on the same panels. The filaments' plane
// was built anew for each excitation and stopped at the far strip's edge when the near one was
// excited: the three strips' R1,3 came out 34 % above the surface flow's (0.0525 against
// 0.0391), which finite elements give too (0.0392).
TEST(OutlineRun, MutualResistanceOfCoupledStripsIsOneOnBothSettings) {
    const struct {
        const char* outline;
        std::vector<const char*> entries;
    } cases[] = {
        {"pair_under_mask_mutual_r", {"R1,1", "R1,2", "R2,2"}},
        {"three_strips_mutual_r", {"R1,1", "R1,2", "R1,3", "R2,2", "R2,3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outline);
        const std::string imp = outlineInput(c.outline);
        ASSERT_FALSE(imp.empty());
        const std::string marker = "MODE 1\n";
        const size_t at = imp.find(marker);
        ASSERT_NE(at, std::string::npos);
        std::string filaments = imp;
        filaments.insert(at + marker.size(), "MOMFORHIGHFREQRES 0\n");
        const orla_bench::ChildRun surface = run(imp), bars = run(filaments);
        ASSERT_TRUE(surface.ok) << surface.err;
        ASSERT_TRUE(bars.ok) << bars.err;
        for (const char* name : c.entries) {
            const double s = entry(surface, name), f = entry(bars, name);
            ASSERT_GT(f, 0) << name;
            EXPECT_NEAR(s / f, 1.0, 0.05) << name << ": surface " << s << ", filaments " << f;
        }
    }
}

// Conductors that meet, on the polygon road under either top-frequency R: a signal touching a
// return (written as boxes or as polygons) is refused with the touch line alone (the overlap
// code's line followed it, though they share no area); a return wall of two boxes one on the
// other solves, and the same wall as two POLYGON 4 gives the boxes' line (it was refused under
// MOMFORHIGHFREQRES 1, the boundary elements' joining of boxes passing polygons by).
TEST(OutlineRun, TouchingConductorsGetOneTouchLineAndAWallOfPolygonBoxesIsItsBoxes) {
    const auto input = [](const std::string& conductors, int surfaceR) {
        return "ORLA3D\nLINEARUNITS MM\nNAME TOUCH\nSTACK\nTOPPLANE 0 0\nCORE DIEL 0.2 4.2 "
               "0.02\nGROUNDPLANE 0.035 5.8e7\nCONDUCTORS\n" +
               conductors +
               "ANALYSIS\nFREQUENCY\n1e6 1e9 2 FREQSCALE=log\nSOLVER induct:sfem\nOUTPUT "
               "lcf\nLENGTH 10\nSOLUTIONSETTING\nSOLVER INDUCT:SFEM\nMODE 1\nMOMFORHIGHFREQRES " +
               std::to_string(surfaceR) + "\nEND\n";
    };
    const std::string signalBox = "SIGNAL X1=0 Z1=0.2 X2=0.35 Z2=0.235 SIGMA=5.8e7\n";
    const std::string signalPolygon =
        "SIGNAL SIGMA=5.8e7 SHAPE=POLYGON\nPOLYGON 4 0 0.2 0.35 0.2 0.35 0.235 0 0.235\n";
    const struct {
        const char* name;
        std::string conductors;
    } touching[] = {
        {"box touching a return box",
         signalBox + "RETURN X1=0.35 Z1=0.2 X2=0.7 Z2=0.235 SIGMA=5.8e7\n"},
        {"polygon touching a return polygon",
         signalPolygon +
             "RETURN SIGMA=5.8e7 SHAPE=POLYGON\nPOLYGON 4 0.35 0.2 0.7 0.2 0.7 0.235 0.35 0.235\n"},
    };
    for (const auto& t : touching)
        for (const int surfaceR : {0, 1}) {
            const std::string what = std::string(t.name) + ", MOMFORHIGHFREQRES " +
                                     std::to_string(surfaceR);
            const orla_bench::ChildRun r = run(input(t.conductors, surfaceR));
            EXPECT_FALSE(r.ok) << what;
            EXPECT_EQ(r.lcf, "") << what;
            EXPECT_NE(r.err.find("touch: conductors of different ports must be apart"),
                      std::string::npos)
                << what << "\n"
                << r.err;
            EXPECT_EQ(r.err.find("Conductor overlap"), std::string::npos) << what << "\n" << r.err;
        }
    const std::string boxWall = "RETURN X1=0.8 Z1=0.05 X2=1 Z2=0.1 SIGMA=5.8e7\n"
                                "RETURN X1=0.8 Z1=0.1 X2=1 Z2=0.15 SIGMA=5.8e7\n";
    const std::string polygonWall =
        "RETURN SIGMA=5.8e7 SHAPE=POLYGON\nPOLYGON 4 0.8 0.05 1 0.05 1 0.1 0.8 0.1\n"
        "RETURN SIGMA=5.8e7 SHAPE=POLYGON\nPOLYGON 4 0.8 0.1 1 0.1 1 0.15 0.8 0.15\n";
    for (const int surfaceR : {0, 1}) {
        const std::string what = "MOMFORHIGHFREQRES " + std::to_string(surfaceR);
        const orla_bench::ChildRun boxes = run(input(signalBox + boxWall, surfaceR));
        ASSERT_TRUE(boxes.ok) << what << "\n" << boxes.err;
        const orla_bench::ChildRun polygons = run(input(signalBox + polygonWall, surfaceR));
        ASSERT_TRUE(polygons.ok) << what << "\n" << polygons.err;
        expectOneLine(polygons, boxes, 1, "wall of POLYGON 4 against boxes, " + what);
    }
}
