// Ground planes, side walls and the rectangle builder that works without clipping.
#include "RunRecords.h"
#include "SfemMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Reads a number from the environment. An unset variable or a value out of range gives the
// fallback. Text that is not a number reads as 0, which lies outside both ranges used below. The
// upper bound is inclusive; openLow excludes the lower one.
double envInRange(const char* name, double lo, double hi, bool openLow, double fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) return fallback;
    double v = std::atof(text);
    bool ok = (openLow ? v > lo : v >= lo) && v <= hi;
    return ok ? v : fallback;
}

}  // namespace

// Separates ground planes from the other conductors by width, then fits the window around them:
// the sides by a margin that grows with the conductor height, top and bottom by which planes
// exist. With fewer than two boxes nothing changes.
int sfemScanGeometry(SfemMeshContext& ctx, int boxCount) {
    FemGeometry& g = ctx.state.geometry;
    if (boxCount < 2) return 0;
    double windowWidth = g.x2 - g.x1;
    std::vector<size_t> planes;
    int conductors = 0;
    double otherLeft = ctx.lists.xmin, otherRight = ctx.lists.xmax;
    double planeLeft = 1e30, planeRight = -1e30;
    double a = 1e30, d = -1e30;  // bottom and top of all conductors
    for (size_t i = 0; i < g.boxes.size(); ++i) {
        const RaphaelBox& b = g.boxes[i];
        if (b.conductorId == 0) continue;
        ++conductors;
        double left = b.cx - b.w / 2, right = b.cx + b.w / 2;
        a = std::min(a, b.cy - b.h / 2);
        d = std::max(d, b.cy + b.h / 2);
        // The comparison is strict: in a window 100 wide, a conductor of 95 is a plane and one of
        // 90 is not.
        if (b.w > 0.9 * windowWidth) {
            planes.push_back(i);
            planeLeft = std::min(planeLeft, left);
            planeRight = std::max(planeRight, right);
        } else {
            otherLeft = std::min(otherLeft, left);
            otherRight = std::max(otherRight, right);
        }
    }
    // The sides are placed relative to conductors that are not planes, so at least one is needed.
    // Input without any conductor passes.
    if (conductors > 0 && static_cast<int>(planes.size()) == conductors) {
        std::fputs("Input has too many ground planes", stderr);
        return kMeshFailure;
    }
    long top = -1, bottom = -1;
    for (size_t i : planes) {
        const RaphaelBox& b = g.boxes[i];
        // True when the plane's upper face reaches the top of all conductors; the next test does
        // the same for the bottom. One plane can be both.
        if (b.cy >= d - b.h / 2) top = static_cast<long>(i);
        if (b.cy <= a + b.h / 2) bottom = static_cast<long>(i);
    }
    if (std::getenv("SFEM_EDGE_SHRINK") != nullptr) {
        double shrink = envInRange("SFEM_EDGE_SHRINK", 0.0, 1.0, true, 0.995);
        // Only planes between the outermost two are narrowed, about their centres: at 0.995, a
        // width of 100 becomes 99.5.
        for (size_t i : planes)
            if (static_cast<long>(i) != top && static_cast<long>(i) != bottom)
                g.boxes[i].w *= shrink;
    }
    double s = envInRange("SFEM_SIDEWALL", 1.0, 100.0, false, 5.0);
    // Margin beside the conductors, by default five times their total height: from 0 to 4 it is
    // 20. Without conductors the value is meaningless, but then no branch below uses it.
    double m = (d - a) * s;
    if (conductors > static_cast<int>(planes.size())) {
        // A side moves only if a plane extends beyond the margin, and max and min let the window
        // shrink but not grow. With a margin of 20 and the leftmost other conductor at 30, x1
        // becomes at least 10.
        if (planeLeft < otherLeft - m) g.x1 = std::max(g.x1, otherLeft - m);
        if (planeRight > otherRight + m) g.x2 = std::min(g.x2, otherRight + m);
    }
    double o = 0.01 * m;
    if (planes.size() >= 2) {
        // The window ends 1% of the margin outside the outer planes: conductors from 0 to 4 with a
        // margin of 20 give -0.2 and 4.2 if the window was larger.
        g.y1 = std::max(a, g.y1) - o;
        g.y2 = std::min(g.y2, d) + o;
    } else if (planes.size() == 1 && bottom >= 0 && top < 0) {
        g.y1 = std::max(a, g.y1) - o;
        // Uses the y1 just set, so the order of these two lines matters: -0.2 plus a margin of 20
        // limits y2 to 19.8.
        g.y2 = std::min(g.y2, g.y1 + m);
    } else if (planes.size() == 1 && top >= 0) {
        g.y2 = std::min(g.y2, d) + o;
        g.y1 = std::max(g.y1, g.y2 - m);
    }
    return 0;
}

