// The trapezoid microstrip over a ground plane of a given thickness (tests/inputs), for the
// thin-plane runs of the tests and the benchmarks.
#pragma once

#include "program/bench/OrlaChildRun.h"

#include <cstdio>
#include <string>

// The input with the plane `planeMm` thick; empty when the stored input is missing.
inline std::string qstThinPlaneInput(double planeMm) {
    std::string imp =
        orla_bench::readAll(std::string(QST_INPUTS_DIR) + "/thin_plane_microstrip.imp");
    const std::string plane = "GROUNDPLANE 0.035 ";
    const size_t at = imp.find(plane);
    if (at == std::string::npos) return {};
    char thickness[64];
    std::snprintf(thickness, sizeof thickness, "GROUNDPLANE %.6g ", planeMm);
    return imp.replace(at, plane.size(), thickness);
}
