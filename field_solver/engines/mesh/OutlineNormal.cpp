// The shaping points of an outline: a polygon written with points on its straight sides, with
// a repeated point or from another start gives the solvers the same outline, so that the mesh,
// the filaments and the panels do not follow how it was written.
#include "OutlineNormal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A point off the line of its neighbours by less than this share of their distance is on it:
// far below what any engine resolves, above what rounding a written coordinate leaves.
constexpr double kStraight = 1e-6;

}  // namespace

std::vector<int> outlineShapingPoints(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<int>* tags) {
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    std::vector<int> keep(static_cast<size_t>(n));
    std::iota(keep.begin(), keep.end(), 0);
    if (n < 3) return keep;
    double extent = 0;
    for (int i = 0; i < n; ++i)
        extent = std::max({extent, std::fabs(x[static_cast<size_t>(i)] - x[0]),
                           std::fabs(y[static_cast<size_t>(i)] - y[0])});
    if (!(extent > 0) || !std::isfinite(extent)) return keep;
    auto tag = [&](int i) { return tags != nullptr ? (*tags)[static_cast<size_t>(i)] : 0; };

    std::vector<int> k = keep;
    for (bool changed = true; changed && k.size() >= 3;) {
        changed = false;
        const int m = static_cast<int>(k.size());
        for (int j = 0; j < m && k.size() >= 3; ++j) {
            const int mm = static_cast<int>(k.size());
            const int a = k[static_cast<size_t>((j + mm - 1) % mm)];
            const int b = k[static_cast<size_t>(j % mm)];
            const int c = k[static_cast<size_t>((j + 1) % mm)];
            const double ux = x[b] - x[a], uy = y[b] - y[a], vx = x[c] - x[b], vy = y[c] - y[b];
            const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
            // A repeated point: the edge from a to b has no length, so a's tag shapes nothing.
            if (lu <= 1e-12 * extent) {
                k.erase(k.begin() + ((j + mm - 1) % mm));
                j = std::max(-1, j - 2);
                changed = true;
                continue;
            }
            if (tag(a) != tag(b) || !(lv > 1e-12 * extent)) continue;
            const double wx = x[c] - x[a], wy = y[c] - y[a], lw = std::hypot(wx, wy);
            // On the straight run from a to c, between them (not a spike turning back).
            if (std::fabs(ux * wy - uy * wx) <= kStraight * lw * lw && ux * vx + uy * vy > 0) {
                k.erase(k.begin() + (j % mm));
                --j;
                changed = true;
            }
        }
    }
    if (k.size() < 3) return keep;
    // The lowest point first, the leftmost of them on a tie (a box starts at its lower left).
    size_t first = 0;
    for (size_t i = 1; i < k.size(); ++i) {
        const int p = k[i], q = k[first];
        const double tie = 1e-12 * extent;
        if (y[p] < y[q] - tie || (std::fabs(y[p] - y[q]) <= tie && x[p] < x[q])) first = i;
    }
    std::rotate(k.begin(), k.begin() + static_cast<long>(first), k.end());
    return k;
}
