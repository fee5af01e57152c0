// Polygon helpers of the QST solver: area, perimeter, containment, crossing edges and the
// inward offset that cuts the skin-depth rings.
#include "QstGeometry.h"
#include "QstTrace.h"

#include <algorithm>
#include <cmath>

namespace {

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Sign of the turn a -> b -> c: 1 left, -1 right, 0 straight.
int orientation(const QstVertex& a, const QstVertex& b, const QstVertex& c) {
    // v is twice the signed area of the triangle abc. The cut-off grows with the square of the
    // lengths, as v does, so the verdict does not depend on the unit of the coordinates;
    // coinciding points give 0.
    const double v = cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
    const double scale =
        std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(c.x - a.x) + std::fabs(c.y - a.y);
    if (std::fabs(v) <= 1e-14 * scale * scale) return 0;
    return v > 0 ? 1 : -1;
}

// Tests only the bounding box of ab, so it holds just for a p already found collinear with a and
// b.
bool onSegment(const QstVertex& a, const QstVertex& b, const QstVertex& p) {
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

// Segments ab and cd cross or overlap (touching ends count).
bool segmentsMeet(const QstVertex& a, const QstVertex& b, const QstVertex& c, const QstVertex& d) {
    const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    // With no zero turn, each segment has its ends on opposite sides of the other's line: a proper
    // crossing. The tests below take the touching ends and collinear overlaps.
    if (o1 != o2 && o3 != o4 && o1 != 0 && o2 != 0 && o3 != 0 && o4 != 0) return true;
    if (o1 == 0 && onSegment(a, b, c)) return true;
    if (o2 == 0 && onSegment(a, b, d)) return true;
    if (o3 == 0 && onSegment(c, d, a)) return true;
    if (o4 == 0 && onSegment(c, d, b)) return true;
    return false;
}

}  // namespace

// Signed angle between the edges into and out of vertex v, positive for a left turn: (0,0), (1,0),
// (1,1) gives pi/2 at the middle vertex. v must be a valid index.
double qstTurn(const QstPolygon& p, int v) {
    const int n = p.count();
    const QstVertex& a = p.vertices[static_cast<size_t>((v + n - 1) % n)];
    const QstVertex& b = p.vertices[static_cast<size_t>(v)];
    const QstVertex& c = p.vertices[static_cast<size_t>((v + 1) % n)];
    const double ux = b.x - a.x, uy = b.y - a.y, wx = c.x - b.x, wy = c.y - b.y;
    return std::atan2(ux * wy - uy * wx, ux * wx + uy * wy);
}

// Shoelace sum, positive for a counterclockwise outline and negative for a clockwise one. The
// offset below relies on that sign.
double qstPolygonArea(const QstPolygon& p) {
    const int n = p.count();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QstVertex& a = p.vertices[i];
        const QstVertex& b = p.vertices[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

double qstPerimeter(const QstPolygon& p) {
    const int n = p.count();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const QstVertex& a = p.vertices[i];
        const QstVertex& b = p.vertices[(i + 1) % n];
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum;
}

// Counts the edges crossed by a ray toward +x; an odd count is inside, whichever way the outline
// runs. On the unit square at y = 0.5, x = 0 counts as inside and x = 1 as outside.
bool qstPointInPolygon(const QstPolygon& p, double x, double y) {
    const int n = p.count();
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const QstVertex& a = p.vertices[i];
        const QstVertex& b = p.vertices[j];
        // The strict comparison on both ends skips horizontal edges, so the division is never by
        // zero, and a vertex at height y is not counted twice where the outline passes through it.
        if ((a.y > y) != (b.y > y)) {
            const double xCross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < xCross) inside = !inside;
        }
    }
    return inside;
}

bool qstSelfIntersects(const QstPolygon& p) {
    const int n = p.count();
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // Neighbouring edges share a vertex by construction.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (segmentsMeet(p.vertices[i], p.vertices[(i + 1) % n], p.vertices[j],
                             p.vertices[(j + 1) % n]))
                return true;
        }
    return false;
}

