// Skin-depth subdivision of the QST volume mode: each outline becomes rings of quadrilateral
// filaments that follow it inward, thin at its faces and thicker towards a core, each ring cut
// along its sides into pieces that are short at the corners, where the current crowds, and
// longer towards the middle of a side.
#include "QstGeometry.h"
#include "QstTrace.h"

#include <algorithm>
#include <cmath>

namespace {

// How many times the first ring may be halved before an outline stays one filament.
constexpr int kThinnerRings = 10;
// Rings: the first a quarter of a skin depth, each further one 1.6 times the one before, down to
// this many skin depths, where the current has fallen below a thousandth of the surface's; the
// rest is one core. Rings of a skin depth doubling inward and sides cut into equal pieces left
// a 20 mm strip's R 9 % above the incremental-inductance rule (the current at its edges crowds
// within its thickness of them, in the first twentieth of each side).
constexpr double kFirstRing = 0.25;
constexpr double kRingGrowth = 1.6;
constexpr double kCoreDepth = 8;
// Pieces along a side: from each corner a piece as long as the ring is thick (a half skin depth
// at least), growing threefold towards the middle of the side. A vertex that turns the outline
// by less than this is no corner (the current of a round outline does not crowd there): a side
// between two such vertices stays one piece per ring.
constexpr double kFirstPiece = 0.5;
constexpr double kPieceGrowth = 3;
constexpr double kCornerTurn = 0.35;  // radians, 20 degrees

QstVertex along(const QstPolygon& p, int edge, double s) {
    const int n = p.count();
    const QstVertex& a = p.vertices[static_cast<size_t>(edge)];
    const QstVertex& b = p.vertices[static_cast<size_t>((edge + 1) % n)];
    return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag};
}

// Whether the outline turns by kCornerTurn or more at vertex v.
bool isCorner(const QstPolygon& p, int v) {
    const int n = p.count();
    const QstVertex& a = p.vertices[static_cast<size_t>((v + n - 1) % n)];
    const QstVertex& b = p.vertices[static_cast<size_t>(v)];
    const QstVertex& c = p.vertices[static_cast<size_t>((v + 1) % n)];
    const double ux = b.x - a.x, uy = b.y - a.y, wx = c.x - b.x, wy = c.y - b.y;
    return std::fabs(std::atan2(ux * wy - uy * wx, ux * wx + uy * wy)) >= kCornerTurn;
}

