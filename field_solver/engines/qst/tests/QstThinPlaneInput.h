// Stored lines over copper planes 35 um thick (tests/inputs) with a plane made thinner, for
// the thin-plane runs of the tests and the benchmarks.
#pragma once

#include "program/bench/OrlaChildRun.h"

#include <cstdio>
#include <string>

// `imp` with the plane of `key` ("GROUNDPLANE", "TOPPLANE") `planeMm` thick; empty when the
// input has no such plane.
inline std::string qstWithPlane(std::string imp, const char* key, double planeMm) {
    const std::string plane = std::string(key) + " 0.035 ";
    const size_t at = imp.find(plane);
    if (imp.empty() || at == std::string::npos) return {};
    char thickness[64];
    std::snprintf(thickness, sizeof thickness, "%s %.6g ", key, planeMm);
    return imp.replace(at, plane.size(), thickness);
}

inline std::string qstStoredInput(const char* name) {
    return orla_bench::readAll(std::string(QST_INPUTS_DIR) + "/" + name + ".imp");
}

// The trapezoid microstrip over a ground plane `planeMm` thick.
inline std::string qstThinPlaneInput(double planeMm) {
    return qstWithPlane(qstStoredInput("thin_plane_microstrip"), "GROUNDPLANE", planeMm);
}
