// Strips 0.28 mm wide and 0.106 mm over a copper plane on the stored microstrip's stack (the
// strip's thickness in um), each outline in several writings, for the thin-strip runs of the
// tests and the benchmarks: a box (its keys, POLYGON 4), a trapezoid with ends 10 um long
// (X3/X4 keys, POLYGON 5 and 6 with points on its long sides) and a hexagon with such ends
// (POLYGON 6, and 7 from another start with a point on a side), with the sheet that stands for
// each where it is much thinner than its skin depth; and, with no sheet, the hexagon tilted by
// 0.05 rad and the box with a notch half its thickness deep and 10 um wide in its top.
#pragma once

#include "QstThinPlaneInput.h"
#include "ThinSheetLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace thin_strip {

constexpr double kSigma = 5.8e7;
constexpr double kBottomMm = 0.106, kEndMm = 0.01;

inline std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

inline std::string polygon(const std::vector<std::pair<double, double>>& points) {
    std::string text = "SIGNAL X1=0 SIGMA=5.8e7\nPOLYGON " + std::to_string(points.size());
    for (const auto& [x, z] : points) text += " " + number(x) + " " + number(z);
    return text;
}

struct Outline {
    const char* name;
    std::vector<std::string> writings;  // conductor lines, mm
    thin_sheet::Line sheet;             // m; no thickness where no sheet stands for it
};

inline std::vector<Outline> outlines(double t) {
    const double z0 = kBottomMm, z1 = kBottomMm + t * 1e-3, zm = (z0 + z1) / 2;
    const double x0 = 0.005, x1 = 0.285, e = kEndMm;
    const double tm = t * 1e-6, height = (kBottomMm + t * 1e-3 / 2) * 1e-3;
    // The plane about as wide as the filaments take it: ten times the strip's extent.
    const double planeX0 = -1.2825e-3, planeX1 = 1.5675e-3;
    std::vector<std::pair<double, double>> tilted;
    for (const auto& [x, z] : std::vector<std::pair<double, double>>{{x0, 0},
                                                                     {x1, 0},
                                                                     {x1 + e, t * 1e-3 / 2},
                                                                     {x1, t * 1e-3},
                                                                     {x0, t * 1e-3},
                                                                     {x0 - e, t * 1e-3 / 2}})
        tilted.push_back({x * std::cos(0.05) - z * std::sin(0.05),
                          z0 + x * std::sin(0.05) + z * std::cos(0.05)});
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
        {"tilted hexagon", {polygon(tilted)}, {}},
        {"notched box",
         {polygon({{x0, z0},
                   {x1, z0},
                   {x1, z1},
                   {0.15, z1},
                   {0.15, zm},
                   {0.14, zm},
                   {0.14, z1},
                   {x0, z1}})},
         {}},
    };
}

// The stored microstrip with `conductor` for its strip, a sweep of two points up to `frequency`
// (Hz), and the top frequency's R from the boundary elements (surfaceR 1) or the filaments (0);
// empty when the stored input no longer has the lines this replaces. `settings` are more
// solution-setting lines.
inline std::string lineInput(const std::string& conductor, double frequency, int surfaceR,
                             const std::string& settings = {}) {
    std::string imp = qstStoredInput("thin_plane_microstrip");
    const size_t strip = imp.find("SIGNAL ");
    const size_t frequencies = imp.find("1e9 1e10 2 ");
    const size_t mode = imp.find("\nMODE 1\n");
    if (strip == std::string::npos || frequencies == std::string::npos || mode == std::string::npos)
        return {};
    imp.insert(mode + 8, "MOMFORHIGHFREQRES " + std::to_string(surfaceR) + "\n" + settings);
    imp.replace(frequencies, 10, number(frequency / 10) + " " + number(frequency) + " 2");
    imp.replace(strip, imp.find('\n', strip) - strip, conductor);
    return imp;
}

}  // namespace thin_strip
