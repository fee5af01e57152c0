#include "LineLengthEstimate.h"

#include "SolveProgress.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979;
constexpr double kMu0Over2Pi = 2e-7;
// The geometric mean distance of a rectangle's area from itself, over its width plus height.
constexpr double kRectangleGmd = 0.2235;
// Filaments of the model: enough to place the currents, few enough to solve in a blink.
constexpr int kConductorFilaments = 320;
constexpr int kPlaneStrips = 140;
// Below this first-order shortfall the loops are not solved again at the length: the second-
// order part is a few hundredths of a per cent there.
constexpr double kFirstOrderScreen = 0.01;

struct Filament {
    double x, z, w, h, sigma;
    int group;  // 0: the return (RETURN conductors and planes); 1, 2, ...: the signals
};

struct Box {
    double x0, x1, z0, z1;
};

// A conductor's extent in the cross-section (metres); empty for shapes without points.
bool boxOf(const ConductorRecord& c, Box* b) {
    const char* shape = c.shape;
    if (std::strncmp(shape, "POLY", 4) == 0) {
        if (c.polyX == nullptr || c.polyZ == nullptr || c.pointCount < 3) return false;
        *b = {HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        for (int k = 0; k < c.pointCount; ++k) {
            b->x0 = std::min(b->x0, c.polyX[k]);
            b->x1 = std::max(b->x1, c.polyX[k]);
            b->z0 = std::min(b->z0, c.polyZ[k]);
            b->z1 = std::max(b->z1, c.polyZ[k]);
        }
    } else {
        double x0 = c.originX, x1 = c.originX + c.width;
        if (std::strncmp(shape, "TRAPEZ", 6) == 0) {
            x0 = std::min(x0, c.originX + c.topOffset);
            x1 = std::max(x1, c.originX + c.topOffset + c.topWidth);
        }
        *b = {x0, x1, c.originZ, c.originZ + c.height};
    }
    return b->x1 > b->x0 && b->z1 > b->z0 && std::isfinite(b->x0 + b->x1 + b->z0 + b->z1);
}

double planeThicknessOf(const PlaneRecord* p) {
    return p != nullptr && p->thickness > 0 ? p->thickness : 0.0;
}

// d4F/dx2dz2 = sqrt(x^2 + z^2), even in x and z and C1 across both axes, so that the corner
// sum below holds for overlapping rectangles too (the same scheme as INDUCT's bar kernel).
double antiDistance(double x, double z) {
    x = std::fabs(x);
    z = std::fabs(z);
    const double x2 = x * x, z2 = z * z, r = std::sqrt(x2 + z2);
    double v = r * (-x2 * x2 + 3 * x2 * z2 - z2 * z2) / 60;
    if (x > 0 && z > 0)
        v += (x2 * x2 * z * std::asinh(z / x) + x * z2 * z2 * std::asinh(x / z)) / 24;
    return v;
}

// Mean distance between the points of two axis-parallel rectangles (centre, width, height);
// far apart, where the corner sum loses its digits, its second-order expansion about the
// centre distance.
double meanDistance(double xa, double za, double wa, double ha, double xb, double zb, double wb,
                    double hb) {
    const double dx = xb - xa, dz = zb - za, rr = dx * dx + dz * dz;
    const double size = std::max(std::max(wa, wb), std::max(ha, hb));
    if (rr > 1600 * size * size) {
        const double r = std::sqrt(rr);
        const double sx2 = (wa * wa + wb * wb) / 12, sz2 = (ha * ha + hb * hb) / 12;
        return r + (sx2 * dz * dz + sz2 * dx * dx) / (2 * rr * r);
    }
    const double xs[4] = {dx + (wa + wb) / 2, dx + (wb - wa) / 2, dx - (wb - wa) / 2,
                          dx - (wa + wb) / 2};
    const double zs[4] = {dz + (ha + hb) / 2, dz + (hb - ha) / 2, dz - (hb - ha) / 2,
                          dz - (ha + hb) / 2};
    const double sign[4] = {1, -1, -1, 1};
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) sum += sign[i] * sign[j] * antiDistance(xs[i], zs[j]);
    return sum / (wa * ha * wb * hb);
}

