// Closed-form capacitances (pF/cm) of the line types in program/tests/lines and the table that
// pairs each input with its reference. Shared by the line-table test and the benchmarks.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace orla_lines {

constexpr double kEps0 = 8.854187817e-12;  // F/m
constexpr double kC0 = 299792458.0;        // m/s
constexpr double kEta0 = 376.730313668;    // ohm

// Complete elliptic integral of the first kind K(k) by the arithmetic-geometric mean.
inline double ellipticK(double k) {
    double a = 1.0, b = std::sqrt(1.0 - k * k);
    for (int i = 0; i < 40; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        a = m;
    }
    return M_PI / (2 * a);
}

// 4 K(k) / K(k'): C / eps of the zero-thickness stripline modes (Cohn 1954, 1955).
inline double cohnRatio(double k) {
    return 4 * ellipticK(k) / ellipticK(std::sqrt(1 - k * k));
}

// Centred stripline of width w, plane spacing b, strip thickness t (any one length unit):
// Cohn's exact thin strip (1954) plus the change a thickness t makes in his wide-strip formula
// (1955, with the fringing of a thick strip).
inline double striplinePf(double w, double b, double t, double er) {
    const double x = M_PI * w / (2 * b);
    auto wide = [&](double th) {
        if (th == 0) return 4 * w / b + 8 * std::log(2.0) / M_PI;
        const double m = 1 / (1 - th / b);
        return 4 * w / (b - th) +
               4 * (2 * m * std::log(m + 1) - (m - 1) * std::log(m * m - 1)) / M_PI;
    };
    return kEps0 * er * (cohnRatio(std::tanh(x)) + wide(t) - wide(0)) * 1e10;
}

// Edge-coupled zero-thickness striplines of width w and gap s (Cohn 1955): C11 and the
// Maxwell C12 (negative) from the even and odd modes.
inline void coupledStriplinePf(double w, double s, double b, double er, double* c11, double* c12) {
    const double x = M_PI * w / (2 * b), y = M_PI * (w + s) / (2 * b);
    const double even = kEps0 * er * cohnRatio(std::tanh(x) * std::tanh(y)) * 1e10;
    const double odd = kEps0 * er * cohnRatio(std::tanh(x) / std::tanh(y)) * 1e10;
    *c11 = (even + odd) / 2;
    *c12 = (even - odd) / 2;
}

