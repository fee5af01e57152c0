// Strips from 0.05 to 2 um thick (copper: skin depth 0.66 um at 10 GHz, 0.21 um at 100 GHz),
// 0.28 mm wide and 0.106 mm over a copper plane, through the built orlaRun with every writing
// of three outlines: a box (its keys, POLYGON 4), a trapezoid with ends 10 um long (X3/X4 keys,
// POLYGON 5 and 6 with points on its long sides) and a hexagon with such ends (POLYGON 6, and 7
// from another start with a point on a side). The filaments' R (MOMFORHIGHFREQRES 0) at the top
// frequency must meet the boundary elements' within 5 %, a sheet's within 2 % where the strip is
// a third of a skin depth thick or less, and be one R for every writing of an outline. Strips
// too thin for rings once stayed one filament unless they had four sides (a 0.2 um hexagon
// 39 % low), and a four-sided one 0.2 um thick came out 6 % low, 1 um 16 %.
#include "QstThinPlaneInput.h"
#include "ThinSheetLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kSigma = 5.8e7, kMu0 = 4e-7 * M_PI;
constexpr double kBottomMm = 0.106, kEndMm = 0.01;

struct Case {
    double thicknessUm, frequency;
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string polygon(const std::vector<std::pair<double, double>>& points) {
    std::string text = "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON " + std::to_string(points.size());
    for (const auto& [x, z] : points) text += " " + number(x) + " " + number(z);
    return text;
}

struct Outline {
    const char* name;
    std::vector<std::string> writings;  // conductor lines, mm
    thin_sheet::Line sheet;             // m
};

std::vector<Outline> outlines(double t) {
    const double z0 = kBottomMm, z1 = kBottomMm + t * 1e-3, zm = (z0 + z1) / 2;
    const double x0 = 0.005, x1 = 0.285, e = kEndMm;
    const double tm = t * 1e-6, height = (kBottomMm + t * 1e-3 / 2) * 1e-3;
    // The plane about as wide as the filaments take it: ten times the strip's extent.
    const double planeX0 = -1.2825e-3, planeX1 = 1.5675e-3;
    auto ramp = [tm](double from, double to, double x) {
        return tm * std::clamp(std::min(x - from, to - x) / (kEndMm * 1e-3), 0.0, 1.0);
    };
    return {
        {"box",
         {"SIGNAL X1=" + number(x0) + " Z1=" + number(z0) + " X2=" + number(x1) +
              " Z2=" + number(z1) + " SIGMA=5.8e7",
          polygon({{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}})},
         {[tm](double) { return tm; }, x0 * 1e-3, x1 * 1e-3, height, kSigma, kSigma, planeX0,
          planeX1}},
        {"trapezoid",
         {"SIGNAL X1=0 Z1=" + number(z0) + " X2=0.285 Z2=" + number(z0) + " X3=" + number(x1 - e) +
              " Z3=" + number(z1) + " X4=" + number(e) + " SIGMA=5.8e7",
          polygon({{0, z0}, {x1, z0}, {x1 - e, z1}, {0.1425, z1}, {e, z1}}),
          polygon({{0, z0}, {0.1425, z0}, {x1, z0}, {x1 - e, z1}, {0.1425, z1}, {e, z1}})},
         {[ramp](double x) { return ramp(0, 0.285e-3, x); }, 0, 0.285e-3, height, kSigma, kSigma,
          planeX0, planeX1}},
        {"hexagon",
         {polygon({{x0, z0}, {x1, z0}, {x1 + e, zm}, {x1, z1}, {x0, z1}, {x0 - e, zm}}),
          polygon(
              {{x1, z1}, {0.145, z1}, {x0, z1}, {x0 - e, zm}, {x0, z0}, {x1, z0}, {x1 + e, zm}})},
         {[ramp](double x) { return ramp(-0.005e-3, 0.295e-3, x); }, -0.005e-3, 0.295e-3, height,
          kSigma, kSigma, planeX0, planeX1}},
    };
}

// R1,1 (ohm/cm) at the top frequency of the stored microstrip's stack with `conductor` for its
// strip, from the boundary elements (surfaceR 1) or the filaments (0).
double topResistance(const std::string& conductor, const Case& c, int surfaceR) {
    std::string imp = qstStoredInput("thin_plane_microstrip");
    const size_t strip = imp.find("SIGNAL ");
    const size_t frequencies = imp.find("1e9 1e10 2 ");
    const size_t mode = imp.find("\nMODE 1\n");
    if (strip == std::string::npos || frequencies == std::string::npos ||
        mode == std::string::npos) {
        ADD_FAILURE() << "the stored microstrip changed";
        return 0;
    }
    imp.insert(mode + 8, "MOMFORHIGHFREQRES " + std::to_string(surfaceR) + "\n");
    imp.replace(frequencies, 10, number(c.frequency / 10) + " " + number(c.frequency) + " 2");
    imp.replace(strip, imp.find('\n', strip) - strip, conductor);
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
    for (const Outline& o : outlines(c.thicknessUm)) {
        const double surface = topResistance(o.writings[0], c, 1);
        const double sheet = sheetHolds ? thin_sheet::resistance(o.sheet, c.frequency, 400) : 0;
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
            if (sheetHolds) {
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
                             std::string name = number(info.param.thicknessUm * 1000) + "nm_" +
                                                number(info.param.frequency / 1e9) + "GHz";
                             return name;
                         });

}  // namespace