// How far INDUCT extends a plane beyond a conductor bar w by h with its facing edge g from the
// plane's face: the plane reaches where the bar's loop reactance against its image stops
// outweighing the plane's resistance over the bar's section.
double planeExtension(double w, double h, double g, double sigma, double f) {
    g = std::max(g, 1e-3 * std::max(w, h));
    const double gmd = kRectangleGmd * (w + h);
    const double reactance = 2 * kPi * f * kMu0Over2Pi * std::log((h + g) / gmd);
    const double resistance = 1 / (sigma * w * h);
    const double e = std::log(std::max(reactance, 1e-300) / resistance);
    const double reach = (std::sqrt(9 * e * e / 64 + 10) - 3 * e / 8) * 5 * g;
    // INDUCT widens the reach to the next half octave, so that nearby frequencies share their
    // plane filaments; a short line's loop L follows the plane's width.
    return reach > 0 ? std::exp2(std::ceil(std::log2(reach) * 2) / 2) : reach;
}

// Solves in place the complex symmetric system factored by factorLdl.
class SymmetricSolver {
public:
    explicit SymmetricSolver(int n) : n_(n), a_(static_cast<size_t>(n) * n) {}
    Complex& at(int i, int j) { return a_[static_cast<size_t>(i) * n_ + j]; }

    // LDL^T of the lower triangle without pivoting: the imaginary part (the inductances) is
    // positive definite and the real part (the resistances) non-negative, so no pivot is 0.
    void factor() {
        std::vector<Complex> column(static_cast<size_t>(n_));
        for (int k = 0; k < n_; ++k) {
            // Thousands of conductors take minutes here, before any frequency is solved.
            reportSolveProgress("LENGTH check: factoring the current loops, row", k + 1, n_);
            const Complex pivot = at(k, k);
            for (int i = k + 1; i < n_; ++i) {
                column[static_cast<size_t>(i)] = at(i, k);
                at(i, k) /= pivot;
            }
            for (int i = k + 1; i < n_; ++i) {
                const Complex l = at(i, k);
                Complex* row = &at(i, 0);
                for (int j = k + 1; j <= i; ++j) row[j] -= l * column[static_cast<size_t>(j)];
            }
        }
    }

    void solve(std::vector<Complex>& b) const {
        for (int i = 0; i < n_; ++i) {
            const Complex* row = &a_[static_cast<size_t>(i) * n_];
            Complex s = b[static_cast<size_t>(i)];
            for (int j = 0; j < i; ++j) s -= row[j] * b[static_cast<size_t>(j)];
            b[static_cast<size_t>(i)] = s;
        }
        for (int i = 0; i < n_; ++i)
            b[static_cast<size_t>(i)] /= a_[static_cast<size_t>(i) * n_ + i];
        for (int i = n_ - 1; i >= 0; --i) {
            Complex s = b[static_cast<size_t>(i)];
            for (int j = i + 1; j < n_; ++j)
                s -= a_[static_cast<size_t>(j) * n_ + i] * b[static_cast<size_t>(j)];
            b[static_cast<size_t>(i)] = s;
        }
    }

private:
    int n_;
    std::vector<Complex> a_;
};

// One filament model (the planes' strips depend on the frequency) and its loops.
struct FilamentSet {
    std::vector<Filament> filaments;
    int groups = 0;
    double frequency = 0;
    // Per signal: the long line's filament currents for a unit loop current and its loop
    // inductance per unit length, both in units of mu0/2pi.
    struct Loop {
        std::vector<Complex> current;
        double inductance = 0;
    };
    std::vector<Loop> loops;

