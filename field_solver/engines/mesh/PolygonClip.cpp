// Clipper works on integers: every coordinate is multiplied by one power of two chosen from the
// largest magnitude of the call, and a vertex that equals an input vertex is mapped back to the
// exact double it came from, so that clipped corners stay bit-identical to the input.
#include "PolygonSet.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// One frame serves one clip call: the constructor must see both operands so they share one scale,
// and toPaths must run on the inputs before toContour, because it fills the map that toContour
// looks vertices up in.
class IntegerFrame {
public:
    explicit IntegerFrame(std::initializer_list<const PolygonSet*> sets) {
        double largest = 0.0;
        for (const PolygonSet* set : sets)
            for (const Contour& c : *set)
                for (int i = 0; i < c.vertexCount(); ++i)
                    largest = std::max({largest, std::fabs(c.x[i]), std::fabs(c.y[i])});
        // 2^50 leaves Clipper's 62-bit range room for its intermediate products.
        int exponent = 50 - (largest > 0.0 ? static_cast<int>(std::ceil(std::log2(largest))) : 0);
        // A largest magnitude of 3 has a rounded-up log2 of 2, so the exponent is 48 and scaled
        // coordinates stay within 2^50. The clamp keeps the factor finite and non-zero for extreme
        // inputs.
        factor_ = std::ldexp(1.0, std::clamp(exponent, -900, 900));
    }

    // Contours go in with the turning sense they were written in and the hole flag is not read, so
    // an inner boundary cuts a hole only if it winds against its outer contour.
    Paths toPaths(const PolygonSet& set) {
        Paths paths;
        for (const Contour& c : set) {
            if (c.vertexCount() < 3) continue;
            Path path;
            for (int i = 0; i < c.vertexCount(); ++i) path.push_back(toInt(c.x[i], c.y[i]));
            paths.push_back(std::move(path));
        }
        return paths;
    }

    Contour toContour(const Path& path) const {
        Contour c;
        for (const IntPoint& p : path) {
            // Vertices that clipping creates, such as the crossing of two edges, have no entry and
            // are scaled back instead.
            auto it = exact_.find({p.X, p.Y});
            if (it != exact_.end()) {
                c.x.push_back(it->second.first);
                c.y.push_back(it->second.second);
            } else {
                c.x.push_back(static_cast<double>(p.X) / factor_);
                c.y.push_back(static_cast<double>(p.Y) / factor_);
            }
        }
        // Clipper gives outer contours positive area and holes negative, so the sign alone tells
        // them apart.
        c.hole = ClipperLib::Area(path) < 0;
        return c;
    }

private:
    IntPoint toInt(double x, double y) {
        IntPoint p(static_cast<cInt>(std::llround(x * factor_)),
                   static_cast<cInt>(std::llround(y * factor_)));
        // emplace keeps the first entry: inputs that round to the same integer point all come back
        // as the one recorded first.
        exact_.emplace(std::make_pair(p.X, p.Y), std::make_pair(x, y));
        return p;
    }

    double factor_ = 1.0;
    std::map<std::pair<cInt, cInt>, std::pair<double, double>> exact_;
};

Paths execute(const Paths& subject, const Paths& clip, ClipperLib::ClipType type) {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);  // touching pieces come back as separate contours
    clipper.AddPaths(subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(clip, ClipperLib::ptClip, true);
    Paths result;
    // Non-zero filling on both operands makes overlapping contours of equal turning sense count as
    // their union.
    clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return result;
}

// The mapping goes by name because the numbers differ: cast directly, ClipOp::Union (3) would
// select Clipper's exclusive-or.
ClipperLib::ClipType clipType(ClipOp op) {
    switch (op) {
        case ClipOp::Difference:
            return ClipperLib::ctDifference;
        case ClipOp::Intersection:
            return ClipperLib::ctIntersection;
        case ClipOp::Union:
            break;
    }
    return ClipperLib::ctUnion;
}

}  // namespace

Contour rectangleContour(double left, double bottom, double right, double top, double epsilon) {
    Contour c;
    c.epsilon = epsilon;
    c.x = {left, right, right, left};
    c.y = {bottom, bottom, top, top};
    return c;
}

PolygonSet clipPolygons(const PolygonSet& subject, const PolygonSet& clip, ClipOp op) {
    IntegerFrame frame({&subject, &clip});
    Paths result = execute(frame.toPaths(subject), frame.toPaths(clip), clipType(op));
    PolygonSet out;
    for (const Path& path : result) out.push_back(frame.toContour(path));
    return out;
}