// A positive d moves inward on a counterclockwise outline, whose interior lies left of its edges.
// A clockwise one fails the tests below. out is written only on success; of the input's data only
// the vertex tags are carried over.
bool qstOffsetPolygon(const QstPolygon& p, double d, QstPolygon* out) {
    const int n = p.count();
    if (n < 3) return false;
    QstPolygon result;
    result.vertices.resize(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const QstVertex& a = p.vertices[j];
        const QstVertex& b = p.vertices[(j + 1) % n];
        const QstVertex& c = p.vertices[(j + 2) % n];
        double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        if (lu <= 0 || lv <= 0) return false;
        ux /= lu, uy /= lu, vx /= lv, vy /= lv;
        // Both edges moved by d to their left; the new vertex is where the moved lines meet.
        const double px = a.x - uy * d, py = a.y + ux * d;
        const double qx = b.x - vy * d, qy = b.y + vx * d;
        // Sine of the turn at b, since both directions are unit vectors.
        const double det = cross(ux, uy, vx, vy);
        QstVertex& v = result.vertices[static_cast<size_t>((j + 1) % n)];
        v.tag = b.tag;
        if (std::fabs(det) < 1e-12 && ux * vx + uy * vy > 0) {
            // A straight vertex moves along the common normal.
            v.x = qx;
            v.y = qy;
        } else {
            // From p + s u = q + t v, crossed with v. Unit square, d = 0.1, corner (1,0): p =
            // (0,0.1), q = (0.9,0), det = 1, s = 0.9, so the new corner is (0.9,0.1).
            const double s = cross(qx - px, qy - py, vx, vy) / det;
            v.x = px + s * ux;
            v.y = py + s * uy;
        }
        // An edge that doubles straight back on the one before has det near 0 too but takes the
        // division; an infinite or NaN result ends here.
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    }
    for (const QstVertex& v : result.vertices)
        if (!qstPointInPolygon(p, v.x, v.y)) return false;
    // Past the middle of a symmetric outline the moved edges turn round and the result is the
    // outline mirrored, which passes every other test; each edge must keep its direction.
    for (int j = 0; j < n; ++j) {
        const QstVertex& a = p.vertices[static_cast<size_t>(j)];
        const QstVertex& b = p.vertices[static_cast<size_t>((j + 1) % n)];
        const QstVertex& c = result.vertices[static_cast<size_t>(j)];
        const QstVertex& e = result.vertices[static_cast<size_t>((j + 1) % n)];
        // Unit square with d = 0.7: the bottom edge would run from (0.7,0.7) to (0.3,0.7), a
        // product of -0.4. At d = 0.5 the edges shrink to points and the product is 0, refused as
        // well.
        if ((b.x - a.x) * (e.x - c.x) + (b.y - a.y) * (e.y - c.y) <= 0) return false;
    }
    const double area = qstPolygonArea(result);
    if (area > qstPolygonArea(p) || area < 0) return false;
    // A narrow neck between two wide parts can turn inside out while its vertices stay inside and
    // its edges keep their direction; only the crossing edges show it.
    if (qstSelfIntersects(result)) return false;
    *out = std::move(result);
    return true;
}

void qstDumpPolygon(const QstPolygon& p) {
    std::string text;
    char piece[96];
    std::snprintf(piece, sizeof piece, "[#%d global, %d points]{ ", p.globalIndex, p.count());
    text += piece;
    for (int i = 0; i < p.count(); ++i) {
        std::snprintf(piece, sizeof piece, "#%d(%g, %g) ", i, p.vertices[i].x, p.vertices[i].y);
        text += piece;
    }
    std::snprintf(piece, sizeof piece, "} Area=%g\n", qstPolygonArea(p));
    text += piece;
    // The whole outline goes out in one trace call, its area signed, so a clockwise outline shows
    // a negative one.
    qstTrace("%s", text.c_str());
}

void qstDumpGeometry(const QstGeometry& g) {
    qstTrace("%d conductors, %d groups, %d polygons\n", g.entryCount(), g.groupCount,
             g.polygonCount);
    for (const QstConductorEntry& e : g.entries) {
        qstTrace("skin depth = %g, group = %d, %d polygons\n", e.skinDepth, e.group,
                 static_cast<int>(e.polygons.size()));
        for (size_t k = 0; k < e.polygons.size(); ++k) {
            // No newline here: qstDumpPolygon continues this line and ends it.
            qstTrace("  Poly#%d ", static_cast<int>(k));
            qstDumpPolygon(e.polygons[k]);
        }
    }
}
