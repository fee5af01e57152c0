#pragma once

// External inductance L11 (nH/cm) of the line types in program/tests/lines: the closed forms
// of LineReferences.h with every permittivity 1, L = C_air^-1 / c0^2. INDUCT's L at a high
// frequency approaches it from above (by the internal inductance, R / omega).

#include "program/bench/LineReferences.h"

#include <cstring>

namespace orla_lines {

// For a symmetric pair the (1,1) entry of the inverse of [[c11, c12], [c12, c11]].
inline double externalL11NhPerCm(double c11, double c12) {
    const double inverse = c11 / (c11 * c11 - c12 * c12);  // 1/(pF/cm)
    return inverse / (kC0 * kC0) * 1e10 * 1e7;
}

// 0 for a line not in the table.
inline double externalL11NhPerCm(const char* name) {
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    if (is("stripline_air") || is("stripline_er4") || is("stripline_block"))
        return externalL11NhPerCm(striplinePf(1, 1, 0.02, 1.0), 0);
    if (is("coupled_stripline")) {
        double c11 = 0, c12 = 0;
        coupledStriplinePf(0.8, 0.4, 1, 1.0, &c11, &c12);
        c11 += striplinePf(0.8, 1, 0.001, 1.0) - striplinePf(0.8, 1, 0, 1.0);
        return externalL11NhPerCm(c11, c12);
    }
    if (is("microstrip")) return externalL11NhPerCm(microstripPf(0.4, 0.2, 0.004, 1.0), 0);
    if (is("wide_microstrip")) return externalL11NhPerCm(microstripPf(2.0, 0.1, 0.002, 1.0), 0);
    if (is("coupled_microstrip")) {
        double c11 = 0, c12 = 0;
        coupledMicrostripPf(0.2, 0.1, 0.2, 1.0, &c11, &c12);
        c11 += microstripPf(0.2, 0.2, 0.001, 1.0) - microstripPf(0.2, 0.2, 0, 1.0);
        return externalL11NhPerCm(c11, c12);
    }
    if (is("square_coax")) return externalL11NhPerCm(kSquareCoax13Ratio * kEps0 * 1e10, 0);
    return 0;
}

}  // namespace orla_lines