    double distance(size_t f, size_t g) const {
        const Filament& a = filaments[f];
        if (f == g) return kRectangleGmd * (a.w + a.h);
        const Filament& b = filaments[g];
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    // Mean distances of every filament pair, the end terms' numerators.
    std::vector<double> meanDistances;

    void measureDistances() {
        const size_t n = filaments.size();
        meanDistances.assign(n * n, 0.0);
        for (size_t f = 0; f < n; ++f) {
            const Filament& a = filaments[f];
            for (size_t g = 0; g <= f; ++g) {
                const Filament& b = filaments[g];
                meanDistances[f * n + g] = meanDistances[g * n + f] =
                    meanDistance(a.x, a.z, a.w, a.h, b.x, b.z, b.w, b.h);
            }
        }
    }

    // The end terms of every filament pair at length l.
    std::vector<double> endTerms(double length) const {
        std::vector<double> e(meanDistances);
        for (double& d : e) d /= length;
        return e;
    }

    // First-order shortfall of one loop with the end terms `e`: -Re(J^T E J) / L with the long
    // line's currents J. It holds while the shortfall is small; the currents of a short line
    // move towards its ends' lower inductance, so beyond a few per cent it says too little.
    double firstOrderShortfall(const Loop& loop, const std::vector<double>& e) const {
        const size_t n = filaments.size();
        Complex sum = 0;
        for (size_t f = 0; f < n; ++f) {
            const Complex jf = loop.current[f];
            if (jf == Complex(0)) continue;
            Complex row = 0;
            const double* ef = &e[f * n];
            for (size_t g = 0; g < n; ++g) row += ef[g] * loop.current[g];
            sum += jf * row;
        }
        return -sum.real() / loop.inductance;
    }

    // Solves the line at the set's frequency for the loop of every signal group 1 .. groups -
    // 1: the long line when `e` is empty, else the line of length l whose end terms `e` holds.
    std::vector<Loop> solveLoops(const std::vector<double>& e) const {
        const int n = static_cast<int>(filaments.size());
        // Per unit length in units of mu0/2pi: R / (omega mu0/2pi) on the diagonal plus
        // j (ln(span / d) + end term); a loop's zero net current makes it independent of the
        // span, which only keeps the inductance part positive definite.
        double span = 0;
        for (int a = 0; a < n; ++a) {
            const Filament& fa = filaments[static_cast<size_t>(a)];
            for (int b = 0; b < a; ++b) {
                const Filament& fb = filaments[static_cast<size_t>(b)];
                span = std::max(span, std::fabs(fa.x - fb.x) + std::fabs(fa.z - fb.z));
            }
        }
        span = 10 * std::max(span, 1e-9);
        const double omega = 2 * kPi * frequency * kMu0Over2Pi;
        auto end = [&e, n](int a, int b) {
            return e.empty() ? 0.0 : e[static_cast<size_t>(a) * static_cast<size_t>(n) + b];
        };
        SymmetricSolver system(n);
        for (int a = 0; a < n; ++a) {
            const Filament& fa = filaments[static_cast<size_t>(a)];
            for (int b = 0; b < a; ++b)
                system.at(a, b) = Complex(0, std::log(span / distance(a, b)) + end(a, b));
            system.at(a, a) = Complex(1 / (fa.sigma * fa.w * fa.h) / omega,
                                      std::log(span / distance(a, a)) + end(a, a));
        }
        system.factor();
        // Y = A^-1 C^T, a column per group, and S = C Y: the groups' voltages from their
        // currents.
        std::vector<std::vector<Complex>> y(static_cast<size_t>(groups));
        for (int g = 0; g < groups; ++g) {
            reportSolveProgress("LENGTH check: current loop of conductor group", g + 1, groups);
            std::vector<Complex>& column = y[static_cast<size_t>(g)];
            column.assign(static_cast<size_t>(n), 0.0);
            for (int a = 0; a < n; ++a)
                if (filaments[static_cast<size_t>(a)].group == g)
                    column[static_cast<size_t>(a)] = 1.0;
            system.solve(column);
        }
        SymmetricSolver s(groups);
        for (int g = 0; g < groups; ++g) {
            reportSolveProgress("LENGTH check: coupling of conductor group", g + 1, groups);
            for (int h = 0; h <= g; ++h) {
                Complex sum = 0;
                for (int a = 0; a < n; ++a)
                    if (filaments[static_cast<size_t>(a)].group == g)
                        sum += y[static_cast<size_t>(h)][static_cast<size_t>(a)];
                s.at(g, h) = sum;
            }
        }
        s.factor();
        std::vector<Loop> out;
        for (int i = 1; i < groups; ++i) {
            reportSolveProgress("LENGTH check: currents of loop", i, groups - 1);
            std::vector<Complex> v(static_cast<size_t>(groups), 0.0);
            v[static_cast<size_t>(i)] = 1.0;
            v[0] = -1.0;
            s.solve(v);
            Loop loop;
            loop.inductance = (v[static_cast<size_t>(i)] - v[0]).imag();
            loop.current.assign(static_cast<size_t>(n), 0.0);
            for (int g = 0; g < groups; ++g)
                for (int a = 0; a < n; ++a)
                    loop.current[static_cast<size_t>(a)] +=
                        y[static_cast<size_t>(g)][static_cast<size_t>(a)] *
                        v[static_cast<size_t>(g)];
            out.push_back(std::move(loop));
        }
        return out;
    }

    // The largest shortfall over the loops at length l: first order where that stays below
    // `screen`, else the loops solved again at that length.
    double shortfall(double length, double screen) const {
        const std::vector<double> e = endTerms(length);
        double first = 0;
        for (size_t i = 0; i < loops.size(); ++i) {
            reportSolveProgress("LENGTH check: end effect on loop", static_cast<int>(i + 1),
                                static_cast<int>(loops.size()));
            first = std::max(first, firstOrderShortfall(loops[i], e));
        }
        if (first < screen) return first;
        const std::vector<Loop> shortLoops = solveLoops(e);
        double worst = 0;
        for (size_t i = 0; i < loops.size() && i < shortLoops.size(); ++i) {
            // An end that outweighs the loop leaves no positive inductance: shortfall 1 or more.
            const double l = shortLoops[i].inductance;
            worst = std::max(worst, l > 0 ? 1 - l / loops[i].inductance : 1 + first);
        }
        return std::max(worst, first);
    }
};

}  // namespace

