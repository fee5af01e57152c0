#include "PolygonCheck.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

bool polygonCrossesItself(const double* x, const double* z, int n) {
    if (x == nullptr || z == nullptr || n < 3) return false;
    double extent = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(z[i])) return false;
        extent = std::max({extent, std::fabs(x[i]), std::fabs(z[i])});
    }
    if (!(extent > 0)) return false;
    // An integer grid far finer than any feature the engines resolve.
    const double scale = 1e12 / extent;
    ClipperLib::Path path;
    for (int i = 0; i < n; ++i) {
        const ClipperLib::IntPoint p(static_cast<ClipperLib::cInt>(std::llround(x[i] * scale)),
                                     static_cast<ClipperLib::cInt>(std::llround(z[i] * scale)));
        // Repeated points add no edge.
        if (path.empty() || !(path.back() == p)) path.push_back(p);
    }
    while (path.size() > 1 && path.front() == path.back()) path.pop_back();
    if (path.size() < 3) return false;
    // A simple outline stays one outline of the same area when it is made strictly simple; a
    // crossing splits it, a loop wound twice changes its area, a touch splits it at the point.
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPath(path, ClipperLib::ptSubject, true);
    ClipperLib::Paths simple;
    clipper.Execute(ClipperLib::ctUnion, simple, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    if (simple.size() != 1) return true;
    const double before = std::fabs(ClipperLib::Area(path));
    const double after = std::fabs(ClipperLib::Area(simple[0]));
    return std::fabs(before - after) > 1e-9 * std::max(before, 1.0);
}
