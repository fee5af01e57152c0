// Coefficients and parallel fill of the QST boundary-element system.
#include "QstSurface.h"

#include "DenseMatrix.h"
#include "QstKelvin.h"
#include "QstTrace.h"

#include <algorithm>
#include <cmath>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;
constexpr int kMaxCuts = 99;

// Refinement stops when the squared magnitude moves by at most 1e-4 of its new value.
bool settled(double previousSquare, double square) {
    return std::fabs(square - previousSquare) <= 1e-4 * std::fabs(square);
}

// Sub-intervals of a scaled length: whole below 8, halves below 16, else 8, the middle, 8;
// the kernel changes fastest within a few units of the ends.
template <typename Visit>
void splitInterval(double start, double end, Visit visit) {
    const double length = end - start;
    if (length < 8) {
        visit(start, end);
    } else if (length < 16) {
        visit(start, start + length / 2);
        visit(start + length / 2, end);
    } else {
        visit(start, start + 8);
        visit(start + 8, end - 8);
        visit(end - 8, end);
    }
}

// Distance from (px, py) to the segment from (x, y) along the unit vector (ux, uy) over [lo, hi].
double segmentDistance(double px, double py, double x, double y, double ux, double uy, double lo,
                       double hi) {
    const double along = std::clamp((px - x) * ux + (py - y) * uy, lo, hi);
    return std::hypot(x + along * ux - px, y + along * uy - py);
}

// The diffusion kernel is 0 from 50 scaled units on (qstKernel); the margin keeps a sample
// that rounding puts just inside.
constexpr double kKernelReach = 50 + 1e-9;

template <typename Point>
void gauss4Over(double lo, double hi, Point point) {
    const QstGaussRule rule = qstGauss4();
    const double half = (hi - lo) / 2, mid = (lo + hi) / 2;
    for (int k = 0; k < rule.n; ++k) point(half * rule.nodes[k] + mid, rule.weights[k] * half);
}

// Distance between the pieces [a, b] and [c, e] of two segments that do not cross, each from
// its start point along its unit vector.
double pieceDistance(double ox, double oy, double oux, double ouy, double a, double b, double fx,
                     double fy, double fux, double fuy, double c, double e) {
    return std::min({segmentDistance(ox + a * oux, oy + a * ouy, fx, fy, fux, fuy, c, e),
                     segmentDistance(ox + b * oux, oy + b * ouy, fx, fy, fux, fuy, c, e),
                     segmentDistance(fx + c * fux, fy + c * fuy, ox, oy, oux, ouy, a, b),
                     segmentDistance(fx + e * fux, fy + e * fuy, ox, oy, oux, ouy, a, b)});
}

// A four-point rule holds the kernel's logarithm and the double layer's peak only on a piece
// no longer than its distance from the other panel: a piece near it is halved until it is,
// which near an acute corner, where the two sides run a fraction of a skin depth apart, is what
// keeps the diffusion rows true. `distance` gives the distance of a piece. Sixteen halvings
// take a corner panel down to nanometres; more only cost time.
constexpr int kNearHalvings = 16;

template <typename Distance, typename Visit>
void nearPieces(double lo, double hi, Distance distance, Visit visit, int depth = 0) {
    const double d = distance(lo, hi);
    // A piece that lies along the other panel (a wall standing on a plane) is near everywhere:
    // halving it would never end.
    const double touch = 1e-12 * (hi - lo);
    const bool along = d <= touch && distance(lo, lo) <= touch && distance(hi, hi) <= touch;
    if (depth < kNearHalvings && hi - lo > d && !along) {
        const double mid = (lo + hi) / 2;
        nearPieces(lo, mid, distance, visit, depth + 1);
        nearPieces(mid, hi, distance, visit, depth + 1);
        return;
    }
    visit(lo, hi, d);
}

}  // namespace

