#include "RunConductorCheck.h"

#include "ImpReader.h"
#include "RunInputCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Seven orders above copper: a near-perfect conductor still solves, while the skin-effect
// numbers of higher values overflow.
constexpr double kMaxConductivity = 1e20;

bool hasPlane(const PlaneRecord* plane) {
    return plane != nullptr && plane->thickness >= 1e-20;
}

// Below a millionth of each other in size, the partial inductances of two bars lose their
// digits to the terms of the larger one (the same bound that refuses a conductor too thin
// for its cross-section).
constexpr double kSizeRatio = 1e6;

// The lowest frequency (Hz) the resistance solve meets: MODE 1 takes its DC point at 1 Hz.
double lowestFrequency(const ModelSettings* s) {
    const double f = std::min(s->freqBeg, s->freqEnd);
    return s->mode == 1 || s->mode >= 20 ? std::min(1.0, f) : f;
}

// The engines' skin depth, in their units (um from S/m and MHz), as they compute it.
bool finiteSkinDepth(double conductivity, double hertz) {
    constexpr double kPi = 3.141592653589793, kMu0 = 4e-7 * kPi;
    return std::isfinite(std::sqrt(1e6 / (conductivity * kPi * (hertz * 1e-6) * kMu0)));
}

// `resistance`: the resistance (per metre, or a plane's per square) is what is not finite,
// else the skin depth.
std::string arithmeticText(double conductivity, double hertz, bool resistance, bool plane) {
    char text[300];
    if (resistance)
        std::snprintf(text, sizeof text, "SIGMA %g S/m makes the %s no finite number: the solve "
                      "cannot carry it",
                      conductivity,
                      plane ? "sheet resistance, 1/(SIGMA x thickness),"
                            : "resistance per metre, 1/(SIGMA x cross-section),");
    else
        std::snprintf(text, sizeof text,
                      "SIGMA %g S/m makes the skin depth at %g Hz, 1/sqrt(pi f mu0 SIGMA), no "
                      "finite number: the solve cannot carry it",
                      conductivity, hertz);
    return text;
}

// Values the solve's arithmetic cannot carry: a resistance or a skin depth beyond the doubles,
// a plane too many times thicker than the conductors for the partial inductances.
int checkFiniteArithmetic(const ModelSettings* settings, const StackRecord* stack,
                          const ConductorRecord* conductors, int count, std::string* message) {
    const double hertz = lowestFrequency(settings);
    const bool frequencies = hertz > 0 && std::isfinite(hertz);
    double thinnest = HUGE_VAL;
    for (int i = 0; i < count; ++i) {
        const ConductorRecord& c = conductors[i];
        thinnest = std::min(thinnest, conductorThinnestSide(c));
        const bool resistance = !std::isfinite(1.0 / (c.conductivity * conductorArea(c)));
        if (resistance || (frequencies && !finiteSkinDepth(c.conductivity, hertz))) {
            if (message != nullptr)
                *message = "ORLA input error: " + runConductorName(c) + ": " +
                           arithmeticText(c.conductivity, hertz, resistance, false) + "\n";
            return -1060;
        }
    }
    if (stack == nullptr) return 0;
    const struct {
        const PlaneRecord* plane;
        const char* word;
        const char* name;
    } planes[] = {{stack->topPlane, "TOPPLANE", "TOPPLANE"},
                  {stack->substrate, "SUBSTRATE", "SUBSTRATE"},
                  {stack->backPlane, "BACKPLANE", "GROUNDPLANE"}};
    for (const auto& p : planes) {
        if (!hasPlane(p.plane)) continue;
        const int line = impWordLine(p.word);
        const std::string where = "ORLA input error: " +
                                  (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                                  p.name + ": ";
        const double sigma = p.plane->conductivity, t = p.plane->thickness;
        // Per square: the plane's own width is the engines' choice.
        const bool resistance = sigma > 0 && !std::isfinite(1.0 / (sigma * t));
        if (sigma > 0 && (resistance || (frequencies && !finiteSkinDepth(sigma, hertz)))) {
            if (message != nullptr)
                *message = where + arithmeticText(sigma, hertz, resistance, true) + "\n";
            return -1060;
        }
        if (thinnest > 0 && t > kSizeRatio * thinnest) {
            char text[400];
            std::snprintf(text, sizeof text,
                          "%g m thick, more than a million times the thinnest conductor (%g m): "
                          "the partial inductances lose their digits at such a ratio of sizes "
                          "(a plane a few skin depths thick carries the same line)\n",
                          t, thinnest);
            if (message != nullptr) *message = where + text;
            return -1060;
        }
    }
    return 0;
}

}  // namespace

int checkConductorsCarryCurrent(const ModelSettings* settings, const StackRecord* stack,
                                const ConductorRecord* conductors, int count,
                                std::string* message) {
    if (settings == nullptr || conductors == nullptr || count <= 0) return 0;
    if (settings->processFile[0] != '\0' || settings->geomFile[0] != '\0') return 0;
    for (int i = 0; i < count; ++i)
        if (!(conductors[i].conductivity > 0)) {
            if (message != nullptr)
                *message = "ORLA input error: " + runConductorName(conductors[i]) +
                           ": SIGMA must be positive (a conductor without SIGMA has none)\n";
            return -1060;
        } else if (conductors[i].conductivity > kMaxConductivity) {
            if (message != nullptr)
                *message = "ORLA input error: " + runConductorName(conductors[i]) +
                           ": SIGMA above 1e20 S/m is beyond any conductor, and the solvers' "
                           "numbers overflow there\n";
            return -1060;
        }
    if (const int rc = checkFiniteArithmetic(settings, stack, conductors, count, message))
        return rc;
    if (stack == nullptr || hasPlane(stack->topPlane) || hasPlane(stack->backPlane) ||
        hasPlane(stack->substrate))
        return 0;
    for (int i = 0; i < count; ++i)
        if (conductors[i].groupID == 0) return 0;
    if (message != nullptr)
        *message = "ORLA input error: " + runConductorName(conductors[0]) +
                   ": the stack has no plane and no conductor is a RETURN, so the line's "
                   "current has no way back (add a GROUNDPLANE or a RETURN conductor)\n";
    // What each road answered so far: CUBE's parameter set-up or the extraction.
    return std::strstr(settings->solver, "CUBE") != nullptr ? -1040 : -1060;
}
