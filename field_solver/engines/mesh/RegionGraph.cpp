// From the region sets to a conforming graph: raw points and segments of the window, the
// conductors and the pieces, merged, split where points lie on segments, and cleared of
// interfaces between equal materials.
#include "RegionBuilderSteps.h"
#include "RunRecords.h"
#include "outputs/OutputTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

// Coordinates here are divided by the geometry scale, so this tolerance is in scaled units. It
// decides whether a segment counts as horizontal or vertical and whether a point lies on it.
constexpr double kEdgeTol = 1e-9;

// The start index is taken before the points are appended, which lets segments refer to the raw
// list. The modulo closes the chain: with 4 points already present and 4 new ones, the last
// segment runs from 7 back to 4. Points and segments carry separate markers because a narrow piece
// marks its edges but not its corners.
void addClosedChain(RawGraph& raw, const Contour& c, int pointMarker, int segmentMarker) {
    int first = static_cast<int>(raw.points.size());
    int n = c.vertexCount();
    for (int i = 0; i < n; ++i) raw.points.push_back({c.x[i], c.y[i], pointMarker});
    for (int i = 0; i < n; ++i)
        raw.segments.push_back({first + i, first + (i + 1) % n, segmentMarker});
}

// Hole of a conductor contour: the mean of its vertices when inside, else the mean of the
// first vertex triple whose mean is inside (the last one tried when none is).
GeomHole conductorHole(const Contour& c, double scale) {
    int n = c.vertexCount();
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += c.x[i] / n;
        my += c.y[i] / n;
    }
    if (!contourContains(c, mx, my)) {
        // The plain mean can fall outside a concave outline such as a U. The mean of three
        // neighbouring vertices is tried instead, with the modulo wrapping at both ends of the
        // contour.
        for (int i = 0; i < n; ++i) {
            int before = (i + n - 1) % n, after = (i + 1) % n;
            mx = (c.x[before] + c.x[i] + c.x[after]) / 3.0;
            my = (c.y[before] + c.y[i] + c.y[after]) / 3.0;
            if (contourContains(c, mx, my)) break;
        }
    }
    return {mx, my, sfemFourVertexTest(c, scale) ? 1 : -1};
}

// Merge distance in scaled units. With a decimal count set, it is two thirds of the last decimal
// divided by the scale: 3 decimals at scale 2 give 0.001 / 3, about 3.3e-4. Missing settings or a
// count below 1 give 1e-6.
double geometryDecimalTolerance(const ModelSettings* settings, double scale) {
    int decimals = settings != nullptr ? settings->SFEMGEODECIMAL : 0;
    if (decimals < 1) return 1e-6;
    return std::pow(10.0, -decimals) / (1.5 * scale);
}

int writeTableFile(const SfemMeshContext& ctx, const PolygonSet& regions) {
    std::string base = ctx.settings != nullptr ? ctx.settings->rlgcfile : "";
    // The extension is cut at the last dot, so "out.rlgc" leads to "out_table.dat".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    // Only as a file of its own: never through a link into another file.
    const std::string path = base + "_table.dat";
    std::string refused;
    std::FILE* f = outputs::OpenFileInPlace(path, &refused);
    if (f == nullptr) {
        std::fprintf(stderr, "Cannot open table file to write. %s: %s\n", path.c_str(),
                     refused.c_str());
        return kMeshFailure;
    }
    for (const RegionSeed& seed : ctx.lists.seeds)
        std::fprintf(f, "%d \t %le\t%le\t%le\n", seed.region, seed.x, seed.y, seed.epsilon);
    // Region i is printed as i + 2 because the material table keeps entries 0 and 1 for itself and
    // files the permittivity of regions[i] at i + 2.
    for (size_t i = 0; i < regions.size(); ++i)
        if (regions[i].flag != 1)
            std::fprintf(f, "=> Unused polygon region => %d \t %le \t\n", static_cast<int>(i) + 2,
                         regions[i].epsilon);
    std::fclose(f);
    return 0;
}

