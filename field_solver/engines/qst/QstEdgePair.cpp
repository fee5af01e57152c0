// Closed forms of the QST edge-pair integral.
//
// With H the Hessian of psi and the outward normals n_e = -u_perp, n_g = -v_perp of edges with
// directions u and v (cos phi = u.v), n_e^T H n_g = cos(phi) Lap(psi) - u^T H v. The second term
// integrates to a double difference of psi at the four corner offsets. The first, over the two
// edge parameters, is an area integral of Lap(psi) = r^2 (ln r^2 - 2) / 4 over the parallelogram
// of offsets, divided by |sin phi|: by Gauss, the outward flux of grad(psi) through its four
// sides, each a closed form in ln(r^2) and arctan. For parallel edges the offsets depend on one
// variable w only and the whole value is a double difference of G2(w, b) - psi(w, b), G2 the
// second antiderivative of Lap(psi) along w.
#include "QstEdgePair.h"
#include "QstKelvin.h"
#include "QstTrace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

template <typename T>
T logOf(T rho) {
    return std::fabs(rho) > kQstEps ? std::log(rho) : T(0);
}

template <typename T>
T atanOf(T x, T h) {
    return std::fabs(h) > kQstEps ? std::atan(x / h) : T(0);
}

// psi at offset (x, y).
template <typename T>
T psi(T x, T y) {
    const T rho = x * x + y * y;
    return rho * rho * (logOf(rho) - 3) / 64;
}

// Antiderivative in x of (x^2 + h^2)(2 ln(x^2 + h^2) - 5).
template <typename T>
T fluxPrimitive(T x, T h) {
    const T rho = x * x + h * h;
    return logOf(rho) * (2 * x * x * x / 3 + 2 * h * h * x) - T(19) / 9 * x * x * x -
           T(23) / 3 * h * h * x + T(8) / 3 * h * h * h * atanOf(x, h);
}

// Flux of grad(psi) through the side from (qx, qy) along the unit direction (wx, wy) for a
// length L, across the normal that is the direction turned clockwise.
template <typename T>
T sideFlux(T qx, T qy, T wx, T wy, T L) {
    const T along = qx * wx + qy * wy;
    const T h = -qx * wy + qy * wx;  // offset of the side's line, to its left
    // grad(psi) = r^2 (2 ln r^2 - 5) / 32 times the offset; its clockwise normal part is -h.
    return -h * (fluxPrimitive(along + L, h) - fluxPrimitive(along, h)) / 32;
}

// G2(w, b) - psi(w, b): G2'' = Lap(psi) along w at distance b.
double parallelPrimitive(double w, double b) {
    const double b2 = b * b, rho = w * w + b2, l = logOf(rho);
    const double g2 = (rho * rho * l / 12 - rho * rho / 24 + b2 * rho * l / 3 - b2 * rho / 3 -
                       2.0 / 9 * w * w * w * w - 5.0 / 3 * b2 * w * w +
                       4.0 / 3 * b2 * b * w * atanOf(w, b) - 2.0 / 3 * b2 * b2 * l) /
                      4;
    return g2 - rho * rho * (l - 3) / 64;
}

// The general form in the precision T, with c and s the cosine and sine of phi.
template <typename T>
T generalPair(T a, T b, T c, T s, T Lu, T Lv) {
    // Offsets D(s, t) = (a, b) + t v - s u at the corners (s, t) = (0,0), (Lu,0), (Lu,Lv),
    // (0,Lv).
    const T x0 = a, y0 = b;
    const T x1 = a - Lu, y1 = b;
    const T x2 = a - Lu + Lv * c, y2 = b + Lv * s;
    const T x3 = a + Lv * c, y3 = b + Lv * s;
    const T corners = psi(x2, y2) - psi(x1, y1) - psi(x3, y3) + psi(x0, y0);
    const T flux = sideFlux(x0, y0, T(-1), T(0), Lu) + sideFlux(x1, y1, c, s, Lv) +
                   sideFlux(x2, y2, T(1), T(0), Lu) + sideFlux(x3, y3, -c, -s, Lv);
    // The corner order runs clockwise for sin(phi) > 0, so the flux carries the sign of -sin.
    return -corners + c / s * flux;
}

// Below this |sin(phi)| the flux term, divided by it, loses that share of its digits beside
// the corner terms: two edges a hair off parallel (the slanted end of a strip against its
// faces) take the general form in extended precision.
constexpr double kNearParallel = 0.05;

}  // namespace

