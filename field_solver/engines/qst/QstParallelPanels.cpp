// Panel pairs on two parallel lines a distance apart: the top and bottom of a plane or a strip,
// the bottom of a strip over a plane. The mean over both panels of a kernel of the distance r
// depends only on the offset u along the lines and the distance h between them,
//   int_0^A int_b0^b1 k(x - xi) dxi dx = int k(u) w(u) du,
// w(u) the length of the segment x - xi = u within the rectangle of the two panels (piecewise
// linear, the convolution of the two panels' boxes). The Laplace kernels then integrate in closed
// form; the diffusion kernel takes a one-dimensional rule graded toward u = 0, where it is
// nearly singular when h is small. The rules of the general pair refine the observation panel
// until its pieces are no longer than their distance from the source, which for a plane thinner
// than the skin depth meant tens of thousands of pieces per pair.
#include "QstKelvin.h"
#include "QstSurface.h"
#include "QstTrace.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;

// The diffusion kernel is 0 from 50 scaled units on (qstKernel).
constexpr double kKernelReach = 50;

// A graded piece is no longer than its distance from the nearly singular point; 60 halvings
// take a piece of the kernel's reach below 1e-16 scaled units.
constexpr int kGradeHalvings = 60;

// Second antiderivatives in u of the two Laplace kernels between lines h apart:
// 1/2 ln(u^2 + h^2) and c / (2 pi (u^2 + h^2)), with h = |c| > 0.
double singleAntiderivative(double u, double h) {
    return 0.25 * (u * u - h * h) * std::log(u * u + h * h) - 0.75 * u * u +
           h * u * std::atan(u / h);
}

double doubleAntiderivative(double u, double c) {
    const double h = std::fabs(c);
    return c / (2 * kPi * h) * (u * std::atan(u / h) - 0.5 * h * std::log(u * u + h * h));
}

// The pair in the frame of the observation panel: the source covers [b0, b1] along the
// observation panel's direction, the two lines lie `c` apart along the source's normal
// (c = (source - observation) . n_F, the same for every pair of points).
struct ParallelFrame {
    double a;       // observation panel length
    double b0, b1;  // source span along the observation panel
    double c;
};

ParallelFrame frameOf(const QstPanel& o, const QstPanel& f, double scale) {
    const double dx = (f.x0 - o.x0) * scale, dy = (f.y0 - o.y0) * scale;
    const double along = dx * o.ux + dy * o.uy;
    const double end = along + f.length * scale * (f.ux * o.ux + f.uy * o.uy);
    return {o.length * scale, std::min(along, end), std::max(along, end), dx * f.nx + dy * f.ny};
}

// Sum of phi over the four corners of the panel rectangle: the double integral of phi''.
template <typename Phi>
double cornerSum(const ParallelFrame& p, Phi phi) {
    return phi(p.a - p.b0) - phi(-p.b0) - phi(p.a - p.b1) + phi(-p.b1);
}

// w(u): the length of x - xi = u with x in [0, a] and xi in [b0, b1].
double overlapWeight(const ParallelFrame& p, double u) {
    return std::max(0.0, std::min(p.a, u + p.b1) - std::max(0.0, u + p.b0));
}

// Pieces of [lo, hi] no longer than their distance from (0, h), halved toward u = 0.
template <typename Visit>
void gradedPieces(double lo, double hi, double h, Visit visit, int depth = 0) {
    const double nearest = lo > 0 ? lo : hi < 0 ? -hi : 0;
    const double distance = std::hypot(nearest, h);
    if (depth < kGradeHalvings && hi - lo > distance) {
        const double mid = lo < 0 && hi > 0 ? 0 : (lo + hi) / 2;
        gradedPieces(lo, mid, h, visit, depth + 1);
        gradedPieces(mid, hi, h, visit, depth + 1);
        return;
    }
    visit(lo, hi);
}

}  // namespace

bool qstParallelOffset(const QstPanel& o, const QstPanel& f) {
    const double cross = o.ux * f.uy - o.uy * f.ux;
    if (std::fabs(cross) > 1e-12) return false;
    // Panels on one line (the pieces of one edge) keep the general rules, which cut at the
    // shared vertex.
    const double c = (f.x0 - o.x0) * f.nx + (f.y0 - o.y0) * f.ny;
    return std::fabs(c) > 1e-12 * std::max(o.length, f.length);
}

double qstParallelLaplaceSingle(const QstPanel& o, const QstPanel& f) {
    const ParallelFrame p = frameOf(o, f, 1);
    const double h = std::fabs(p.c);
    const double sum = cornerSum(p, [h](double u) { return singleAntiderivative(u, h); });
    return sum / (o.length * f.length);
}

double qstParallelLaplaceDouble(const QstPanel& o, const QstPanel& f) {
    const ParallelFrame p = frameOf(o, f, 1);
    const double sum = cornerSum(p, [&p](double u) { return doubleAntiderivative(u, p.c); });
    return sum / (o.length * f.length);
}

void qstParallelHelmholtz(const QstPanel& o, const QstPanel& f, double delta, Complex* single,
                          Complex* dbl) {
    const int level = qstTraceLevel();
    const double scale = kSqrt2 / delta;
    const ParallelFrame p = frameOf(o, f, scale);
    const double h = std::fabs(p.c);
    Complex g = 0, d = 0;
    if (h < kKernelReach) {
        // w changes slope at four offsets; the kernel ends at the reach and peaks at u = 0.
        const double reach = std::sqrt(kKernelReach * kKernelReach - h * h);
        double cuts[] = {-p.b1, -p.b0, p.a - p.b1, p.a - p.b0, -reach, 0, reach};
        std::sort(std::begin(cuts), std::end(cuts));
        const double lo = std::max(-p.b1, -reach), hi = std::min(p.a - p.b0, reach);
        const QstGaussRule rule = qstGauss20();
        for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
            const double from = std::max(cuts[k], lo), to = std::min(cuts[k + 1], hi);
            if (to <= from) continue;
            gradedPieces(from, to, h, [&](double a, double b) {
                const double half = (b - a) / 2, mid = (a + b) / 2;
                for (int n = 0; n < rule.n; ++n) {
                    const double u = half * rule.nodes[n] + mid;
                    const double w = rule.weights[n] * half * overlapWeight(p, u);
                    const double r = std::hypot(u, h);
                    Complex kernel, prime;
                    qstKernelBoth(r, &kernel, &prime);
                    g += w * kernel;
                    d += w * (p.c / r) * prime;
                    if (level >= 5)
                        qstTrace("r=%g ndot=%g n=%g,%g u=%g,%g v=%g,%g u=%g v=%g d=%g,%g kD=%g "
                                 "kD=%g\n",
                                 r, p.c / r, f.nx, f.ny, o.ux, o.uy, f.ux, f.uy, u, 0.0, u, p.c,
                                 prime.real(), prime.imag());
                }
            });
        }
    }
    *single = g / (2 * kPi * p.a * f.length * scale);
    *dbl = d / (-2 * kPi * p.a * f.length);
}