struct LineLengthEstimate::Model {
    std::vector<FilamentSet> sets;

    // The worst shortfall at `length` over the sets; first order only where every set's stays
    // below `screen`.
    double worst(double length, double screen) const {
        double s = 0;
        for (const FilamentSet& set : sets) s = std::max(s, set.shortfall(length, screen));
        return s;
    }
};

LineLengthEstimate::LineLengthEstimate(const StackRecord* stack, const ConductorRecord* conductors,
                                       int count, double fLow, double fHigh)
    : model_(new Model) {
    if (stack == nullptr || conductors == nullptr || count <= 0) return;
    std::vector<Box> boxes;
    std::vector<int> groupOf;
    std::vector<double> sigmaOf;
    std::map<int, int> signalGroups;
    for (int i = 0; i < count; ++i) {
        Box b{};
        if (!boxOf(conductors[i], &b)) continue;
        const int id = conductors[i].groupID;
        int group = 0;
        if (id != 0) {
            const auto it = signalGroups.find(id);
            if (it != signalGroups.end()) {
                group = it->second;
            } else {
                group = 1 + static_cast<int>(signalGroups.size());
                signalGroups[id] = group;
            }
        }
        boxes.push_back(b);
        groupOf.push_back(group);
        sigmaOf.push_back(conductors[i].conductivity > 0 ? conductors[i].conductivity : 5.8e7);
    }
    const int groups = static_cast<int>(signalGroups.size()) + 1;

    // Planes: below from the back plane's (or substrate's) face at 0, above from the top of
    // the dielectric layers.
    const PlaneRecord* lower =
        planeThicknessOf(stack->substrate) > 0 ? stack->substrate : stack->backPlane;
    const double below = planeThicknessOf(lower);
    const double above = planeThicknessOf(stack->topPlane);
    double top = 0;
    for (int k = 0; k < stack->layerCount; ++k) top += stack->layers[k].thickness;
    bool anyReturn = below > 0 || above > 0;
    for (int g : groupOf) anyReturn = anyReturn || g == 0;
    if (groups < 2 || !anyReturn) return;

    // Conductors: a grid of filaments each, finer along the longer side.
    std::vector<Filament> conductorFilaments;
    const int per =
        std::max(2, std::min(8, kConductorFilaments / std::max(1, static_cast<int>(boxes.size()))));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        const double w = b.x1 - b.x0, h = b.z1 - b.z0, longer = std::max(w, h);
        const int nx = std::max(1, static_cast<int>(per * w / longer + 0.5));
        const int nz = std::max(1, static_cast<int>(per * h / longer + 0.5));
        for (int a = 0; a < nx; ++a)
            for (int c = 0; c < nz; ++c)
                conductorFilaments.push_back({b.x0 + (a + 0.5) * w / nx, b.z0 + (c + 0.5) * h / nz,
                                              w / nx, h / nz, sigmaOf[i], groupOf[i]});
    }

    // A plane as strips over the widest extension INDUCT gives it at f, narrow under the
    // conductors and widening away from them.
    auto addPlane = [&boxes](std::vector<Filament>& out, double face, double thickness,
                             double sigma, bool isTop, double f) {
        sigma = sigma > 0 ? sigma : 5.8e7;
        double p0 = HUGE_VAL, p3 = -HUGE_VAL, nearest = HUGE_VAL;
        for (const Box& b : boxes) {
            const double gap = isTop ? face - b.z1 : b.z0 - face;
            const double e = planeExtension(b.x1 - b.x0, b.z1 - b.z0, gap, sigma, f);
            p0 = std::min(p0, b.x0 - e);
            p3 = std::max(p3, b.x1 + e);
            nearest = std::min(nearest, std::max(gap, 0.0) + (b.z1 - b.z0) / 2);
        }
        auto away = [&boxes](double x) {
            double d = HUGE_VAL;
            for (const Box& b : boxes)
                d = std::min(d, x < b.x0 ? b.x0 - x : std::max(0.0, x - b.x1));
            return d;
        };
        std::vector<std::pair<double, double>> strips;
        for (double unit = std::max(nearest / 2, 1e-4 * (p3 - p0));; unit *= 1.5) {
            strips.clear();
            for (double x = p0; x < p3 && strips.size() <= static_cast<size_t>(kPlaneStrips);) {
                const double w = std::min(unit + 0.3 * away(x), p3 - x);
                strips.emplace_back(x, w);
                x += w;
            }
            if (strips.size() <= static_cast<size_t>(kPlaneStrips)) break;
        }
        const double zc = isTop ? face + thickness / 2 : face - thickness / 2;
        for (const auto& s : strips)
            out.push_back({s.first + s.second / 2, zc, s.second, thickness, sigma, 0});
    };

    const double frequencies[2] = {fLow, fHigh};
    const int frequencyCount = fHigh > fLow * (1 + 1e-9) ? 2 : 1;
    for (int k = 0; k < frequencyCount; ++k) {
        const double f = std::max(frequencies[frequencyCount == 1 ? 1 : k], 1e-3);
        FilamentSet set;
        set.filaments = conductorFilaments;
        set.groups = groups;
        set.frequency = f;
        if (below > 0) addPlane(set.filaments, 0.0, below, lower->conductivity, false, f);
        if (above > 0) addPlane(set.filaments, top, above, stack->topPlane->conductivity, true, f);
        set.measureDistances();
        for (FilamentSet::Loop& loop : set.solveLoops({}))
            if (loop.inductance > 0) set.loops.push_back(std::move(loop));
        if (!set.loops.empty()) model_->sets.push_back(std::move(set));
    }
}

