#include "CubeKernels.h"

#include <cmath>

namespace {

// atan(a / b) with the convention that a zero denominator contributes nothing.
double atanRatio(double a, double b) {
    return b == 0.0 ? 0.0 : std::atan(a / b);
}

// ln(x) with a zero argument contributing nothing (its factor vanishes there).
double logOrZero(double x) {
    return x == 0.0 ? 0.0 : std::log(x);
}

// Double antiderivatives in the difference t of two parallel panels a distance e apart:
// F'' = -ln(t^2 + e^2), H'' = 2e / (t^2 + e^2).
double parallelF(double t, double e) {
    return 1.5 * t * t - 2.0 * t * e * atanRatio(t, e) +
           0.5 * (e * e - t * t) * logOrZero(e * e + t * t);
}
double parallelH(double t, double e) {
    return 2.0 * t * atanRatio(t, e) - e * logOrZero(t * t + e * e);
}

// The same for perpendicular panels, u along the target, v along the source.
double perpendicularW(double u, double v) {
    return u * u * atanRatio(v, u) + v * v * atanRatio(u, v) + u * v * logOrZero(u * u + v * v);
}
double perpendicularU(double u, double v) {
    return 2.0 * u * atanRatio(v, u) + v * logOrZero(u * u + v * v);
}

}  // namespace

void quarterTurn(int direction, double* cosine, double* sine) {
    static const double kCos[4] = {1.0, 0.0, -1.0, 0.0};
    static const double kSin[4] = {0.0, 1.0, 0.0, -1.0};
    const int k = ((direction % 4) + 4) % 4;
    *cosine = kCos[k];
    *sine = kSin[k];
}

void segmentPotential(double sourceLength, int delta, double qx, double qy, double* p, double* q) {
    double f = 0.0, g = 0.0;
    quarterTurn(delta, &f, &g);
    const double h = g * qx - f * qy;
    const double x = f * qx + g * qy;
    const double l = x + sourceLength;
    const double angle = 2.0 * (atanRatio(l, h) - atanRatio(x, h));
    *q = angle;
    *p = angle * h - 2.0 * sourceLength + l * logOrZero(l * l + h * h) -
         x * logOrZero(x * x + h * h);
}

void segmentPairIntegrals(double la, double lb, int delta, double px, double py, double* p,
                          double* q) {
    while (delta > 2) delta -= 4;
    while (delta <= -2) delta += 4;
    double sign = 1.0;
    if (delta > 1 || delta <= -1) {
        // Antiparallel or pointing down: walk the source from its other end instead.
        delta += delta > 0 ? -2 : 2;
        double c = 0.0, s = 0.0;
        quarterTurn(delta, &c, &s);
        px -= lb * c;
        py -= lb * s;
        sign = -1.0;
    }
    const double d = px, e = py;
    if (delta == 0) {
        *p = parallelF(la - lb - d, e) + parallelF(-d, e) - parallelF(la - d, e) -
             parallelF(-(lb + d), e);
        *q = parallelH(la - lb - d, e) + parallelH(-d, e) - parallelH(la - d, e) -
             parallelH(-(lb + d), e);
    } else {
        *p = -3.0 * la * lb + perpendicularW(la - d, lb + e) + perpendicularW(-d, e) -
             perpendicularW(la - d, e) - perpendicularW(-d, lb + e);
        *q = perpendicularU(la - d, e) + perpendicularU(-d, lb + e) -
             perpendicularU(la - d, lb + e) - perpendicularU(-d, e);
    }
    *q *= sign;
}

bool cubePanelsFar(double la, double lb, int delta, double px, double py) {
    double c = 0.0, s = 0.0;
    quarterTurn(delta, &c, &s);
    const double dx = px + 0.5 * lb * c - 0.5 * la, dy = py + 0.5 * lb * s;
    const double span = kCubeFarSpan * (la + lb);
    return dx * dx + dy * dy > span * span;
}

namespace {

// Three-point Gauss-Legendre nodes on [0, 1] and their weights.
const double kNode[3] = {0.5 - 0.5 * 0.7745966692414834, 0.5, 0.5 + 0.5 * 0.7745966692414834};
const double kWeight[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

// segmentPotential of a far source by Gauss-Legendre over it, for the point at `along` on the
// target.
void farPoint(double lb, double f, double g, double px, double py, double along, double* p,
              double* q) {
    // segmentPotential's frame: x along the source from the point, h across it.
    const double qx = px - along, qy = py;
    const double h = g * qx - f * qy;
    const double x = f * qx + g * qy;
    double sp = 0.0, sq = 0.0;
    for (int m = 0; m < 3; ++m) {
        const double t = x + kNode[m] * lb;
        const double r2 = t * t + h * h;
        sp += kWeight[m] * std::log(r2);
        sq += kWeight[m] * 2.0 * h / r2;
    }
    *p = sp * lb;
    *q = sq * lb;
}

}  // namespace

void farPanelIntegrals(double la, double lb, int delta, double px, double py, double pointP[3],
                       double pointQ[3], double* p, double* q) {
    double f = 0.0, g = 0.0;
    quarterTurn(delta, &f, &g);
    for (int k = 0; k < 3; ++k) farPoint(lb, f, g, px, py, (k + 1) * la / 4.0, &pointP[k], &pointQ[k]);
    // Gauss-Legendre over the target too; its middle node is the middle collocation point.
    double p0 = 0, q0 = 0, p2 = 0, q2 = 0;
    farPoint(lb, f, g, px, py, kNode[0] * la, &p0, &q0);
    farPoint(lb, f, g, px, py, kNode[2] * la, &p2, &q2);
    *p = la * (kWeight[0] * (p0 + p2) + kWeight[1] * pointP[1]);
    *q = la * (kWeight[0] * (q0 + q2) + kWeight[1] * pointQ[1]);
}