// A square from 0 to 4 with a square hole from 1 to 3 has heights 0, 1, 3 and 4: one piece below
// the hole, two beside it and one above. The pieces have no holes and carry default fields.
PolygonSet stripDifference(const PolygonSet& subject, const PolygonSet& clip) {
    // Scan beams: between consecutive vertex heights no edge starts or ends, so the region is
    // a row of trapezoids bounded by the edges that cross the beam, found by the non-zero
    // winding of those edges (outer contours counter-clockwise, holes clockwise).
    PolygonSet difference = clipPolygons(subject, clip, ClipOp::Difference);
    struct Edge {
        double xa, ya, xb, yb;
        int winding;
        double xAt(double y) const {
            // End points are returned without interpolation, so pieces meeting at a vertex share
            // its exact x and the apex tests below can compare with ==.
            if (y == ya) return xa;
            if (y == yb) return xb;
            return xa + (y - ya) * (xb - xa) / (yb - ya);
        }
    };
    std::vector<Edge> edges;
    std::vector<double> heights;
    for (const Contour& c : difference) {
        int n = c.vertexCount();
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            heights.push_back(c.y[i]);
            // Horizontal edges only contribute their heights; as an Edge they would make xAt
            // divide by zero.
            if (c.y[i] == c.y[j]) continue;
            if (c.y[i] < c.y[j])
                edges.push_back({c.x[i], c.y[i], c.x[j], c.y[j], 1});
            else
                edges.push_back({c.x[j], c.y[j], c.x[i], c.y[i], -1});
        }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());

    PolygonSet pieces;
    for (size_t k = 0; k + 1 < heights.size(); ++k) {
        double y0 = heights[k], y1 = heights[k + 1], ym = (y0 + y1) / 2.0;
        std::vector<const Edge*> crossing;
        // Every vertex height is a beam limit, so an edge either spans the whole beam or stays out
        // of it.
        for (const Edge& e : edges)
            if (e.ya <= y0 && e.yb >= y1) crossing.push_back(&e);
        // Edges that share a vertex have equal x on the beam's limit, so they are ordered at
        // mid-height, where they have separated.
        std::sort(crossing.begin(), crossing.end(),
                  [&](const Edge* a, const Edge* b) { return a->xAt(ym) < b->xAt(ym); });
        int winding = 0;
        const Edge* left = nullptr;
        for (const Edge* e : crossing) {
            int before = winding;
            winding += e->winding;
            if (before == 0 && winding != 0) left = e;
            if (before != 0 && winding == 0 && left != nullptr) {
                Contour t;
                double ll = left->xAt(y0), lr = e->xAt(y0), ur = e->xAt(y1), ul = left->xAt(y1);
                t.x = {ll, lr, ur, ul};
                t.y = {y0, y0, y1, y1};
                if (ul == ur) {  // apex on top
                    t.x.pop_back();
                    t.y.pop_back();
                } else if (ll == lr) {  // apex at the bottom
                    t.x = {ll, ur, ul};
                    t.y = {y0, y1, y1};
                }
                // Corners run counter-clockwise, so a real piece has positive area; a zero-width
                // one is dropped here.
                if (contourArea(t) > 0.0) pieces.push_back(std::move(t));
            }
        }
    }
    return pieces;
}

// Counts the edges crossed by a ray towards larger x. The half-open height test counts a vertex on
// the ray once and skips horizontal edges, so the division is never by zero. For an upright
// rectangle, points on the left and bottom sides are inside, those on the right and top sides
// outside.
bool contourContains(const Contour& contour, double x, double y) {
    int n = contour.vertexCount();
    if (n < 3) return false;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        double yi = contour.y[i], yj = contour.y[j];
        if ((yi > y) != (yj > y)) {
            double xc = contour.x[j] + (y - yj) * (contour.x[i] - contour.x[j]) / (yi - yj);
            if (x < xc) inside = !inside;
        }
    }
    return inside;
}

// Shoelace sum, signed: positive for counter-clockwise contours, negative for clockwise ones, zero
// for an empty one. stripDifference relies on the sign.
double contourArea(const Contour& contour) {
    double sum = 0.0;
    int n = contour.vertexCount();
    for (int i = 0, j = n - 1; i < n; j = i++)
        sum += contour.x[j] * contour.y[i] - contour.x[i] * contour.y[j];
    return sum / 2.0;
}