QstPanelSet qstPanels(const QstGeometry& g) {
    QstPanelSet set;
    for (const QstConductorEntry& e : g.entries)
        for (const QstPolygon& p : e.polygons) {
            const int polygon = set.polygonCount();
            set.offsets.push_back(set.panelCount());
            set.conductivity.push_back(e.conductivity);
            set.skinDepth.push_back(e.skinDepth);
            for (int k = 0; k < p.count(); ++k) {
                const QstVertex& a = p.vertices[static_cast<size_t>(k)];
                const QstVertex& b = p.vertices[static_cast<size_t>((k + 1) % p.count())];
                QstPanel panel{};
                panel.x0 = a.x, panel.y0 = a.y, panel.x1 = b.x, panel.y1 = b.y;
                panel.length = std::hypot(b.x - a.x, b.y - a.y);
                panel.mx = (a.x + b.x) / 2, panel.my = (a.y + b.y) / 2;
                panel.ux = (b.x - a.x) / panel.length, panel.uy = (b.y - a.y) / panel.length;
                panel.nx = panel.uy, panel.ny = -panel.ux;
                panel.polygon = polygon;
                panel.tag = a.tag;
                set.panels.push_back(panel);
            }
        }
    set.offsets.push_back(set.panelCount());
    return set;
}

namespace {

// Mean of sample(ox, oy, fx, fy) over two panels by four-point rules on pieces cut near the
// other panel. The cuts follow the panels' shape alone: midpoint sums refined until two passes
// agreed to a part in ten thousand stopped a pass earlier or later as the last digit of a
// coordinate moved, and with them R (the same line in inches, or moved sideways, gave R a few
// tenths of a percent apart).
template <typename Sample>
double nearMean(const QstPanel& o, const QstPanel& f, Sample sample) {
    double sum = 0;
    auto fromSource = [&](double a, double b) {
        return pieceDistance(o.x0, o.y0, o.ux, o.uy, a, b, f.x0, f.y0, f.ux, f.uy, 0, f.length);
    };
    nearPieces(0, o.length, fromSource, [&](double a, double b, double) {
        gauss4Over(a, b, [&](double s, double ws) {
            const double px = o.x0 + s * o.ux, py = o.y0 + s * o.uy;
            auto fromPoint = [&](double c, double e) {
                return segmentDistance(px, py, f.x0, f.y0, f.ux, f.uy, c, e);
            };
            nearPieces(0, f.length, fromPoint, [&](double c, double e, double) {
                gauss4Over(c, e, [&](double t, double wt) {
                    sum += ws * wt * sample(px, py, f.x0 + t * f.ux, f.y0 + t * f.uy);
                });
            });
        });
    });
    return sum / (o.length * f.length);
}

// Parallel panels closer than their length take the closed form; farther ones keep the rules,
// which need no cuts there and where the closed form's four corner terms would cancel.
bool nearParallel(const QstPanel& o, const QstPanel& f) {
    if (!qstParallelOffset(o, f)) return false;
    const double apart = pieceDistance(o.x0, o.y0, o.ux, o.uy, 0, o.length, f.x0, f.y0, f.ux,
                                       f.uy, 0, f.length);
    return apart < std::max(o.length, f.length);
}

}  // namespace

// The estimate (the kernel between the midpoints) is no longer needed by the fixed rules.
double qstLaplaceSingleLayer(double /*estimate*/, const QstPanel& o, const QstPanel& f) {
    if (nearParallel(o, f)) return qstParallelLaplaceSingle(o, f);
    const auto sample = [](double ox, double oy, double fx, double fy) {
        const double dx = fx - ox, dy = fy - oy;
        return 0.5 * std::log(dx * dx + dy * dy);
    };
    return nearMean(o, f, sample);
}

double qstLaplaceDoubleLayer(double /*estimate*/, const QstPanel& o, const QstPanel& f) {
    if (nearParallel(o, f)) return qstParallelLaplaceDouble(o, f);
    const auto sample = [&f](double ox, double oy, double fx, double fy) {
        const double dx = fx - ox, dy = fy - oy;
        return (dx * f.nx + dy * f.ny) / (2 * kPi * (dx * dx + dy * dy));
    };
    return nearMean(o, f, sample);
}