// Undirected segment key: the smaller index comes first, so 7-3 and 3-7 meet in the same map
// entry.
struct PairKey {
    int lo, hi;
    bool operator<(const PairKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
};

PairKey keyOf(int a, int b) {
    return {std::min(a, b), std::max(a, b)};
}

// Rebuilds the segment list through an ordered map of end pairs; cut(segment) returns the
// inner points of the segment in chain order, or nothing to keep it whole.
template <typename Cut>
void splitSegments(GeometryLists& lists, Cut cut) {
    std::map<PairKey, int> tree;
    // Zero-length parts are dropped. When two parts share both ends, an interface marker gives way
    // to a nonzero one, while any other marker already stored stays, so a conductor or window edge
    // is not overwritten by an interface.
    auto put = [&](int a, int b, int marker) {
        if (a == b) return;
        auto [it, added] = tree.emplace(keyOf(a, b), marker);
        if (!added && isInterfaceMarker(it->second) && marker != 0) it->second = marker;
    };
    for (size_t k = lists.segments.size(); k-- > 0;) {
        GeomSegment s = lists.segments[k];
        std::vector<int> inner = cut(s);
        if (inner.empty()) {
            put(s.a, s.b, s.marker);
            continue;
        }
        // Chain from the left end through the inner points (sorted by x).
        int left = lists.points[s.a].x <= lists.points[s.b].x ? s.a : s.b;
        // The inner points come sorted by rising x, so the chain has to start at the left end
        // whatever the direction of the segment. For ends 5 (x=3) and 2 (x=0) with inner points 7
        // (x=1) and 9 (x=2), the parts are 2-7, 7-9 and 9-5.
        int right = left == s.a ? s.b : s.a;
        int from = left;
        for (int p : inner) {
            put(from, p, s.marker);
            from = p;
        }
        put(from, right, s.marker);
    }
    // The list is replaced only after every segment has been cut. It comes back ordered by end
    // pair with the lower index first, so earlier segment positions and directions do not survive
    // this call.
    lists.segments.clear();
    for (const auto& [key, marker] : tree) lists.segments.push_back({key.lo, key.hi, marker});
}

std::vector<int> sortedByX(const GeometryLists& lists, std::vector<int> points) {
    std::sort(points.begin(), points.end(),
              [&](int a, int b) { return lists.points[a].x < lists.points[b].x; });
    return points;
}

}  // namespace

// Marks pieces lower than 0.15 in unscaled units, hence the division by scale. A piece level with
// a conductor is spared if it is at least half as high as the shortest outline side. At scale 10
// the limit is 0.015: with a shortest side of 0.018, a piece 0.01 high is spared beside a
// conductor and marked elsewhere. Must run before the pieces enter the raw graph, which copies
// their markers.
void sfemMarkNarrowPieces(PolygonSet& pieces, const std::vector<ConductorOutline>& outlines,
                          double scale) {
    double smallestSide = 1e30;
    for (const ConductorOutline& o : outlines)
        for (int k = 0; k < 4; ++k) {
            int n = (k + 1) % 4;
            double side = std::hypot(o.x[n] - o.x[k], o.y[n] - o.y[k]);
            // Sides of zero length are left out, otherwise a degenerate outline would bring the
            // limit to zero and spare every piece level with a conductor.
            if (side > 0.0) smallestSide = std::min(smallestSide, side);
        }
    int next = kNarrowMarkerBase - 1;
    for (Contour& piece : pieces) {
        double low = *std::min_element(piece.y.begin(), piece.y.end());
        double high = *std::max_element(piece.y.begin(), piece.y.end());
        double height = high - low;
        if (height >= 0.15 / scale) continue;
        bool besideConductor = false;
        for (const ConductorOutline& o : outlines) {
            double ob = *std::min_element(o.y, o.y + 4), ot = *std::max_element(o.y, o.y + 4);
            // Only the y ranges are compared, with touching counted as beside; the distance in x
            // plays no part.
            if (ob <= high + kPointIdentity && ot >= low - kPointIdentity) besideConductor = true;
        }
        if (besideConductor && height >= smallestSide / 2.0) continue;
        // Each marked piece takes its own number, counting down, so the edges of different narrow
        // pieces stay distinguishable.
        piece.narrowMarker = next--;
    }
}

