/*
 * Builds ready-made cross-sections for the CUBE tests, reads the solver's matrix back and supplies
 * a closed-form reference. The coax and microstrip factories start from makeCubeSession, add the
 * dielectric first and then the conductors. Terminals are left ungrouped, so a caller runs
 * sessionGroupTerminals and the solver before sessionMatrix has a result to copy.
 */
#include "CubeFixtures.h"

#include <cmath>

SessionPtr makeCubeSession(int loopMode, const CubeSettings& st) {
    orlaSession* raw = nullptr;
    inductSessionCreate(&raw, "ses");
    // Ownership passes to the smart pointer here, so the session is released on every later exit.
    SessionPtr s(raw);
    sessionSetParameter(raw, loopMode, 10);
    sessionSetParameter(raw, 1e6, 4);
    sessionSetParameter(raw, st.residError, 27);
    sessionSetParameter(raw, st.regridThresh, 28);
    sessionSetParameter(raw, st.regridFac, 29);
    sessionSetParameter(raw, st.maxRegrid, 30);
    sessionSetParameter(raw, st.gridResol, 31);
    return s;
}

int addDielectric(orlaSession* s, double x0, double x1, double z0, double z1, double eps,
                  double loss) {
    const SessionBox box{x0, x1, z0, z1, eps, loss};
    int id = 0;
    // The fourth argument tells the box kinds apart: 1 for a dielectric, 0 for the conductors
    // below.
    sessionAddInput(s, &box, 0, 1, &id);
    return id;
}

int addLooseConductor(orlaSession* s, double x0, double x1, double z0, double z1) {
    const SessionBox box{x0, x1, z0, z1, 1.0, 5.8e7};
    int id = 0;
    sessionAddInput(s, &box, 0, 0, &id);
    return id;
}

int addConductor(orlaSession* s, double x0, double x1, double z0, double z1, int label) {
    const int id = addLooseConductor(s, x0, x1, z0, z1);
    const SessionPoint centre{0.5 * (x0 + x1), 0, 0.5 * (z0 + z1)};
    // Offsetting the box id gives each box its own point number, which the terminal then refers
    // to; boxes sharing a label form one conductor.
    sessionAddPoint(s, &centre, 1000 + id);
    sessionAddTerminal(s, 1000 + id, 0, label);
    return id;
}

std::vector<std::vector<double>> sessionMatrix(const orlaSession* s) {
    std::vector<std::vector<double>> m(s->resultSize, std::vector<double>(s->resultSize));
    // With resultType 1 each cell takes two doubles and only the first is copied: for size 2,
    // m[1][0] reads result[4].
    const int width = s->resultType == 1 ? 2 : 1;
    for (int i = 0; i < s->resultSize; ++i)
        for (int j = 0; j < s->resultSize; ++j)
            m[i][j] = s->result[width * (i * s->resultSize + j)];
    return m;
}

SessionPtr makeRoundCoax(double a, double b, int rows, double eps, double loss,
                         const CubeSettings& st) {
    SessionPtr s = makeCubeSession(0, st);
    const double wall = 0.5 * b;
    const double edge = b + wall;
    // The dielectric fills the shield; the window follows it in partial mode.
    addDielectric(s.get(), -edge, edge, -edge, edge, eps, loss);
    // Top and bottom walls span the full width and the side walls only -b to b, so the four boxes
    // meet without overlapping.
    addConductor(s.get(), -edge, edge, b, edge, 0);
    addConductor(s.get(), -edge, edge, -edge, -b, 0);
    addConductor(s.get(), -edge, -b, -b, b, 0);
    addConductor(s.get(), b, edge, -b, b, 0);
    // Slabs of equal height; each half-width from the circle at the slab's middle height, so
    // the staircase keeps the circle's area to second order.
    const double dyOuter = b / rows, dyInner = a / rows;
    // For b = 2.3 and rows = 8 the first slab is 0.2875 high with ym = -2.156, so half is 0.80 and
    // shield metal fills -2.3 to -0.80 and 0.80 to 2.3.
    for (int k = 0; k < 2 * rows; ++k) {
        const double y0 = -b + k * dyOuter, y1 = y0 + dyOuter, ym = 0.5 * (y0 + y1);
        const double half = std::sqrt(b * b - ym * ym);
        addConductor(s.get(), -b, -half, y0, y1, 0);
        addConductor(s.get(), half, b, y0, y1, 0);
    }
    for (int k = 0; k < 2 * rows; ++k) {
        const double y0 = -a + k * dyInner, y1 = y0 + dyInner, ym = 0.5 * (y0 + y1);
        const double half = std::sqrt(a * a - ym * ym);
        addConductor(s.get(), -half, half, y0, y1, 1);
    }
    return s;
}

SessionPtr makeMicrostrip(double w, double t, double h, double eps, const CubeSettings& st) {
    SessionPtr s = makeCubeSession(1, st);
    sessionSetParameter(s.get(), 1, 13);  // back plane, 5 um thick by default
    // Taken from the session so that the substrate starts on the plane's top face.
    const double plane = s->backPlane.thickness;
    addDielectric(s.get(), -w, w, plane, plane + h, eps);
    addConductor(s.get(), 0, w, h, h + t, 1);
    return s;
}

double hammerstadJensenC(double w, double h, double eps) {
    // Hammerstad and Jensen, "Accurate models for microstrip computer-aided design", 1980.
    const double u = w / h;
    const double eta0 = 376.730313668;
    const double c0 = 299792458.0;
    const double f = 6 + (2 * M_PI - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
    const double z01 = eta0 / (2 * M_PI) * std::log(f / u + std::sqrt(1 + 4 / (u * u)));
    const double a =
        1 + std::log((std::pow(u, 4) + std::pow(u / 52, 2)) / (std::pow(u, 4) + 0.432)) / 49 +
        std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
    const double b = 0.564 * std::pow((eps - 0.9) / (eps + 3), 0.053);
    // At eps = 1 the second term vanishes and the air line remains. For w = h = 100 and eps = 4.2,
    // z01 is about 126.4 ohm and effective 3.04, giving about 80 pF/m.
    const double effective = (eps + 1) / 2 + (eps - 1) / 2 * std::pow(1 + 10 / u, -a * b);
    return effective / (c0 * z01);  // C = eps_eff / (c Z01)
}