// Builds points, segments, seeds and holes straight from the boxes, in coordinates divided by the
// window height. The lists must be empty on entry, since the window segments name points 0 to 3
// directly.
int sfemDirectRectangles(SfemMeshContext& ctx, int boxCount, int /*dielectricCount*/,
                         int voltCount) {
    FemState& s = ctx.state;
    FemGeometry& g = s.geometry;
    GeometryLists& lists = ctx.lists;
    double scale = g.y2 - g.y1;
    // Written as a negation so that a height that is not a number falls back to 1 as well as zero
    // or a negative one.
    if (!(scale > 0.0)) scale = 1.0;
    lists.scale = scale;
    double x1 = g.x1 / scale, x2 = g.x2 / scale, y1 = g.y1 / scale, y2 = g.y2 / scale;
    double width = x2 - x1;

    lists.points.push_back({x1, y1, g.bndyBottom});
    lists.points.push_back({x2, y1, g.bndyBottom});
    lists.points.push_back({x2, y2, g.bndyTop});
    lists.points.push_back({x1, y2, g.bndyTop});
    lists.segments.push_back({0, 1, g.bndyBottom});
    lists.segments.push_back({1, 2, g.bndyTop});
    lists.segments.push_back({2, 3, g.bndyRight});
    lists.segments.push_back({3, 0, g.bndyLeft});
    lists.seeds.push_back(
        {x1 + 1e-4 * std::fabs(x1), y1 + 1e-4 * std::fabs(y1), g.windowEpsilon, 1});
    s.materials.entries.assign(2, MaterialEntry{});
    s.materials.entries[1].epsilon = g.windowEpsilon;

    auto nearSide = [&](double x) {
        if (std::fabs(x - x1) < 0.01 * width || std::fabs(x - x2) < 0.01 * width) return x * 0.9;
        return x;
    };
    int conductors = 0;
    int nextMarker = kMarkerFirstConductor;
    // Taken by reference because a dielectric box gets its material index written back.
    for (RaphaelBox& b : g.boxes) {
        double left = (b.cx - b.w / 2) / scale, right = (b.cx + b.w / 2) / scale;
        double bottom = (b.cy - b.h / 2) / scale, top = (b.cy + b.h / 2) / scale;
        if (b.conductorId == 0) {
            if (b.marker > 0) {
                // The region number is formed before the seed is added. The first dielectric finds
                // one seed and gets 2, the same index its material takes behind the two initial
                // entries.
                lists.seeds.push_back({b.cx / scale, b.cy / scale, b.epsilon,
                                       static_cast<int>(lists.seeds.size()) + 1});
                MaterialEntry e;
                e.epsilon = b.epsilon;
                s.materials.entries.push_back(e);
                b.regionIndex = static_cast<int>(s.materials.entries.size()) - 1;
            }
            left = nearSide(left);
            right = nearSide(right);
            // A dielectric contributes only its bottom and top as interface segments; its vertical
            // sides are not drawn.
            for (double y : {bottom, top}) {
                int p = sfemSetPoint(lists, left, y, 0);
                int q = sfemSetPoint(lists, right, y, 0);
                sfemSetSegment(lists, p, q, 0);
            }
            continue;
        }
        // More conductors than voltages ends the build, with the lists filled up to that point.
        if (++conductors > voltCount) {
            std::fputs("Number of conductors inconsistent, possible syntax error.\n", stderr);
            return kMeshFailure;
        }
        if (right - left > 0.9 * width) {
            left *= 0.9;
            right *= 0.9;
        }
        // Conductors are numbered consecutively in box order, and corners, edges and marker stay
        // together under that number.
        int marker = nextMarker++;
        int c[4] = {
            sfemSetPoint(lists, left, bottom, marker), sfemSetPoint(lists, right, bottom, marker),
            sfemSetPoint(lists, right, top, marker), sfemSetPoint(lists, left, top, marker)};
        for (int k = 0; k < 4; ++k) sfemSetSegment(lists, c[k], c[(k + 1) % 4], marker);
        lists.holes.push_back({(left + right) / 2, (bottom + top) / 2, 1});
    }
    s.materialCount = static_cast<int>(lists.seeds.size());
    s.conductorCount = conductors;
    s.boxCount = boxCount;
    return 0;
}