std::complex<double> qstHelmholtzSelf(const QstPanel& e, double delta) {
    const double length = e.length * kSqrt2 / delta;
    const QstGaussRule rule = qstGauss20();
    auto inner = [length](double t) {
        return qstKernelIntegral(length - t) + qstKernelIntegral(t);
    };
    auto pieces = [&](int m) {
        Complex sum = 0;
        const double step = length / m;
        for (int p = 0; p < m; ++p) {
            const double lo = p * step, hi = lo + step;
            const double half = (hi - lo) / 2, mid = (lo + hi) / 2;
            for (int k = 0; k < rule.n; ++k)
                sum += rule.weights[k] * half * inner(half * rule.nodes[k] + mid);
        }
        return sum;
    };
    Complex s = pieces(1);
    for (int m = 2; m <= kMaxCuts; ++m) {
        const Complex next = pieces(m);
        const bool done = settled(std::norm(s), std::norm(next));
        s = next;
        if (done) break;
    }
    return s / (2 * kPi * length * length);
}

void qstHelmholtzPair(const QstPanel& o, const QstPanel& f, double delta, Complex* single,
                      Complex* dbl) {
    const int level = qstTraceLevel();
    const double scale = kSqrt2 / delta;
    const double lo = o.length * scale, lf = f.length * scale;
    const double ox = o.x0 * scale, oy = o.y0 * scale, fx = f.x0 * scale, fy = f.y0 * scale;
    if (level >= 3) {
        qstTrace("%d,%d: Offsets : (%g, %g)\n", o.polygon, f.polygon, fx - ox, fy - oy);
        qstTrace("Obs %d: (%g, %g) - (%g, %g)\n", o.polygon, o.x0, o.y0, o.x1, o.y1);
        qstTrace("Src %d: (%g, %g) - (%g, %g)\n", f.polygon, f.x0, f.y0, f.x1, f.y1);
    }
    if (qstParallelOffset(o, f)) {
        qstParallelHelmholtz(o, f, delta, single, dbl);
        return;
    }
    auto sums = [&](int pieces, Complex* g, Complex* d) {
        *g = 0;
        *d = 0;
        const double step = lo / pieces;
        // Samples beyond the kernel's reach add nothing: skipped, unless each sample is
        // traced.
        const bool skip = level < 5;
        auto fromSource = [&](double a, double b) {
            return pieceDistance(ox, oy, o.ux, o.uy, a, b, fx, fy, f.ux, f.uy, 0, lf);
        };
        for (int p = 0; p < pieces; ++p) {
            splitInterval(p * step, (p + 1) * step, [&](double a0, double b0) {
                nearPieces(a0, b0, fromSource, [&](double a, double b, double) {
                    gauss4Over(a, b, [&](double s, double ws) {
                        const double px = ox + s * o.ux, py = oy + s * o.uy;
                        if (skip &&
                            segmentDistance(px, py, fx, fy, f.ux, f.uy, 0, lf) >= kKernelReach)
                            return;
                        auto fromPoint = [&](double c, double e) {
                            return segmentDistance(px, py, fx, fy, f.ux, f.uy, c, e);
                        };
                        splitInterval(0, lf, [&](double c0, double e0) {
                            nearPieces(c0, e0, fromPoint, [&](double c, double e, double reach) {
                                if (skip && reach >= kKernelReach) return;
                                gauss4Over(c, e, [&](double t, double wt) {
                                    const double rx = fx + t * f.ux - px, ry = fy + t * f.uy - py;
                                    const double r = std::hypot(rx, ry);
                                    const double ndot = (rx * f.nx + ry * f.ny) / r;
                                    Complex k, kd;
                                    qstKernelBoth(r, &k, &kd);
                                    *g += ws * wt * k;
                                    *d += ws * wt * ndot * kd;
                                    if (level >= 5)
                                        qstTrace(
                                            "r=%g ndot=%g n=%g,%g u=%g,%g v=%g,%g u=%g v=%g "
                                            "d=%g,%g kD=%g kD=%g\n",
                                            r, ndot, f.nx, f.ny, o.ux, o.uy, f.ux, f.uy, s, t, rx,
                                            ry, kd.real(), kd.imag());
                                });
                            });
                        });
                    });
                });
            });
        }
    };
    Complex g, d;
    sums(1, &g, &d);
    for (int pieces = 2; pieces <= kMaxCuts; ++pieces) {
        Complex g2, d2;
        sums(pieces, &g2, &d2);
        const bool done = settled(std::norm(g), std::norm(g2));
        g = g2;
        d = d2;
        if (done) break;
    }
    *single = g / (2 * kPi * lo * lf);
    *dbl = d / (-2 * kPi * lo * f.length);
}

