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
// Cells of a strip too thin for rings: along it from each corner a piece as above, growing by
// half towards the middle; the current of a strip thinner than the skin depth varies over its
// whole width, and threefold growth left R scattered by 2 % as the first piece changed.
constexpr double kStripGrowth = 1.5;
// Outlines thinner than this many skin depths across their strip's frame take the strip's cells
// too: there the current of the two faces meets, the rings' pieces growing threefold along a
// side missed its spread over the width, and the rings' inward offsets carried a sharp end far
// inward with pieces slanting across it (a strip 2.4 skin depths thick came out 30 % high, a
// hexagon 2 to 5 um thick with ends 10 um long 9 to 12 %). Thicker, the rings do better, and
// so they do on an outline less than kStripAspect times longer than thick (round or square).
constexpr double kStripDepths = kCoreDepth;
constexpr double kStripAspect = 4;

QstVertex along(const QstPolygon& p, int edge, double s) {
    const int n = p.count();
    const QstVertex& a = p.vertices[static_cast<size_t>(edge)];
    const QstVertex& b = p.vertices[static_cast<size_t>((edge + 1) % n)];
    return {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag};
}

double edgeLength(const QstPolygon& p, int edge) {
    const QstVertex a = along(p, edge, 0), b = along(p, edge, 1);
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Whether the outline turns by kCornerTurn or more within `reach` of vertex v, along it both
// ways: a corner drawn round in several points is the corner it rounds for the sides it ends.
// (Counted at single vertices, the long faces of a strip whose corners turned 15 or 30 degrees
// a point ran from no corner and kept one piece a ring: its R came out 40 % high.)
bool isCorner(const QstPolygon& p, int v, double reach = 0) {
    const int n = p.count();
    double turn = std::fabs(qstTurn(p, v));
    for (int dir : {1, -1}) {
        double walked = 0;
        for (int k = 1; k < n && turn < kCornerTurn; ++k) {
            const int w = ((v + dir * k) % n + n) % n;
            walked += edgeLength(p, dir > 0 ? (w + n - 1) % n : w);
            if (walked > reach) break;
            turn += std::fabs(qstTurn(p, w));
        }
    }
    return turn >= kCornerTurn;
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

// Cells through the thickness of a plane too thin for rings, cut at `cuts` (m from the start
// of `edge`) between that edge and the one opposite it. As one filament its return spread
// evenly over the plane's whole width, and the R of a microstrip over a 0.25 um plane came out
// two fifths low.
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

// A strip's frame: u along its longest straight run of sides (the sides of one direction
// either way taken together, so that points on a side, the start vertex and the order change
// nothing), v across it.
struct Frame {
    double ux = 1, uy = 0;
    double u(const QstVertex& p) const { return p.x * ux + p.y * uy; }
    double v(const QstVertex& p) const { return p.y * ux - p.x * uy; }
    QstVertex at(double u, double v, int tag) const {
        return {u * ux - v * uy, u * uy + v * ux, tag};
    }
};

Frame stripFrame(const QstPolygon& p) {
    const int n = p.count();
    Frame best;
    double longest = -1;
    for (int e = 0; e < n; ++e) {
        const double length = edgeLength(p, e);
        if (!(length > 0)) continue;
        const QstVertex a = along(p, e, 0), b = along(p, e, 1);
        double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        if (ux < 0 || (ux == 0 && uy < 0)) {
            ux = -ux;
            uy = -uy;
        }
        double run = 0;
        for (int f = 0; f < n; ++f) {
            const double lf = edgeLength(p, f);
            if (!(lf > 0)) continue;
            const QstVertex c = along(p, f, 0), d = along(p, f, 1);
            if (std::fabs((d.x - c.x) * ux + (d.y - c.y) * uy) / lf > 1 - 1e-9) run += lf;
        }
        if (run > longest * (1 + 1e-9)) {
            longest = run;
            best.ux = ux;
            best.uy = uy;
        }
    }
    return best;
}

// The outline in its strip's frame: its points there (u, v in x, y) and their extents.
struct Strip {
    Frame frame;
    std::vector<QstVertex> local;
    double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
};

Strip inStripFrame(const QstPolygon& p) {
    Strip s;
    s.frame = stripFrame(p);
    for (const QstVertex& q : p.vertices) {
        s.local.push_back({s.frame.u(q), s.frame.v(q), q.tag});
        s.u0 = std::min(s.u0, s.local.back().x);
        s.u1 = std::max(s.u1, s.local.back().x);
        s.v0 = std::min(s.v0, s.local.back().y);
        s.v1 = std::max(s.v1, s.local.back().y);
    }
    return s;
}

// Whether the outline is a strip thinner than `depth` across its frame and at least
// kStripAspect times longer than thick.
bool thinAcross(const QstPolygon& p, double depth) {
    const Strip s = inStripFrame(p);
    const double thickness = s.v1 - s.v0;
    return thickness < depth && s.u1 - s.u0 >= kStripAspect * thickness;
}

// The part of `p` (in the frame's coordinates, u and v in x and y) on the side of the line
// `coordinate` (0 u, 1 v) = c that `keepAbove` names.
std::vector<QstVertex> clipped(const std::vector<QstVertex>& p, int coordinate, double c,
                               bool keepAbove) {
    std::vector<QstVertex> out;
    const size_t n = p.size();
    auto value = [&](const QstVertex& q) { return coordinate == 0 ? q.x : q.y; };
    auto inside = [&](const QstVertex& q) { return keepAbove ? value(q) >= c : value(q) <= c; };
    for (size_t k = 0; k < n; ++k) {
        const QstVertex &a = p[k], &b = p[(k + 1) % n];
        const bool ina = inside(a), inb = inside(b);
        if (ina) out.push_back(a);
        if (ina != inb) {
            const double s = (c - value(a)) / (value(b) - value(a));
            QstVertex cut{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag};
            if (coordinate == 0)
                cut.x = c;
            else
                cut.y = c;
            out.push_back(cut);
        }
    }
    return out;
}

// Cuts (from 0) across [0, length]: at each stop, and graded from every stop both ways as a
// side is from its corners.
std::vector<double> stopCuts(const std::vector<double>& stops, double piece) {
    std::vector<double> cuts;
    for (size_t k = 0; k + 1 < stops.size(); ++k) {
        if (k > 0) cuts.push_back(stops[k]);
        const double length = stops[k + 1] - stops[k];
        gradedRun(cuts, stops[k], stops[k] + length / 2, piece, kStripGrowth);
        gradedRun(cuts, stops[k + 1], stops[k] + length / 2, piece, kStripGrowth);
        cuts.push_back(stops[k] + length / 2);
    }
    return cuts;
}

// The cells of a strip: across it at its corners and its ends, graded from them both ways, and
// through its thickness in layers graded from both faces as the rings are. As one filament
// a strip too thin for rings spread its current evenly over its width; cells that each
// slanted across the thickness from one side's cut to the other's left a 0.2 um trapezoid 6 %
// low (its slanted ends, wedges 10 um long, lay in cells slanting across the whole wedge) and
// a 1 um one 16 %. Cut in the strip's own frame, each cell follows the taper of an end as it
// is, and outlines of any side count take the same cells.
std::vector<QstPolygon> stripCells(const QstPolygon& outline, double delta, double k) {
    const Strip strip = inStripFrame(outline);
    const Frame& frame = strip.frame;
    const std::vector<QstVertex>& local = strip.local;
    const double u0 = strip.u0, u1 = strip.u1, v0 = strip.v0, v1 = strip.v1;
    const double piece = kFirstPiece * k * delta;
    // The corners along the strip, where its current crowds, and its two ends; corners
    // nearer each other than a piece make one.
    std::vector<double> corners{0, u1 - u0};
    for (int c = 0; c < outline.count(); ++c)
        if (isCorner(outline, c, (v1 - v0) / 2))
            corners.push_back(local[static_cast<size_t>(c)].x - u0);
    std::sort(corners.begin(), corners.end());
    std::vector<double> stops;
    for (double c : corners)
        if (stops.empty() || c - stops.back() >= piece) stops.push_back(c);
    if (u1 - u0 - stops.back() > 0) {
        if (stops.size() > 1 && u1 - u0 - stops.back() < piece) stops.pop_back();
        stops.push_back(u1 - u0);
    }
    const std::vector<double> su = fractions(stopCuts(stops, piece), u1 - u0);
    // Through the thickness: layers graded from both faces as the rings are.
    const double thickness = v1 - v0;
    std::vector<double> across;
    gradedRun(across, 0, thickness / 2, kFirstRing * k * delta, kRingGrowth);
    gradedRun(across, thickness, thickness / 2, kFirstRing * k * delta, kRingGrowth);
    if (!across.empty()) across.push_back(thickness / 2);
    const std::vector<double> sv = fractions(across, thickness);
    const int layers = static_cast<int>(sv.size()) - 1;
    // Narrower than two edge pieces (only the middle cut) and one layer thick, its current
    // does not crowd: one filament.
    if (su.size() <= 3 && layers == 1) return {outline};
    const double area = qstPolygonArea(outline), same = 1e-12 * (u1 - u0);
    std::vector<QstPolygon> cells;
    for (size_t a = 0; a + 1 < su.size(); ++a) {
        const double ua = u0 + su[a] * (u1 - u0), ub = u0 + su[a + 1] * (u1 - u0);
        std::vector<QstVertex> column = local;
        if (a > 0) column = clipped(column, 0, ua, true);
        if (a + 2 < su.size()) column = clipped(column, 0, ub, false);
        for (int b = 0; b < layers; ++b) {
            const double va = v0 + thickness * sv[static_cast<size_t>(b)],
                         vb = v0 + thickness * sv[static_cast<size_t>(b) + 1];
            std::vector<QstVertex> cell = column;
            if (b > 0) cell = clipped(cell, 1, va, true);
            if (b + 1 < layers) cell = clipped(cell, 1, vb, false);
            QstPolygon filament;
            std::vector<QstVertex>& points = filament.vertices;
            for (const QstVertex& q : cell) {
                const QstVertex p = frame.at(q.x, q.y, q.tag);
                // A cut through a vertex gives it twice.
                if (points.empty() ||
                    std::hypot(p.x - points.back().x, p.y - points.back().y) > same)
                    points.push_back(p);
            }
            while (points.size() > 1 && std::hypot(points.front().x - points.back().x,
                                                   points.front().y - points.back().y) <= same)
                points.pop_back();
            // The tip of a tapered end may leave a layer's cell empty.
            if (filament.count() < 3 || qstPolygonArea(filament) <= 1e-9 * area) continue;
            cells.push_back(std::move(filament));
        }
    }
    if (cells.empty()) return {outline};
    return cells;
}

// Appends the strip's cells of `outline` to the entry.
void addStripCells(QstConductorEntry& entry, const QstPolygon& outline, double k) {
    const int level = qstTraceLevel();
    for (QstPolygon& cell : stripCells(outline, entry.skinDepth, k)) {
        entry.polygons.push_back(std::move(cell));
        if (level >= 3) {
            qstTrace("QST> Adding subpolygon with %d polygons:\n",
                     static_cast<int>(entry.polygons.size()));
            qstDumpPolygon(entry.polygons.back());
        }
    }
}

// A strip too thin for rings: its cells in place of its outline.
int thinStrip(QstGeometry& g, QstConductorEntry& entry, double k) {
    const QstPolygon outline = entry.polygons[0];
    entry.polygons.clear();
    addStripCells(entry, outline, k);
    qstRegisterEntry(g, std::move(entry));
    return 0;
}

// An outline too thin for rings: a plane cut through its thickness under the conductors, a
// strip across it.
int thinOutline(QstGeometry& g, QstConductorEntry& entry, bool plane, int facing, double k) {
    const QstPolygon& outline = entry.polygons[0];
    if (!plane) return thinStrip(g, entry, k);
    if (outline.count() != 4) {
        qstRegisterEntry(g, std::move(entry));
        return 0;
    }
    return throughThickness(g, entry, facing,
                            planeCuts(outline, facing, conductorSpans(g), entry.skinDepth));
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
    if (!plane && thinAcross(outline, kStripDepths * k * delta)) return thinStrip(g, entry, k);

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
                                  isCorner(outer, edge, length / 2),
                                  isCorner(outer, (edge + 1) % outer.count(), length / 2));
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
    // A core within half the core's depth, where the rings from opposite faces met, still
    // carries a fiftieth of the surface's current density and more: as one filament it spread
    // that evenly over the strip's width (a hexagon 9.6 skin depths thick came out 7 % high).
    // It takes a strip's cells; a deeper core carries too little to pay for them.
    if (!plane && depth < kCoreDepth / 2 * k * delta)
        addStripCells(entry, inner, k);
    else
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
