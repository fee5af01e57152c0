// Strips from 0.05 to 2 um thick (copper: skin depth 0.66 um at 10 GHz, 0.21 um at 100 GHz),
// 0.28 mm wide and 0.106 mm over a copper plane, through the built orlaRun with every writing
// of three outlines (a box, a trapezoid and a hexagon), and a tilted hexagon and a notched box
// (QstThinStripInput.h). The filaments' R (MOMFORHIGHFREQRES 0) at the top frequency must meet
// the boundary elements' within 5 %, a sheet's within 2 % where the strip is a third of a skin
// depth thick or less, and be one R for every writing of an outline. Strips too thin for rings
// once stayed one filament unless they had four sides (a 0.2 um hexagon 39 % low), and a
// four-sided one 0.2 um thick came out 6 % low, 1 um 16 %.
#include "QstThinStripInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr double kMu0 = 4e-7 * M_PI;
using thin_strip::kSigma;

struct Case {
    double thicknessUm, frequency;
};

// R1,1 (ohm/cm) at the top frequency with `conductor` for the strip, from the boundary
// elements (surfaceR 1) or the filaments (0).
double topResistance(const std::string& conductor, const Case& c, int surfaceR,
                     const std::string& settings = {}) {
    const std::string imp = thin_strip::lineInput(conductor, c.frequency, surfaceR, settings);
    EXPECT_FALSE(imp.empty()) << "the stored microstrip changed";
    const orla_bench::ChildRun r =
        orla_bench::runOrlaChild(ORLARUN_PATH, imp, {{"OPENBLAS_NUM_THREADS", "1"}}, 0, 600);
    EXPECT_TRUE(r.ok) << conductor << ": " << r.err;
    return orla_bench::lcfEntry(orla_bench::lastFrequencyBlock(r.lcf), "R1,1");
}

class ThinStrip : public testing::TestWithParam<Case> {};

TEST_P(ThinStrip, FilamentsMeetTheBoundaryElementsAndTheSheet) {
    const Case c = GetParam();
    const double delta = 1 / std::sqrt(M_PI * c.frequency * kMu0 * kSigma);
    const bool sheetHolds = c.thicknessUm * 1e-6 <= delta / 3;
    for (const thin_strip::Outline& o : thin_strip::outlines(c.thicknessUm)) {
        const double surface = topResistance(o.writings[0], c, 1);
        const bool sheeted = sheetHolds && o.sheet.thickness;
        const double sheet = sheeted ? thin_sheet::resistance(o.sheet, c.frequency, 400) : 0;
        double first = 0;
        for (size_t w = 0; w < o.writings.size(); ++w) {
            const double filaments = topResistance(o.writings[w], c, 0);
            std::printf(
                "%g um %g GHz %s writing %zu: filaments %.6g, boundary elements %.6g, "
                "sheet %.6g ohm/cm\n",
                c.thicknessUm, c.frequency / 1e9, o.name, w, filaments, surface, sheet);
            const std::string what = std::string(o.name) + " writing " + std::to_string(w);
            EXPECT_NEAR(filaments, surface, 0.05 * surface)
                << what << " against the boundary elements";
            if (sheeted) {
                EXPECT_NEAR(filaments, sheet, 0.02 * sheet) << what << " against the sheet";
            }
            if (w == 0) first = filaments;
            EXPECT_NEAR(filaments, first, 1e-4 * first) << what << " against the first writing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Thicknesses, ThinStrip,
                         testing::Values(Case{0.05, 1e10}, Case{0.2, 1e10}, Case{0.5, 1e10},
                                         Case{1, 1e10}, Case{2, 1e10}, Case{0.05, 1e11}),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name =
                                 thin_strip::number(info.param.thicknessUm * 1000) + "nm_" +
                                 thin_strip::number(info.param.frequency / 1e9) + "GHz";
                             return name;
                         });

// The boundary elements' default panels against panels cut twice as fine (MOMMESHFACTOR 2)
// and against the filaments, on thin outlines with slanted or pointed ends: the middle panels
// of a 10 um end, a quarter of it long, put a 0.2 um trapezoid 6 % low at 100 GHz.
struct PanelCase {
    const char* outline;
    double thicknessUm, frequency;
};

class ThinStripPanels : public testing::TestWithParam<PanelCase> {};

TEST_P(ThinStripPanels, DefaultPanelsMeetFinerPanelsAndTheFilaments) {
    const PanelCase c = GetParam();
    for (const thin_strip::Outline& o : thin_strip::outlines(c.thicknessUm)) {
        if (std::string(o.name) != c.outline) continue;
        const Case run{c.thicknessUm, c.frequency};
        const double standard = topResistance(o.writings[0], run, 1);
        const double finer = topResistance(o.writings[0], run, 1, "MOMMESHFACTOR 2\n");
        const double filaments = topResistance(o.writings[0], run, 0);
        std::printf("%g um %g GHz %s: panels %.6g, twice as fine %.6g, filaments %.6g ohm/cm\n",
                    c.thicknessUm, c.frequency / 1e9, o.name, standard, finer, filaments);
        EXPECT_NEAR(standard, finer, 0.01 * finer) << "against panels twice as fine";
        EXPECT_NEAR(standard, filaments, 0.03 * filaments) << "against the filaments";
        return;
    }
    ADD_FAILURE() << "no outline " << c.outline;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ThinStripPanels,
    testing::Values(PanelCase{"trapezoid", 0.2, 1e11}, PanelCase{"hexagon", 0.2, 1e11},
                    PanelCase{"trapezoid", 0.2, 1e10}, PanelCase{"trapezoid", 0.05, 1e11},
                    PanelCase{"tilted hexagon", 0.2, 1e11}),
    [](const testing::TestParamInfo<PanelCase>& info) {
        std::string name = std::string(info.param.outline) + "_" +
                           thin_strip::number(info.param.thicknessUm * 1000) + "nm_" +
                           thin_strip::number(info.param.frequency / 1e9) + "GHz";
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

}  // namespace