double qstEdgeSelf(double a) {
    return a * a * a * a * (11.0 / 288 - std::log(a) / 48);
}

double qstEdgePair(double a, double b, double phi, double Lu, double Lv) {
    const bool same = std::fabs(phi) < kQstAngleEps;
    const bool opposite =
        std::fabs(phi - kPi) < kQstAngleEps || std::fabs(phi + kPi) < kQstAngleEps;
    if (same || opposite) {
        // Offsets along e: w = a + sigma t - s.
        const double sigma = same ? 1.0 : -1.0;
        auto F = [&](double s, double t) { return parallelPrimitive(a + sigma * t - s, b); };
        return F(Lu, Lv) - F(Lu, 0) - F(0, Lv) + F(0, 0);
    }
    const double c = std::cos(phi), s = std::sin(phi);
    if (std::fabs(s) < kNearParallel) {
        using Wide = long double;
        const Wide wphi = phi;
        return static_cast<double>(
            generalPair<Wide>(a, b, std::cos(wphi), std::sin(wphi), Lu, Lv));
    }
    return generalPair<double>(a, b, c, s, Lu, Lv);
}

double qstPolygonPairSum(const QstPolygon& u, const QstPolygon& v, bool same,
                         const QstPairTrace* trace) {
    const int nu = u.count(), nv = v.count();
    const bool traced = trace != nullptr && qstTraceLevel() >= 4;
    double sum = 0;
    for (int i = 0; i < nu; ++i) {
        const QstVertex& e0 = u.vertices[static_cast<size_t>(i)];
        const QstVertex& e1 = u.vertices[static_cast<size_t>((i + 1) % nu)];
        const double Lu = std::hypot(e1.x - e0.x, e1.y - e0.y);
        const double ux = (e1.x - e0.x) / Lu, uy = (e1.y - e0.y) / Lu;
        for (int j = 0; j < nv; ++j) {
            const QstVertex& g0 = v.vertices[static_cast<size_t>(j)];
            const QstVertex& g1 = v.vertices[static_cast<size_t>((j + 1) % nv)];
            const double Lv = std::hypot(g1.x - g0.x, g1.y - g0.y);
            if (traced) {
                qstTraceStdout("i,m = %d,%d\tj,n = %d,%d\n", trace->entryU, trace->polygonU,
                               trace->entryV, trace->polygonV);
                qstTraceStdout("Node_u = %d, Node_v = %d\n", i, j);
                qstTraceStdout("Corner 0: (x_v, y_v) = (%g, %g)\n", g0.x, g0.y);
                qstTraceStdout("Corner 0: (x_u, y_u) = (%g, %g)\n", e0.x, e0.y);
                qstTraceStdout("Original dx = %g, dy = %g\n", g0.x - e0.x, g0.y - e0.y);
                qstTraceStdout("Next node_u = %d, Node_v %d\n", (i + 1) % nu, (j + 1) % nv);
                qstTraceStdout("Corner 1: (x_v, y_v) = (%g, %g)\n", g1.x, g1.y);
                qstTraceStdout("Corner 1: (x_u, y_u) = (%g, %g)\n", e1.x, e1.y);
            }
            if (same && i == j) {
                sum += qstEdgeSelf(Lu);
                continue;
            }
            const double vx = (g1.x - g0.x) / Lv, vy = (g1.y - g0.y) / Lv;
            const double dx = g0.x - e0.x, dy = g0.y - e0.y;
            const double a = dx * ux + dy * uy, b = -dx * uy + dy * ux;
            double cosine = ux * vx + uy * vy;
            double phi = cosine < -1 ? kPi : cosine > 1 ? 0 : std::acos(cosine);
            if (ux * vy - uy * vx < 0) phi = -phi;
            const double value = qstEdgePair(a, b, phi, Lu, Lv);
            sum += value;
            if (traced) {
                qstTraceStdout("(a, b, phi) = (%g, %g, %g (%g^o))\n", Lu, Lv, phi,
                               phi * 180 / 3.1415926535897);
                qstTraceStdout("rphi = %g\n", std::atan2(uy, ux) * 180 / 3.1415926535897);
                qstTraceStdout("i,m = %d,%d\tj,n = %d,%d\n", trace->entryU, trace->polygonU,
                               trace->entryV, trace->polygonV);
                qstTraceStdout("> truenum(%g, %g, %g, %g, %g)\n", a, b, phi, Lu, Lv);
                qstTraceStdout("Components added with dx=%g, dy=%g, phi=%g, a=%g, b=%g => ", dx, dy,
                               phi, a, b);
                qstTraceStdout("I = %g sum = %g\n", value, sum);
            }
        }
    }
    return sum;
}