LineLengthEstimate::~LineLengthEstimate() = default;

bool LineLengthEstimate::valid() const {
    return !model_->sets.empty();
}

double LineLengthEstimate::shortfall(double length) const {
    if (!valid() || !(length > 0)) return 0;
    return model_->worst(length, kFirstOrderScreen);
}

double LineLengthEstimate::leastLength(double fraction) const {
    if (!valid() || !(fraction > 0)) return 0;
    // Far beyond the loops the shortfall goes as 1/length: a first guess; then the length where
    // the first-order figure reaches `fraction`, which is too short at most; then a bracket
    // and bisection on the shortfall itself.
    double extent = 0;
    for (const FilamentSet& set : model_->sets)
        for (size_t f = 0; f < set.filaments.size(); ++f)
            extent = std::max(extent, set.distance(0, f));
    const double far = 1e4 * std::max(extent, 1e-9);
    const double firstOrderOnly = HUGE_VAL;
    const double guess = std::max(model_->worst(far, firstOrderOnly) * far / fraction, 1e-12);
    double lo = guess, hi = guess;
    while (model_->worst(lo, firstOrderOnly) <= fraction && lo > 1e-15) lo /= 2;
    while (model_->worst(hi, firstOrderOnly) > fraction && hi < 1e15) hi *= 2;
    for (int k = 0; k < 40 && hi > lo * (1 + 1e-3); ++k) {
        const double mid = std::sqrt(lo * hi);
        (model_->worst(mid, firstOrderOnly) > fraction ? lo : hi) = mid;
    }
    lo = hi;
    while (model_->worst(lo, kFirstOrderScreen) <= fraction && lo > 1e-15) lo /= 1.5;
    while (model_->worst(hi, kFirstOrderScreen) > fraction && hi < 1e15) hi *= 1.5;
    for (int k = 0; k < 40 && hi > lo * (1 + 1e-3); ++k) {
        const double mid = std::sqrt(lo * hi);
        (model_->worst(mid, kFirstOrderScreen) > fraction ? lo : hi) = mid;
    }
    return hi;
}
