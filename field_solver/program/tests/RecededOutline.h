#pragma once

// Outlines for the incremental-inductance rule: every side moved inwards along its own normal.

#include <cmath>
#include <vector>

namespace orla_rule {

struct Corner {
    double x, z;
};

// The corners of an outline (counter-clockwise) with every side moved by d inwards along its
// own normal: the meeting points of the moved sides.
inline std::vector<Corner> receded(const std::vector<Corner>& p, double d) {
    const size_t n = p.size();
    struct Side {
        double x, z, ux, uz;
    };
    std::vector<Side> sides;
    for (size_t k = 0; k < n; ++k) {
        const Corner &a = p[k], &b = p[(k + 1) % n];
        const double length = std::hypot(b.x - a.x, b.z - a.z);
        const double ux = (b.x - a.x) / length, uz = (b.z - a.z) / length;
        // Inwards is to the left of a counter-clockwise side.
        sides.push_back({a.x - uz * d, a.z + ux * d, ux, uz});
    }
    std::vector<Corner> out;
    for (size_t k = 0; k < n; ++k) {
        const Side &s0 = sides[(k + n - 1) % n], &s1 = sides[k];
        const double det = s0.ux * s1.uz - s0.uz * s1.ux;
        const double t = ((s1.x - s0.x) * s1.uz - (s1.z - s0.z) * s1.ux) / det;
        out.push_back({s0.x + t * s0.ux, s0.z + t * s0.uz});
    }
    return out;
}

}  // namespace orla_rule