// ---- far pairs ----

QstMoments qstMoments(const QstPolygon& p) {
    using Complex = std::complex<double>;
    QstMoments out;
    const int n = p.count();
    const double area = qstPolygonArea(p);
    // Centroid by the shoelace sums.
    double sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        const QstVertex& a = p.vertices[static_cast<size_t>(i)];
        const QstVertex& b = p.vertices[static_cast<size_t>((i + 1) % n)];
        const double w = a.x * b.y - b.x * a.y;
        sx += (a.x + b.x) * w;
        sy += (a.y + b.y) * w;
    }
    out.cx = sx / (6 * area);
    out.cy = sy / (6 * area);
    for (const QstVertex& v : p.vertices)
        out.radius = std::max(out.radius, std::hypot(v.x - out.cx, v.y - out.cy));
    // Green: the integral of f(z) over the area is (1/2i) times the contour integral of
    // f(z) conj(z) dz, a polynomial along each edge that Gauss-Legendre of 32 points integrates
    // exactly up to the order kept.
    const QstGaussRule rule = qstGauss32();
    out.m.assign(kQstMaxMomentOrder + 1, Complex(0, 0));
    for (int i = 0; i < n; ++i) {
        const QstVertex& a = p.vertices[static_cast<size_t>(i)];
        const QstVertex& b = p.vertices[static_cast<size_t>((i + 1) % n)];
        const Complex z0(a.x - out.cx, a.y - out.cy), d(b.x - a.x, b.y - a.y);
        for (int q = 0; q < rule.n; ++q) {
            // The rule moved from [-1, 1] to the edge's [0, 1].
            const double tau = (rule.nodes[q] + 1) / 2, weight = rule.weights[q] / 2;
            const Complex z = z0 + tau * d;
            Complex term = weight * std::conj(z) * d;
            for (int j = 0; j <= kQstMaxMomentOrder; ++j) {
                out.m[static_cast<size_t>(j)] += term;
                term *= z;
            }
        }
    }
    for (Complex& m : out.m) m /= Complex(0, 2);
    out.m[0] = area;
    out.m[1] = 0;
    return out;
}

bool qstFarApart(const QstMoments& u, const QstMoments& v) {
    const double distance = std::hypot(v.cx - u.cx, v.cy - u.cy);
    return u.radius + v.radius <= 0.5 * distance;
}

double qstFarPairSum(const QstMoments& u, const QstMoments& v) {
    using Complex = std::complex<double>;
    const Complex zc(v.cx - u.cx, v.cy - u.cy);
    const double rho = (u.radius + v.radius) / std::abs(zc);
    // Terms fall like rho^k / k: stop once they are below 1e-17 of the leading one.
    int order = kQstMaxMomentOrder;
    if (rho > 0)
        order = std::min(order, static_cast<int>(std::ceil(std::log(1e-17) / std::log(rho))));
    order = std::max(order, 2);
    double sum = std::real(u.m[0] * v.m[0]) * std::log(std::norm(zc));
    // Binomial coefficients row by row.
    std::vector<double> binomial(static_cast<size_t>(order) + 1, 0.0);
    binomial[0] = 1;
    Complex inversePower = 1.0;
    Complex series = 0;
    for (int k = 1; k <= order; ++k) {
        for (int j = k; j > 0; --j)
            binomial[static_cast<size_t>(j)] += binomial[static_cast<size_t>(j - 1)];
        inversePower /= zc;
        Complex s = 0;
        for (int j = 0; j <= k; ++j) {
            const double sign = (k - j) % 2 == 0 ? 1.0 : -1.0;
            s += binomial[static_cast<size_t>(j)] * sign * v.m[static_cast<size_t>(j)] *
                 u.m[static_cast<size_t>(k - j)];
        }
        const double coefficient = (k % 2 == 1 ? 1.0 : -1.0) / k;
        series += coefficient * inversePower * s;
    }
    return sum + 2 * series.real();
}