// Fills ctx.lists with merged points and unique segments. The raw list must begin with the four
// window corners, because indices below 4 are treated as such further down. Order matters
// throughout: the first of several coincident points gives the position, and the first of several
// equal segments gives the marker unless a rule below replaces it.
int sfemMergePointsSegments(SfemMeshContext& ctx, const RawGraph& raw, const RegionWindow& window,
                            double tol) {
    if (raw.points.empty() || raw.segments.empty()) {
        std::fputs("Input geometry is in error", stderr);
        return kMeshFailure;
    }
    GeometryLists& lists = ctx.lists;
    // Translates raw point indices to merged ones; the segment pass relies on it being complete.
    std::vector<int> map(raw.points.size(), -1);
    lists.points.push_back(raw.points[0]);
    map[0] = 0;
    for (size_t i = 1; i < raw.points.size(); ++i) {
        GeomPoint p = raw.points[i];
        bool onSide = std::fabs(p.x - window.xmin) <= tol || std::fabs(p.x - window.xmax) <= tol;
        if (onSide) {
            for (const ConductorOutline& o : lists.outlines) {
                bool c0 = std::fabs(o.x[0] - p.x) <= tol, c2 = std::fabs(o.x[2] - p.x) <= tol;
                double lo = std::min(o.y[0], o.y[2]), hi = std::max(o.y[0], o.y[2]);
                // A point on a window side, strictly within the height of a conductor that touches
                // that side, is moved to the conductor's far side at the height of corner 2. For
                // corners (0,1), (2,1), (2,3), (0,3) and xmin = 0, the point (0,2) becomes (2,3).
                // Corners 0 and 2 are taken as diagonal opposites.
                if ((c0 || c2) && p.y > lo + tol && p.y < hi - tol) {
                    p.x = c0 ? o.x[2] : o.x[0];
                    p.y = o.y[2];
                    break;
                }
            }
        }
        int same = -1;
        for (size_t k = 0; k < lists.points.size(); ++k) {
            const GeomPoint& q = lists.points[k];
            bool mx = std::fabs(q.x - p.x) <= tol, my = std::fabs(q.y - p.y) <= tol;
            if (mx && my) {
                same = static_cast<int>(k);
                break;
            }
            // A point that agrees in one coordinate only takes over that coordinate, so nearly
            // aligned points become exactly aligned. With a tolerance of 0.01, (1.004, 5) next to
            // (1, 2) becomes (1, 5). The changed point is what later candidates are compared with.
            if (mx) p.x = q.x;
            if (my) p.y = q.y;
        }
        if (same < 0) {
            lists.points.push_back(p);
            same = static_cast<int>(lists.points.size()) - 1;
        } else if (same < 4 && p.marker > 2) {
            lists.points[same].marker = p.marker;  // a conductor corner on a window corner
        }
        map[i] = same;
    }

    std::map<PairKey, int> kept;
    for (const GeomSegment& s : raw.segments) {
        int a = map[s.a], b = map[s.b];
        // Both ends merged into one point, so nothing is left of the segment.
        if (a == b) continue;
        auto it = kept.find(keyOf(a, b));
        if (it != kept.end()) {
            int& old = lists.segments[it->second].marker;
            // On a duplicate, a conductor marker replaces a window marker 1 or 2, and a
            // narrow-piece marker replaces a plain 0. In all other cases the earlier marker stays,
            // which is how conductor edges, added before the pieces, keep theirs.
            if ((s.marker > 2 && (old == 1 || old == 2)) ||
                (old == 0 && s.marker < kNarrowMarkerBase))
                old = s.marker;
            continue;
        }
        int marker = s.marker;
        int ma = lists.points[a].marker, mb = lists.points[b].marker;
        // A window edge whose two ends belong to the same conductor becomes part of that
        // conductor. If a plane with marker 3 covers the whole bottom, both bottom corners were
        // given 3 above, and the edge between them follows.
        if ((marker == 1 || marker == 2) && ma >= 3 && ma == mb) marker = ma;
        kept.emplace(keyOf(a, b), static_cast<int>(lists.segments.size()));
        lists.segments.push_back({a, b, marker});
    }
    return 0;
}