// Hammerstad and Jensen 1980: the air impedance Z01 of a zero-thickness strip of width/height
// u (eq. 1) and the effective permittivity (eqs. 3, 4).
inline double hjZ01(double u) {
    const double f = 6 + (2 * M_PI - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
    return kEta0 / (2 * M_PI) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
}
inline double hjEeff(double u, double er) {
    const double a =
        1 + std::log((std::pow(u, 4) + std::pow(u / 52, 2)) / (std::pow(u, 4) + 0.432)) / 49 +
        std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
    const double b = 0.564 * std::pow((er - 0.9) / (er + 3), 0.053);
    return (er + 1) / 2 + (er - 1) / 2 * std::pow(1 + 10 / u, -a * b);
}

// Microstrip of width w on height h with strip thickness t (Hammerstad and Jensen 1980, with
// their thickness correction, eqs. 6 to 8), pF/cm; within 0.2 % of exact solutions.
inline double microstripPf(double w, double h, double t, double er) {
    const double u = w / h;
    double du1 = 0, dur = 0;
    if (t > 0) {
        const double t1 = t / h;
        const double coth = 1 / std::tanh(std::sqrt(6.517 * u));
        du1 = t1 / M_PI * std::log(1 + 4 * M_E / (t1 * coth * coth));
        dur = 0.5 * (1 + 1 / std::cosh(std::sqrt(er - 1))) * du1;
    }
    const double e = hjEeff(u + dur, er);
    const double z0 = hjZ01(u + dur) / std::sqrt(e);
    const double eeff = e * std::pow(hjZ01(u + du1) / hjZ01(u + dur), 2);
    return std::sqrt(eeff) / (kC0 * z0) * 1e10;
}

// Edge-coupled zero-thickness microstrips of width w and gap s on height h (Kirschning and
// Jansen 1984, static even- and odd-mode permittivities and impedances, stated within 1 %):
// C11 and the Maxwell C12, pF/cm.
inline void coupledMicrostripPf(double w, double s, double h, double er, double* c11, double* c12) {
    const double u = w / h, g = s / h;
    const double eeff = hjEeff(u, er);
    const double z0 = hjZ01(u) / std::sqrt(eeff);
    const double v = u * (20 + g * g) / (10 + g * g) + g * std::exp(-g);
    const double ee = hjEeff(v, er);
    const double a0 = 0.7287 * (eeff - (er + 1) / 2) * (1 - std::exp(-0.179 * u));
    const double b0 = 0.747 * er / (0.15 + er);
    const double c0 = b0 - (b0 - 0.207) * std::exp(-0.414 * u);
    const double d0 = 0.593 + 0.694 * std::exp(-0.562 * u);
    const double eo = ((er + 1) / 2 + a0 - eeff) * std::exp(-c0 * std::pow(g, d0)) + eeff;
    const double q1 = 0.8695 * std::pow(u, 0.194);
    const double q2 = 1 + 0.7519 * g + 0.189 * std::pow(g, 2.31);
    const double q3 = 0.1975 + std::pow(16.6 + std::pow(8.4 / g, 6), -0.387) +
                      std::log(std::pow(g, 10) / (1 + std::pow(g / 3.4, 10))) / 241;
    const double q4 =
        2 * q1 / q2 / (std::exp(-g) * std::pow(u, q3) + (2 - std::exp(-g)) * std::pow(u, -q3));
    const double ze = z0 * std::sqrt(eeff / ee) / (1 - z0 / 377 * std::sqrt(eeff) * q4);
    const double q5 = 1.794 + 1.14 * std::log(1 + 0.638 / (g + 0.517 * std::pow(g, 2.43)));
    const double q6 = 0.2305 + std::log(std::pow(g, 10) / (1 + std::pow(g / 5.8, 10))) / 281.3 +
                      std::log(1 + 0.598 * std::pow(g, 1.154)) / 5.1;
    const double q7 = (10 + 190 * g * g) / (1 + 82.3 * g * g * g);
    const double q8 = std::exp(-6.5 - 0.95 * std::log(g) - std::pow(g / 0.15, 5));
    const double q9 = std::log(q7) * (q8 + 1 / 16.5);
    const double q10 = q4 - q5 / q2 * std::exp(std::log(u) * q6 * std::pow(u, -q9));
    const double zo = z0 * std::sqrt(eeff / eo) / (1 - z0 / 377 * std::sqrt(eeff) * q10);
    const double even = std::sqrt(ee) / (kC0 * ze) * 1e10;
    const double odd = std::sqrt(eo) / (kC0 * zo) * 1e10;
    *c11 = (even + odd) / 2;
    *c12 = (even - odd) / 2;
}

// Square coax in air, inner side a centred in an outer side 3a: C / eps0 = 6.21555. No closed
// form is known to us; the value is the five-point finite-difference energy on grids of a/50,
// a/100 and a/200 (6.223144, 6.218552, 6.216737), whose differences fall at the h^(4/3) rate
// of the re-entrant corners (ratio 2.53), extrapolated.
constexpr double kSquareCoax13Ratio = 6.21555;

// One line type: its input file (in program/tests/lines), the references and the tolerances
// that a default INDUCT:CUBE run is held to.
struct LineCase {
    const char* name;
    double c11;    // pF/cm
    double c12;    // Maxwell C12, pF/cm; 0 for one signal
    bool open;     // a microstrip: the geometry as written has no top
    double tol11;  // relative
    double tol12;  // relative
    // The same capacitances for the cross-section exactly as the field solver closes it: an open
    // stack under air up to forty stack heights whose top is a natural boundary, natural
    // side walls five domain heights beyond the conductors, the strips' own thickness. These
    // are second-order finite-element solutions of that drawing (gmsh and GetDP, graded meshes
    // refined by steps of 1/sqrt(2), extrapolated over the last three levels; the correction
    // was at most 1.3e-5, 1.7e-5 on the square coax whose re-entrant corners converge slowest;
    // scripts/fem-chain-compare --fine). The closed lines agree with the closed forms to 3e-5.
    double written11 = 0;  // pF/cm
    double written12 = 0;  // pF/cm
};

// The geometry-as-written references of scripts/fem-chain-compare --fine (pF/cm).
struct WrittenReference {
    const char* name;
    double c11, c12;
};
constexpr WrittenReference kWritten[] = {
    {"stripline_air", 0.53050134, 0},
    {"stripline_er4", 2.12200536, 0},
    {"stripline_block", 2.12200536, 0},
    {"coupled_stripline", 0.980138012, -0.0730205113},
    {"microstrip", 1.15663424, 0},
    {"wide_microstrip", 7.6369752, 0},
    {"coupled_microstrip", 0.815339861, -0.162851104},
    {"square_coax", 0.5503369, 0},
};

inline std::vector<LineCase> lineCases() {
    std::vector<LineCase> out;
    out.push_back({"stripline_air", striplinePf(1, 1, 0.02, 1.0), 0, false, 0.01, 0});
    out.push_back({"stripline_er4", striplinePf(1, 1, 0.02, 4.0), 0, false, 0.01, 0});
    out.push_back({"stripline_block", striplinePf(1, 1, 0.02, 4.0), 0, false, 0.01, 0});
    // 1 um strips: C11 takes the single strip's thickness term on top of the thin-strip modes,
    // C12 is the thin-strip value alone (the strips' facing sides add about 1 % to it).
    double c11 = 0, c12 = 0;
    coupledStriplinePf(0.8, 0.4, 1, 2.2, &c11, &c12);
    c11 += striplinePf(0.8, 1, 0.001, 2.2) - striplinePf(0.8, 1, 0, 2.2);
    out.push_back({"coupled_stripline", c11, c12, false, 0.01, 0.02});
    out.push_back({"microstrip", microstripPf(0.4, 0.2, 0.004, 4.0), 0, true, 0.01, 0});
    out.push_back({"wide_microstrip", microstripPf(2.0, 0.1, 0.002, 4.0), 0, true, 0.01, 0});
    // 1 um strips: the single microstrip's thickness term added to C11 as above.
    coupledMicrostripPf(0.2, 0.1, 0.2, 4.0, &c11, &c12);
    c11 += microstripPf(0.2, 0.2, 0.001, 4.0) - microstripPf(0.2, 0.2, 0, 4.0);
    out.push_back({"coupled_microstrip", c11, c12, true, 0.01, 0.02});
    out.push_back({"square_coax", kSquareCoax13Ratio * kEps0 * 1e10, 0, false, 0.01, 0});
    for (LineCase& line : out)
        for (const WrittenReference& w : kWritten)
            if (std::string(w.name) == line.name) {
                line.written11 = w.c11;
                line.written12 = w.c12;
            }
    return out;
}

}  // namespace orla_lines