double edgeLength(const QstPolygon& p, int edge) {
    const QstVertex a = along(p, edge, 0), b = along(p, edge, 1);
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Positions (m from its start) of cuts graded from `from` towards `towards` on a side: cells of
// `first`, `growth` times that and so on, none nearer `towards` than half its cell.
void gradedRun(std::vector<double>& cuts, double from, double towards, double first,
               double growth) {
    const double span = std::fabs(towards - from), sign = towards > from ? 1 : -1;
    if (!(first > 0)) return;
    for (double at = first, cell = first; at < span - cell / 2; cell *= growth, at += cell)
        cuts.push_back(from + sign * at);
}

// Fractions 0 = s0 < s1 < ... < 1 of a side of length `length` from `cuts` (m from its start);
// a cut within a millionth of the side of another or of an end is left out. (A thousandth left
// out the corner pieces of a 20 mm side, whose first is a third of a micrometre.)
std::vector<double> fractions(std::vector<double> cuts, double length) {
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> s{0};
    for (double c : cuts) {
        const double f = c / length;
        if (f - s.back() > 1e-6 && 1 - f > 1e-6) s.push_back(f);
    }
    s.push_back(1);
    return s;
}

// Cuts along a side of `length` graded from the ends that are corners (`start`, `end`), where the
// current crowds; two runs meet in the middle and stop alike, so a side is its own mirror image,
// and a run from one corner alone goes on to the other end.
std::vector<double> cornerCuts(double length, double piece, bool start, bool end) {
    std::vector<double> cuts;
    const double middle = start && end ? length / 2 : start ? length : 0;
    if (start) gradedRun(cuts, 0, middle, piece, kPieceGrowth);
    if (end) gradedRun(cuts, length, middle, piece, kPieceGrowth);
    if (start && end) cuts.push_back(middle);
    return cuts;
}

// The quadrilaterals between edge `edge` of the outer and of the inner polygon, cut at `s`.
void ringSegments(QstConductorEntry& entry, const QstPolygon& outer, const QstPolygon& inner,
                  int edge, const std::vector<double>& s) {
    const int level = qstTraceLevel();
    const int pieces = static_cast<int>(s.size()) - 1;
    for (int a = 0; a < pieces; ++a) {
        const double s0 = s[static_cast<size_t>(a)], s1 = s[static_cast<size_t>(a) + 1];
        if (level >= 3) qstTrace("QST> Segment %d/%d %g-%g\n", a, pieces, s0, s1);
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

struct Span {
    double x0, x1, y0, y1;
};

// The x ranges of the conductors registered so far (the planes follow them).
std::vector<Span> conductorSpans(const QstGeometry& g) {
    std::vector<Span> spans;
    for (const QstConductorEntry& e : g.entries) {
        if (e.plane) continue;
        Span s{1e300, -1e300, 1e300, -1e300};
        for (const QstPolygon& p : e.polygons)
            for (const QstVertex& v : p.vertices) {
                s.x0 = std::min(s.x0, v.x);
                s.x1 = std::max(s.x1, v.x);
                s.y0 = std::min(s.y0, v.y);
                s.y1 = std::max(s.y1, v.y);
            }
        if (s.x0 <= s.x1) spans.push_back(s);
    }
    return spans;
}

// Cuts (m from the start of the plane's facing edge, which runs in x) under the conductors:
// at each conductor's sides, and from them both ways cells of half the conductor's gap to the
// plane (a skin depth at least) growing threefold, where the return current spreads.
std::vector<double> planeCuts(const QstPolygon& edgeOf, int edge, const std::vector<Span>& spans,
                              double delta) {
    const QstVertex a = along(edgeOf, edge, 0), b = along(edgeOf, edge, 1);
    const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x), face = a.y;
    std::vector<double> xs;
    for (const Span& s : spans) {
        const double gap = std::max(std::min(std::fabs(s.y0 - face), std::fabs(s.y1 - face)), 0.0);
        const double first = std::max(delta, gap / 2);
        for (double side : {s.x0, s.x1}) {
            if (side <= lo || side >= hi) continue;
            xs.push_back(side);
            gradedRun(xs, side, lo, first, kPieceGrowth);
            gradedRun(xs, side, hi, first, kPieceGrowth);
        }
    }
    // Distances along the edge from its start vertex.
    std::vector<double> cuts;
    for (double x : xs) cuts.push_back(b.x > a.x ? x - a.x : a.x - x);
    return cuts;
}

// Cells through the thickness of an outline too thin for rings, cut at `cuts` (m from the start
// of `edge`) between that edge and the one opposite it. As one filament its current spread
// evenly: a plane's return over the plane's whole width, a thin strip's over its own, and the
// R of a microstrip over a 0.25 um plane came out two fifths low.
int throughThickness(QstGeometry& g, QstConductorEntry& entry, int edge,
                     const std::vector<double>& cuts) {
    const QstPolygon outline = entry.polygons[0];
    const int n = outline.count();
    // The edge's ends moved onto the opposite edge's (a quadrilateral's), so that the
    // quadrilaterals between the two span the thickness.
    QstPolygon across = outline;
    across.vertices[static_cast<size_t>(edge)] =
        outline.vertices[static_cast<size_t>((edge + 3) % n)];
    across.vertices[static_cast<size_t>((edge + 1) % n)] =
        outline.vertices[static_cast<size_t>((edge + 2) % n)];
    entry.polygons.clear();
    ringSegments(entry, outline, across, edge, fractions(cuts, edgeLength(outline, edge)));
    qstRegisterEntry(g, std::move(entry));
    return 0;
}

// An outline of four sides too thin for rings: cells through it, cut along its longest side as
// a ring's side is, or for a plane under the conductors; any other outline stays one filament.
int thinOutline(QstGeometry& g, QstConductorEntry& entry, bool plane, int facing, double k) {
    const QstPolygon& outline = entry.polygons[0];
    if (outline.count() != 4) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }
    if (plane)
        return throughThickness(g, entry, facing,
                                planeCuts(outline, facing, conductorSpans(g), entry.skinDepth));
    int edge = 0;
    for (int e = 1; e < 4; ++e)
        if (edgeLength(outline, e) > edgeLength(outline, edge)) edge = e;
    const double length = edgeLength(outline, edge);
    const std::vector<double> cuts =
        cornerCuts(length, kFirstPiece * k * entry.skinDepth, true, true);
    // Narrower than two edge pieces (only the middle cut), its current does not crowd: one
    // filament.
    if (cuts.size() < 2) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }
    return throughThickness(g, entry, edge, cuts);
}

// Rings and core of a one-polygon entry; a plane's rings are cut only along its facing edge.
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
        if (level >= 2) qstTrace("QST> Plane-type%s\n", ground ? "ground" : "top");
    }
    if (g.mode == kQstSurface) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }
    if (static_cast<long long>(ratio) == 0) return thinOutline(g, entry, plane, facing, k);

    // The outline runs counter-clockwise (its signed area says so before this): an inward
    // offset that fails only finds edges shorter than the ring, at the sharp ends of a thin
    // outline. A thinner first ring follows the current there at least as well; an outline
    // that takes no ring at all stays one filament.
    QstPolygon inner;
    double first = kFirstRing * k * delta;
    bool cut = qstOffsetPolygon(outline, first, &inner);
    for (int halving = 0; !cut && halving < kThinnerRings; ++halving) {
        first /= 2;
        cut = qstOffsetPolygon(outline, first, &inner);
    }
    if (!cut) return thinOutline(g, entry, plane, facing, k);
    const std::vector<Span> spans = plane ? conductorSpans(g) : std::vector<Span>{};
    entry.polygons.clear();
    QstPolygon outer = outline;
    double thickness = first, depth = first;
    for (int ring = 0;; ++ring) {
        if (level >= 2) {
            qstTrace("QST> Inner polygon [%d]:\n", ring);
            qstDumpPolygon(inner);
        }
        for (int edge = 0; edge < outer.count(); ++edge) {
            const double length = edgeLength(outer, edge);
            std::vector<double> cuts;
            if (plane && edge == facing) {
                cuts = planeCuts(outer, edge, spans, delta);
            } else if (!plane) {
                cuts = cornerCuts(length, std::max(kFirstPiece * k * delta, thickness),
                                  isCorner(outer, edge),
                                  isCorner(outer, (edge + 1) % outer.count()));
            }
            ringSegments(entry, outer, inner, edge, fractions(cuts, length));
        }
        if (depth >= kCoreDepth * k * delta) break;
        thickness *= kRingGrowth;
        QstPolygon next;
        if (!qstOffsetPolygon(inner, thickness, &next)) break;
        depth += thickness;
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
