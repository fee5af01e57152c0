#include "LineLengthEstimate.h"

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

// Per-unit-length end term of two parallel filaments of length l, u = d / l apart, in units of
// mu0/2pi: asinh(1/u) - ln(2/u) + 1 - sqrt(1 + u^2) + u, in a form without cancellation.
double endTerm(double u) {
    const double q = u * u / (1 + std::sqrt(1 + u * u));  // sqrt(1 + u^2) - 1
    return std::log1p(q / 2) - q + u;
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
    return (std::sqrt(9 * e * e / 64 + 10) - 3 * e / 8) * 5 * g;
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

    // The end terms of every filament pair at length l.
    std::vector<double> endTerms(double length) const {
        const size_t n = filaments.size();
        std::vector<double> e(n * n);
        for (size_t f = 0; f < n; ++f)
            for (size_t g = 0; g <= f; ++g)
                e[f * n + g] = e[g * n + f] = endTerm(distance(f, g) / length);
        return e;
    }

    // Relative shortfall of one loop with the end terms `e`: -Re(J^T E J) / L.
    double shortfall(const Loop& loop, const std::vector<double>& e) const {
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

    // Solves the long line at frequency f for the loop of every signal group 1 .. groups - 1.
    void solveLoops(int groups, double f) {
        const int n = static_cast<int>(filaments.size());
        // Per unit length in units of mu0/2pi: R / (omega mu0/2pi) on the diagonal plus
        // j ln(span / d); a loop's zero net current makes it independent of the span, which
        // only keeps the inductance part positive definite.
        double span = 0;
        for (int a = 0; a < n; ++a) {
            const Filament& fa = filaments[static_cast<size_t>(a)];
            for (int b = 0; b < a; ++b) {
                const Filament& fb = filaments[static_cast<size_t>(b)];
                span = std::max(span, std::fabs(fa.x - fb.x) + std::fabs(fa.z - fb.z));
            }
        }
        span = 10 * std::max(span, 1e-9);
        const double omega = 2 * kPi * f * kMu0Over2Pi;
        SymmetricSolver system(n);
        for (int a = 0; a < n; ++a) {
            const Filament& fa = filaments[static_cast<size_t>(a)];
            for (int b = 0; b < a; ++b)
                system.at(a, b) = Complex(0, std::log(span / distance(a, b)));
            system.at(a, a) =
                Complex(1 / (fa.sigma * fa.w * fa.h) / omega, std::log(span / distance(a, a)));
        }
        system.factor();
        // Y = A^-1 C^T, a column per group, and S = C Y: the groups' voltages from their
        // currents.
        std::vector<std::vector<Complex>> y(static_cast<size_t>(groups));
        for (int g = 0; g < groups; ++g) {
            std::vector<Complex>& column = y[static_cast<size_t>(g)];
            column.assign(static_cast<size_t>(n), 0.0);
            for (int a = 0; a < n; ++a)
                if (filaments[static_cast<size_t>(a)].group == g)
                    column[static_cast<size_t>(a)] = 1.0;
            system.solve(column);
        }
        SymmetricSolver s(groups);
        for (int g = 0; g < groups; ++g)
            for (int h = 0; h <= g; ++h) {
                Complex sum = 0;
                for (int a = 0; a < n; ++a)
                    if (filaments[static_cast<size_t>(a)].group == g)
                        sum += y[static_cast<size_t>(h)][static_cast<size_t>(a)];
                s.at(g, h) = sum;
            }
        s.factor();
        for (int i = 1; i < groups; ++i) {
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
            if (loop.inductance > 0) loops.push_back(std::move(loop));
        }
    }
};

}  // namespace

struct LineLengthEstimate::Model {
    std::vector<FilamentSet> sets;

    // The worst shortfall at `length` over the loops named by (set, loop) pairs; every loop
    // when `which` is empty. `each` gets every loop's shortfall when given.
    double worst(double length, const std::vector<std::pair<size_t, size_t>>& which,
                 std::vector<std::pair<double, std::pair<size_t, size_t>>>* each = nullptr) const {
        double s = 0;
        for (size_t k = 0; k < sets.size(); ++k) {
            const FilamentSet& set = sets[k];
            bool needed = which.empty();
            for (const auto& w : which) needed = needed || w.first == k;
            if (!needed) continue;
            const std::vector<double> e = set.endTerms(length);
            for (size_t i = 0; i < set.loops.size(); ++i) {
                if (!which.empty() &&
                    std::find(which.begin(), which.end(), std::make_pair(k, i)) == which.end())
                    continue;
                const double loss = set.shortfall(set.loops[i], e);
                if (each != nullptr) each->push_back({loss, {k, i}});
                s = std::max(s, loss);
            }
        }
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
        if (below > 0) addPlane(set.filaments, 0.0, below, lower->conductivity, false, f);
        if (above > 0) addPlane(set.filaments, top, above, stack->topPlane->conductivity, true, f);
        set.solveLoops(groups, f);
        if (!set.loops.empty()) model_->sets.push_back(std::move(set));
    }
}

LineLengthEstimate::~LineLengthEstimate() = default;

bool LineLengthEstimate::valid() const {
    return !model_->sets.empty();
}

double LineLengthEstimate::shortfall(double length) const {
    if (!valid() || !(length > 0)) return 0;
    return model_->worst(length, {});
}

double LineLengthEstimate::leastLength(double fraction) const {
    if (!valid() || !(fraction > 0)) return 0;
    // Far beyond the loops the shortfall goes as 1/length: a first guess, then a bracket and
    // bisection on the loops that are worst near it.
    double extent = 0;
    for (const FilamentSet& set : model_->sets)
        for (size_t f = 0; f < set.filaments.size(); ++f)
            extent = std::max(extent, set.distance(0, f));
    const double far = 1e4 * std::max(extent, 1e-9);
    const double guess = std::max(model_->worst(far, {}) * far / fraction, 1e-12);
    std::vector<std::pair<double, std::pair<size_t, size_t>>> each;
    model_->worst(guess, {}, &each);
    std::sort(each.begin(), each.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::pair<size_t, size_t>> which;
    for (size_t k = 0; k < each.size() && k < 4; ++k) which.push_back(each[k].second);
    double lo = guess, hi = guess;
    while (model_->worst(lo, which) <= fraction && lo > 1e-15) lo /= 2;
    while (model_->worst(hi, which) > fraction && hi < 1e15) hi *= 2;
    for (int k = 0; k < 40 && hi > lo * (1 + 1e-4); ++k) {
        const double mid = std::sqrt(lo * hi);
        (model_->worst(mid, which) > fraction ? lo : hi) = mid;
    }
    return hi;
}