void qstFillRows(ComplexMatrix* m, const QstPanelSet& set) {
    const int polygons = set.polygonCount();
    // One contiguous block of polygons per thread. A thread writes rows A and C of its own
    // polygons' panels and row B of its own polygons only, so no element has two writers.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < polygons; ++i) {
        const double delta = set.skinDepth[static_cast<size_t>(i)];
        for (int j = 0; j < polygons; ++j)
            for (int o = set.offsets[static_cast<size_t>(i)];
                 o < set.offsets[static_cast<size_t>(i) + 1]; ++o) {
                const QstPanel& po = set.panels[static_cast<size_t>(o)];
                const int ra = qstRowA(set, o), rc = qstRowC(set, o);
                for (int F = set.offsets[static_cast<size_t>(j)];
                     F < set.offsets[static_cast<size_t>(j) + 1]; ++F) {
                    const QstPanel& pf = set.panels[static_cast<size_t>(F)];
                    if (F == o) {
                        const double L = po.length;
                        cmatSet(m, ra, ra, (3 - 2 * std::log(L)) / (4 * kPi), 0);
                        cmatElementPtr(m, ra, qstRowB(set, j))->re += 0.5;
                        cmatSet(m, ra, rc, 0.5 / L, 0);
                        cmatSet(m, qstRowB(set, i), ra, 1, 0);
                        const Complex self = qstHelmholtzSelf(po, delta);
                        cmatSet(m, rc, ra, self.real(), self.imag());
                        cmatSet(m, rc, rc, -0.5 / L, 0);
                        continue;
                    }
                    const double dx = pf.mx - po.mx, dy = pf.my - po.my;
                    const double E = std::hypot(dx, dy);
                    const double lf = pf.length, lo = po.length;
                    double single;
                    if (i == j && std::fabs(E / (lf + lo) - 0.5) < 1e-6) {
                        // Adjacent collinear panels: the mean of ln r in closed form.
                        const double D = lf + lo;
                        single = (lf * lf * std::log(lf) + lo * lo * std::log(lo) -
                                  D * D * std::log(D) + 3 * lf * lo) /
                                 (4 * kPi * lo * lf);
                    } else {
                        single = -qstLaplaceSingleLayer(std::log(E), po, pf) / (2 * kPi);
                    }
                    cmatSet(m, ra, qstRowA(set, F), single, 0);
                    const double nd = dx * pf.nx + dy * pf.ny;
                    double dbl = nd / (2 * kPi * E * E);
                    if (std::fabs(nd) > 1e-40) dbl = qstLaplaceDoubleLayer(dbl, po, pf);
                    cmatElementPtr(m, ra, qstRowB(set, j))->re += dbl * lf;
                    cmatSet(m, ra, qstRowC(set, F), dbl, 0);
                    if (i != j) continue;
                    Complex g, d;
                    qstHelmholtzPair(po, pf, delta, &g, &d);
                    if (F < o) {
                        // The longer panel as observation panel gives the shared value.
                        ComplexScalar* mirror = cmatElementPtr(m, qstRowC(set, F), ra);
                        if (lo > lf)
                            *mirror = cMake(g.real(), g.imag());
                        else
                            g = Complex(mirror->re, mirror->im);
                    }
                    cmatSet(m, rc, qstRowA(set, F), g.real(), g.imag());
                    cmatSet(m, rc, qstRowC(set, F), d.real(), d.imag());
                }
            }
    }
}