// Cuts horizontal interface segments at the points lying on them, so that neighbouring pieces with
// different corners share the same parts.
void sfemSplitHorizontalSegments(GeometryLists& lists) {
    splitSegments(lists, [&](const GeomSegment& s) {
        std::vector<int> inner;
        const GeomPoint &a = lists.points[s.a], &b = lists.points[s.b];
        if (!isInterfaceMarker(s.marker) || std::fabs(b.y - a.y) > kEdgeTol) return inner;
        double length = std::hypot(b.x - a.x, b.y - a.y);
        for (size_t k = 0; k < lists.points.size(); ++k) {
            const GeomPoint& p = lists.points[k];
            if (static_cast<int>(k) == s.a || static_cast<int>(k) == s.b) continue;
            if (std::fabs(p.y - a.y) > kEdgeTol) continue;
            double far =
                std::max(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
            // A point is strictly inside when even its farther end is nearer than the full length.
            // On a segment of length 10, a point at 4 has a farther distance of 6 and is taken;
            // one at 12 is not.
            if (far < length - kPointIdentity) inner.push_back(static_cast<int>(k));
        }
        return sortedByX(lists, inner);
    });
}

// Every slanted segment, not only a signal conductor's: the strip pieces put their corners on
// a grounded conductor's edges too, and a piece edge may pass a conductor corner that lies on
// it. Left whole, such a segment and a point a rounding off it make a sliver the mesher refines
// without end.
void sfemSplitConductorSegments(GeometryLists& lists) {
    splitSegments(lists, [&](const GeomSegment& s) {
        std::vector<int> inner;
        const GeomPoint &a = lists.points[s.a], &b = lists.points[s.b];
        double dx = b.x - a.x, dy = b.y - a.y;
        // Horizontal and vertical segments are left whole here. Passing this test also means the
        // squared length used as divisor below is not zero and that x orders the points along the
        // segment.
        if (std::fabs(dx) <= kEdgeTol || std::fabs(dy) <= kEdgeTol) return inner;
        // The cross product is the distance from the line times the length: relative to the
        // length squared on segments longer than the unit.
        const double tolerance = kEdgeTol * std::max(1.0, dx * dx + dy * dy);
        for (size_t k = 0; k < lists.points.size(); ++k) {
            const GeomPoint& p = lists.points[k];
            if (static_cast<int>(k) == s.a || static_cast<int>(k) == s.b) continue;
            double cross = dx * (p.y - a.y) - dy * (p.x - a.x);
            if (std::fabs(cross) >= tolerance) continue;
            // Position of the foot of the point along the segment, 0 at a and 1 at b. For (0,0) to
            // (4,3) and the point (2,1.5), the cross product is 0 and t is 12.5 / 25 = 0.5, so the
            // segment is cut there.
            double t = (dx * (p.x - a.x) + dy * (p.y - a.y)) / (dx * dx + dy * dy);
            if (t > 0.0 && t < 1.0) inner.push_back(static_cast<int>(k));
        }
        return sortedByX(lists, inner);
    });
}

// Drops horizontal interface segments that have the same permittivity on both sides. One sample at
// the midpoint speaks for the whole segment, so the splitting steps have to come first.
void sfemMergePolygons(GeometryLists& lists, const PolygonSet& regions, const RegionWindow& w,
                       bool keepEqual) {
    // Only the presence of the variable counts, not its value. It lifts the exemption for
    // interfaces that span the full window width.
    bool mergeAll = std::getenv("SFEM_POSTGPC_MERGE") != nullptr;
    auto regionAt = [&](double x, double y) -> const Contour* {
        // Searched from the back, so where regions overlap the later one decides.
        for (size_t i = regions.size(); i-- > 0;)
            if (!regions[i].hole && contourContains(regions[i], x, y)) return &regions[i];
        return nullptr;
    };
    std::vector<GeomSegment> keep;
    for (const GeomSegment& s : lists.segments) {
        const GeomPoint &a = lists.points[s.a], &b = lists.points[s.b];
        bool horizontal = std::fabs(b.y - a.y) <= kEdgeTol;
        if (!isInterfaceMarker(s.marker) || !horizontal) {
            keep.push_back(s);
            continue;
        }
        double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        if (!mergeAll && lo <= w.xmin + kEdgeTol && hi >= w.xmax - kEdgeTol) {
            keep.push_back(s);
            continue;
        }
        double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
        // The samples sit one point identity above and below the segment. If either finds no
        // region, or one with a permittivity of zero, the segment is kept.
        const Contour* above = regionAt(mx, my + kPointIdentity);
        const Contour* below = regionAt(mx, my - kPointIdentity);
        bool equal = above != nullptr && below != nullptr && above->epsilon != 0.0 &&
                     below->epsilon != 0.0 && std::fabs(above->epsilon - below->epsilon) <= 1e-9;
        // Two regions of one permittivity may still differ in loss: their interface stays
        // when asked; the cuts between pieces of one region go.
        if (!equal || (keepEqual && above != below)) keep.push_back(s);
    }
    lists.segments = std::move(keep);
}

// Runs the whole path from boxes to graph and fills the material table. Any step that returns a
// nonzero status ends it at once, leaving in ctx what was built so far.
int sfemClippingBuilder(SfemMeshContext& ctx, int /*boxCount*/, int dielectricCount) {
    FemState& s = ctx.state;
    GeometryLists& lists = ctx.lists;
    s.materials.entries.assign(2, MaterialEntry{});
    s.materials.entries[0].epsilon = s.materials.entries[1].epsilon = 1.0;
    // The scan may change the window and the box widths, so it has to come before the regions are
    // built from them.
    if (s.geomScan != 0) {
        int status = sfemScanGeometry(ctx, static_cast<int>(s.geometry.boxes.size()));
        if (status != 0) return status;
    }
    RegionSets sets;
    int status = sfemBuildRegions(ctx, dielectricCount, sets);
    if (status != 0) return status;
    const RegionWindow& w = sets.window;
    double scale = lists.scale;

    RawGraph raw;
    Contour window = rectangleContour(w.xmin, w.ymin, w.xmax, w.ymax, 1.0);
    // The window goes in first: its corners become points 0 to 3, which the merge step depends on.
    addClosedChain(raw, window, kMarkerNeumann, kMarkerNeumann);
    // The seed of region 1 lies 1% in from the left and top sides: (0.1, 4.95) for a window of 10
    // by 5 at the origin.
    lists.seeds.push_back(
        {w.xmin + 0.01 * (w.xmax - w.xmin), w.ymax - 0.01 * (w.ymax - w.ymin), 1.0, 1});

    // Conductors come before the pieces so that an edge shared by both keeps the conductor's
    // marker.
    for (const Contour& c : sets.conductors) {
        addClosedChain(raw, c, c.value, c.value);
        lists.holes.push_back(conductorHole(c, scale));
        ConductorOutline o{};
        if (c.vertexCount() == 4) {
            for (int k = 0; k < 4; ++k) {
                o.x[k] = c.x[k];
                o.y[k] = c.y[k];
            }
        } else if (c.vertexCount() > 4) {
            // Any other outline grades the mesh as its bounding box would: without one its
            // elements grew with the distance from its hole alone, and a chamfered strip
            // came out with more C than the box around it.
            const double x0 = *std::min_element(c.x.begin(), c.x.end());
            const double x1 = *std::max_element(c.x.begin(), c.x.end());
            const double y0 = *std::min_element(c.y.begin(), c.y.end());
            const double y1 = *std::max_element(c.y.begin(), c.y.end());
            const double bx[4] = {x0, x1, x1, x0}, by[4] = {y0, y0, y1, y1};
            for (int k = 0; k < 4; ++k) {
                o.x[k] = bx[k];
                o.y[k] = by[k];
            }
        } else {
            // A contour of fewer than four vertices keeps its hole but gets no outline, so it has
            // no say in the narrow-piece test.
            continue;
        }
        o.holeX = lists.holes.back().x;
        o.holeY = lists.holes.back().y;
        lists.outlines.push_back(o);
    }
    sfemMarkNarrowPieces(sets.pieces, lists.outlines, scale);
    for (const Contour& piece : sets.pieces) {
        addClosedChain(raw, piece, kMarkerInterface, piece.narrowMarker);
        double mx = 0, my = 0;
        for (int i = 0; i < piece.vertexCount(); ++i) {
            mx += piece.x[i] / piece.vertexCount();
            my += piece.y[i] / piece.vertexCount();
        }
        // The seed is the mean of the piece's vertices, and the region number comes from the piece
        // itself, so several pieces can feed one region.
        lists.seeds.push_back({mx, my, piece.epsilon, piece.value});
    }

    status = sfemMergePointsSegments(ctx, raw, w, geometryDecimalTolerance(ctx.settings, scale));
    if (status != 0) return status;
    sfemSplitHorizontalSegments(lists);
    sfemSplitConductorSegments(lists);
    sfemMergePolygons(lists, sets.regions, w, s.keepEqualInterfaces);

    s.materialCount = static_cast<int>(lists.seeds.size());
    s.conductorCount = static_cast<int>(sets.conductors.size());

    std::vector<MaterialEntry>& entries = s.materials.entries;
    // Permittivities are filed by region number, locations by seed index; the size has room for
    // both. Growing the table keeps the two entries set at the start.
    entries.resize(sets.regions.size() + lists.seeds.size() + 5);
    entries[1].epsilon = s.geometry.windowEpsilon;
    for (size_t i = 0; i < sets.regions.size(); ++i)
        entries[i + 2].epsilon = sets.regions[i].epsilon;
    for (size_t j = 0; j < lists.seeds.size(); ++j) {
        // Seeds are held in scaled coordinates and are turned back into input units for the table.
        entries[j].x = lists.seeds[j].x * scale;
        entries[j].y = lists.seeds[j].y * scale;
    }
    s.materials.materialCount = s.materialCount;

    if (std::getenv("FEM_MESH_DATA") != nullptr) {
        status = writeTableFile(ctx, sets.regions);
        if (status != 0) return status;
    }
    // The regions are moved out here, so the merge, the table and the optional file, which all
    // read them, must be finished.
    s.geometry.regions = std::move(sets.regions);
    lists.resetBounds();
    lists.scale = 1.0;
    lists.levels.clear();
    return 0;
}
