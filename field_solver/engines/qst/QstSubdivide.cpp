// Skin-depth subdivision of the QST volume mode: each outline becomes rings of quadrilateral
// filaments whose thickness doubles inward (k delta, 2k delta, 4k delta ...) and a core.
#include "QstGeometry.h"
#include "QstTrace.h"

#include <cmath>

namespace {

// How many times the first ring may be halved before an outline stays one filament.
constexpr int kThinnerRings = 10;

QstVertex along(const QstPolygon& p, int edge, double s) {
    const int n = p.count();
    const QstVertex& a = p.vertices[static_cast<size_t>(edge)];
    const QstVertex& b = p.vertices[static_cast<size_t>((edge + 1) % n)];
    return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag};
}

// Fraction a of edge j in a ring: pieces = m + 1 equal ones, or, on the facing edge of a plane,
// one piece on each side of m - 1 equal ones in the middle 15 percent.
double fraction(int a, int m, bool planeFacing) {
    if (!planeFacing) return static_cast<double>(a) / (m + 1);
    if (a == 0) return 0;
    if (a == m + 1) return 1;
    return 0.425 + 0.15 * (a - 1) / (m - 1);
}

// The m + 1 quadrilaterals between edge j of the outer and the inner polygon.
void ringSegments(QstConductorEntry& entry, const QstPolygon& outer, const QstPolygon& inner,
                  int edge, int m, bool planeFacing) {
    const int level = qstTraceLevel();
    for (int a = 0; a <= m; ++a) {
        const double s0 = fraction(a, m, planeFacing), s1 = fraction(a + 1, m, planeFacing);
        if (level >= 3) qstTrace("QST> Segment %d/%d %g-%g\n", a, m + 1, s0, s1);
        QstPolygon quad;
        quad.vertices = {along(inner, edge, s0), along(outer, edge, s0), along(outer, edge, s1),
                         along(inner, edge, s1)};
        entry.polygons.push_back(std::move(quad));
        if (level >= 3) {
            qstTrace("QST> Adding subpolygon with %d polygons:\n",
                     static_cast<int>(entry.polygons.size()));
            qstDumpPolygon(entry.polygons.back());
        }
    }
}

// Rings and core of a one-polygon entry. facingEdge < 0 for a conductor (every edge cut into
// m + 1 pieces), else the only edge a plane cuts.
int subdivide(QstGeometry& g, QstConductorEntry& entry, bool plane) {
    const int level = qstTraceLevel();
    double k = 1;
    qstEnvReal("ORLA_QST_DELTAS", &k);
    if (entry.polygons.size() != 1)
        return qstError("Expecting single initial polygon for conductor");
    const QstPolygon outline = entry.polygons[0];
    const double delta = entry.skinDepth;
    const double area = qstPolygonArea(outline), perimeter = qstPerimeter(outline);
    const double ratio = area / (perimeter * delta * k);
    int facing = -1;
    if (level >= 2) {
        if (plane) {
            qstTrace("QST> plane skin depth = %g, perim = %g, area = %g p=%d\n", delta, perimeter,
                     area, static_cast<int>(ratio));
        } else {
            qstTrace("QST> skin depth = %g, perim = %g:%g delta, area = %g p=%d\n", delta,
                     perimeter, perimeter / delta, area, static_cast<int>(ratio));
            qstDumpPolygon(outline);
        }
    }
    if (plane) {
        const bool ground = outline.vertices[0].y < 1e-40;
        facing = ground ? 2 : 0;
        if (level >= 2) {
            qstTrace("QST> Plane-type%s\n", ground ? "ground" : "top");
            qstTrace("QST> plane subdiv = %d\n", 20);
        }
    }
    if (g.mode == kQstSurface || static_cast<long long>(ratio) == 0) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }

    const int base = plane ? 20 : (outline.count() <= 60 ? 20 : 0);
    if (!plane && level >= 2) qstTrace("QST> subdiv = %d\n", base);
    // The outline runs counter-clockwise (its signed area says so before this): an inward
    // offset by a skin depth that fails only finds edges shorter than the skin depth, at the
    // sharp ends of a thin outline. A thinner first ring follows the current there at least as
    // well; an outline that takes no ring at all stays one filament.
    QstPolygon inner;
    double first = k * delta;
    bool cut = qstOffsetPolygon(outline, first, &inner);
    for (int halving = 0; !cut && halving < kThinnerRings; ++halving) {
        first /= 2;
        cut = qstOffsetPolygon(outline, first, &inner);
    }
    if (!cut) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }
    entry.polygons.clear();
    QstPolygon outer = outline;
    for (int ring = 0;; ++ring) {
        if (level >= 2) {
            qstTrace("QST> Inner polygon [%d]:\n", ring);
            qstDumpPolygon(inner);
        }
        int m = ring < 31 ? base >> ring : 0;
        if (m % 2 == 1) ++m;
        for (int edge = 0; edge < outer.count(); ++edge) {
            if (plane && edge != facing)
                ringSegments(entry, outer, inner, edge, 0, false);
            else
                ringSegments(entry, outer, inner, edge, m, plane);
        }
        QstPolygon next;
        if (!qstOffsetPolygon(inner, first * std::ldexp(1.0, ring + 1), &next)) break;
        outer = std::move(inner);
        inner = std::move(next);
    }
    entry.polygons.push_back(std::move(inner));
    if (level >= 3) qstTrace("QST> No space left inside.\n");
    qstRegisterEntry(g, std::move(entry));
    return 0;
}

}  // namespace

int qstSubdivideConductor(QstGeometry& g, QstConductorEntry& entry) {
    return subdivide(g, entry, false);
}

int qstSubdividePlane(QstGeometry& g, QstConductorEntry& entry) {
    return subdivide(g, entry, true);
}
