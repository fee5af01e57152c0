// The triangulator behind mtriTriangulate: CGAL's constrained Delaunay triangulation refined by
// CGAL's 2-D mesher under our shape and size test. This is the only file that includes CGAL.
#include "Mesher.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <CGAL/centroid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
struct FaceInfo {
    int index = -1;
    double attribute = 0.0;
    bool filled = false;
};
struct VertexInfo {
    int index = -1;   // input point number; -1 for a point the mesher added
    int number = -1;  // output number
    bool inDomain = false;
};
typedef CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, K> Vb;
typedef CGAL::Constrained_triangulation_face_base_2<K> Cfb;
typedef CGAL::Triangulation_face_base_with_info_2<FaceInfo, K, Cfb> Ifb;
typedef CGAL::Delaunay_mesh_face_base_2<K, Ifb> Fb;
typedef CGAL::Triangulation_data_structure_2<Vb, Fb> Tds;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_intersections_tag> CDT;
typedef CDT::Point Point;
typedef CDT::Face_handle Face_handle;
typedef CDT::Vertex_handle Vertex_handle;

// Shape bound (squared sine of the smallest angle) and the size test; a triangle that fails the
// size test is split before any that only fails the shape bound.
class SfemCriteria {
public:
    SfemCriteria(double sineBound, const MesherOptions& options,
                 const std::vector<MeshCorner>& corners)
        : b_(sineBound), options_(options), corners_(corners) {}

    struct Quality : public std::pair<double, double> {
        Quality() : std::pair<double, double>(0.0, 0.0) {}
        Quality(double sine, double size) : std::pair<double, double>(sine, size) {}
        double sine() const { return first; }
        double size() const { return second; }
        bool operator<(const Quality& q) const {
            if (size() > 1) return q.size() > 1 ? size() > q.size() : true;
            if (q.size() > 1) return false;
            return sine() < q.sine();
        }
    };

    class Is_bad {
    public:
        Is_bad(double b, const MesherOptions& options, const std::vector<MeshCorner>& corners)
            : b_(b), options_(options), corners_(corners) {}
        CGAL::Mesh_2::Face_badness operator()(const Quality q) const {
            if (q.size() > 1) return CGAL::Mesh_2::IMPERATIVELY_BAD;
            return q.sine() < b_ ? CGAL::Mesh_2::BAD : CGAL::Mesh_2::NOT_BAD;
        }
        CGAL::Mesh_2::Face_badness operator()(const Face_handle& fh, Quality& q) const {
            const Point& pa = fh->vertex(0)->point();
            const Point& pb = fh->vertex(1)->point();
            const Point& pc = fh->vertex(2)->point();
            double a = CGAL::squared_distance(pb, pc), b = CGAL::squared_distance(pc, pa),
                   c = CGAL::squared_distance(pa, pb);
            double sides[3] = {a, b, c};
            std::sort(sides, sides + 3);
            double area = CGAL::area(pa, pb, pc);
            q.first = (4.0 * area * area) / (sides[2] * sides[1]);
            q.second = 0.0;
            if (options_.maxArea > 0.0) q.second = std::fabs(area) / options_.maxArea;
            if (options_.sizeTest) {
                double p1[2] = {pa.x(), pa.y()}, p2[2] = {pb.x(), pb.y()}, p3[2] = {pc.x(), pc.y()};
                if (options_.sizeTest(options_.sizeData, corners_, p1, p2, p3))
                    q.second = std::max(q.second, 2.0);
            }
            return operator()(q);
        }

    private:
        double b_;
        const MesherOptions& options_;
        const std::vector<MeshCorner>& corners_;
    };

    Is_bad is_bad_object() const { return Is_bad(b_, options_, corners_); }

private:
    double b_;
    const MesherOptions& options_;
    const std::vector<MeshCorner>& corners_;
};

typedef CGAL::Delaunay_mesher_2<CDT, SfemCriteria> Mesher;

constexpr size_t kMaxMeshVertices = 1000000;

// Distance within which a crossing made in floating point is the point already there: a
// rounding of the input's extent.
double crossingSnap(const TriangleIo& in) {
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < in.numberOfPoints; ++i)
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], in.pointList[2 * i + k]);
            hi[k] = std::max(hi[k], in.pointList[2 * i + k]);
        }
    return in.numberOfPoints > 0 ? 1e-12 * std::hypot(hi[0] - lo[0], hi[1] - lo[1]) : 0.0;
}

// Marker of a point from the input segments it lies on: a conductor marker (3 or more) wins,
// then a boundary marker, then any other non-zero one. A point counts as on a segment within
// the snap of the outline too: a segment's run through a point snapped onto it lies that far
// beside its line, and a conductor's side there lost its marker.
class SegmentMarkers {
public:
    SegmentMarkers(const TriangleIo& in, double snap) : in_(in), snap_(snap) {
        for (int s = 0; s < in.numberOfSegments; ++s) {
            int a = in.segmentList[2 * s], b = in.segmentList[2 * s + 1];
            pairs_[key(a, b)] = of(in, s);
        }
    }
    // Marker of input segment s: 1 when the input gives none.
    static int of(const TriangleIo& in, int s) {
        return in.segmentMarkerList.empty() ? 1 : in.segmentMarkerList[s];
    }
    static int better(int current, int candidate) {
        auto rank = [](int m) { return m >= 3 ? 3 : (m == 1 || m == 2) ? 2 : m != 0 ? 1 : 0; };
        return rank(candidate) > rank(current) ? candidate : current;
    }
    // Best marker of the segments through (x, y), or 0.
    int at(double x, double y) const {
        int best = 0;
        for (int s = 0; s < in_.numberOfSegments; ++s)
            if (onSegment(s, x, y)) best = better(best, marker(s));
        return best;
    }
    // Marker of the input segment holding both points, or 0.
    int along(double x1, double y1, double x2, double y2) const {
        int best = 0;
        for (int s = 0; s < in_.numberOfSegments; ++s)
            if (onSegment(s, x1, y1) && onSegment(s, x2, y2)) best = better(best, marker(s));
        return best;
    }
    int exact(int a, int b) const {
        auto it = pairs_.find(key(a, b));
        return it == pairs_.end() ? 0 : it->second;
    }

private:
    // Unsigned halves: a vertex without a point index is -1, which must not be shifted signed.
    static unsigned long long key(int a, int b) {
        return (static_cast<unsigned long long>(static_cast<unsigned>(std::min(a, b))) << 32) |
               static_cast<unsigned>(std::max(a, b));
    }
    int marker(int s) const { return of(in_, s); }
    bool onSegment(int s, double x, double y) const {
        const double* p = in_.pointList.data();
        int a = in_.segmentList[2 * s], b = in_.segmentList[2 * s + 1];
        double ax = p[2 * a], ay = p[2 * a + 1], bx = p[2 * b], by = p[2 * b + 1];
        double dx = bx - ax, dy = by - ay;
        double len2 = dx * dx + dy * dy;
        if (len2 <= 0.0) return false;
        double tol = std::max(1e-9 * std::sqrt(len2), snap_);
        if (x < std::min(ax, bx) - tol || x > std::max(ax, bx) + tol ||
            y < std::min(ay, by) - tol || y > std::max(ay, by) + tol)
            return false;
        double cross = dx * (y - ay) - dy * (x - ax);
        return std::fabs(cross) <= tol * std::sqrt(len2);
    }
    const TriangleIo& in_;
    double snap_ = 0.0;
    std::unordered_map<unsigned long long, int> pairs_;
};

bool onConstraint(const CDT& cdt, Vertex_handle v) {
    CDT::Edge_circulator e = cdt.incident_edges(v), end = e;
    if (e == nullptr) return false;
    do {
        if (cdt.is_constrained(*e)) return true;
    } while (++e != end);
    return false;
}

Face_handle domainFaceAt(CDT& cdt, const Point& p) {
    Face_handle f = cdt.locate(p);
    if (f == nullptr) return f;
    if (!cdt.is_infinite(f) && f->is_in_domain()) return f;
    // A seed on an edge: take an in-domain neighbour that touches it.
    for (int i = 0; i < 3; ++i) {
        Face_handle n = f->neighbor(i);
        if (cdt.is_infinite(n) || !n->is_in_domain()) continue;
        if (cdt.triangle(n).bounded_side(p) != CGAL::ON_UNBOUNDED_SIDE) return n;
    }
    return Face_handle();
}

// Each seed's attribute spreads up to the segments; where two seeds share a part, the later
// one wins, so the seeds are taken from the last and a part is filled once.
void floodAttributes(CDT& cdt, const TriangleIo& in) {
    for (int r = in.numberOfRegions - 1; r >= 0; --r) {
        Point seed(in.regionList[4 * r], in.regionList[4 * r + 1]);
        double attribute = in.regionList[4 * r + 2];
        Face_handle start = domainFaceAt(cdt, seed);
        if (start == nullptr || start->info().filled) continue;
        std::vector<Face_handle> stack{start};
        start->info().filled = true;
        while (!stack.empty()) {
            Face_handle f = stack.back();
            stack.pop_back();
            f->info().attribute = attribute;
            for (int i = 0; i < 3; ++i) {
                Face_handle n = f->neighbor(i);
                if (f->is_constrained(i) || cdt.is_infinite(n) || !n->is_in_domain() ||
                    n->info().filled)
                    continue;
                n->info().filled = true;
                stack.push_back(n);
            }
        }
    }
}

bool dirichletMarker(int marker) {
    return marker == 1 || marker >= 3;
}

// Faces outside the domain: those reached from the unbounded side and from each hole without
// crossing a segment (what the mesher leaves unmeshed).
using FaceSet = std::unordered_set<Face_handle, CGAL::Handle_hash_function>;

FaceSet outsideFaces(CDT& cdt, const TriangleIo& in) {
    FaceSet outside;
    std::vector<Face_handle> stack;
    auto flood = [&](Face_handle start) {
        if (start == nullptr || !outside.insert(start).second) return;
        stack.push_back(start);
        while (!stack.empty()) {
            Face_handle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i)
                if (!f->is_constrained(i) && outside.insert(f->neighbor(i)).second)
                    stack.push_back(f->neighbor(i));
        }
    };
    CDT::Face_circulator f = cdt.incident_faces(cdt.infinite_vertex()), end = f;
    if (f != nullptr) do {
            flood(f);
        } while (++f != end);
    for (int h = 0; h < in.numberOfHoles; ++h) {
        Face_handle at = cdt.locate(Point(in.holeList[2 * h], in.holeList[2 * h + 1]));
        if (at != nullptr && !cdt.is_infinite(at)) flood(at);
    }
    return outside;
}

// Input points joined by grounded or conductor segments share a root: one conductor each.
class ConductorParts {
public:
    explicit ConductorParts(const TriangleIo& in) : parent_(in.numberOfPoints) {
        for (int i = 0; i < in.numberOfPoints; ++i) parent_[i] = i;
        for (int s = 0; s < in.numberOfSegments; ++s)
            if (dirichletMarker(SegmentMarkers::of(in, s)))
                parent_[root(in.segmentList[2 * s])] = root(in.segmentList[2 * s + 1]);
    }
    int root(int i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }

private:
    std::vector<int> parent_;
};

double distanceToSegment(const TriangleIo& in, int s, double x, double y) {
    const double* p = in.pointList.data();
    const int a = in.segmentList[2 * s], b = in.segmentList[2 * s + 1];
    const double ax = p[2 * a], ay = p[2 * a + 1], dx = p[2 * b] - ax, dy = p[2 * b + 1] - ay;
    const double l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Angle in radians at v of the face f.
double angleAt(Face_handle f, Vertex_handle v) {
    const int i = f->index(v);
    const Point& o = v->point();
    const Point& a = f->vertex(CDT::ccw(i))->point();
    const Point& b = f->vertex(CDT::cw(i))->point();
    const double ux = a.x() - o.x(), uy = a.y() - o.y(), wx = b.x() - o.x(), wy = b.y() - o.y();
    return std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy);
}

// Where the segments a-b and c-d cross inside both (not at an end), in `x`; false otherwise.
bool properCrossing(const Point& a, const Point& b, const Point& c, const Point& d, Point& x) {
    const CGAL::Orientation o1 = CGAL::orientation(a, b, c), o2 = CGAL::orientation(a, b, d);
    const CGAL::Orientation o3 = CGAL::orientation(c, d, a), o4 = CGAL::orientation(c, d, b);
    if (o1 == CGAL::COLLINEAR || o2 == CGAL::COLLINEAR || o3 == CGAL::COLLINEAR ||
        o4 == CGAL::COLLINEAR || o1 == o2 || o3 == o4)
        return false;
    const double rx = b.x() - a.x(), ry = b.y() - a.y(), sx = d.x() - c.x(), sy = d.y() - c.y();
    const double t = ((c.x() - a.x()) * sy - (c.y() - a.y()) * sx) / (rx * sy - ry * sx);
    x = Point(a.x() + t * rx, a.y() + t * ry);
    return true;
}

// The segments of `in` cut where they cross or touch one another, as runs of vertices. A
// crossing point made in floating point lands next to, not on, the other segments through
// it; left to the triangulation, two crossings at one place become two vertices a rounding
// apart and the refinement divides by their distance. Here each place is one vertex, snapped
// to a point already there when it lies within `snap` of it.
std::vector<std::vector<Vertex_handle>> cutAtCrossings(CDT& cdt, const TriangleIo& in,
                                                       const std::vector<Vertex_handle>& handles,
                                                       double snap) {
    std::vector<Vertex_handle> places;  // every vertex a run may pass through
    for (const Vertex_handle& h : handles) places.push_back(h);
    auto placeAt = [&](const Point& p) {
        for (const Vertex_handle& v : places)
            if (std::fabs(v->point().x() - p.x()) <= snap &&
                std::fabs(v->point().y() - p.y()) <= snap)
                return v;
        places.push_back(cdt.insert(p));
        return places.back();
    };
    const int n = in.numberOfSegments;
    auto end = [&](int s, int k) { return handles[in.segmentList[2 * s + k]]->point(); };
    // A crossing snapped to a point nearby cuts both segments there, even where that point
    // lies a rounding beside one of them.
    std::vector<std::vector<Vertex_handle>> cuts(n);
    for (int s = 0; s < n; ++s)
        for (int t = s + 1; t < n; ++t) {
            Point x;
            if (!properCrossing(end(s, 0), end(s, 1), end(t, 0), end(t, 1), x)) continue;
            const Vertex_handle v = placeAt(x);
            cuts[s].push_back(v);
            cuts[t].push_back(v);
        }
    std::vector<std::vector<Vertex_handle>> runs;
    for (int s = 0; s < n; ++s) {
        const Point a = end(s, 0), b = end(s, 1);
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), len2 = dx * dx + dy * dy;
        if (len2 == 0.0) continue;
        // Points on the segment inside it: the crossings and any vertex lying on it.
        std::vector<std::pair<double, Vertex_handle>> along;
        auto consider = [&](const Vertex_handle& v, bool cutHere) {
            const double px = v->point().x() - a.x(), py = v->point().y() - a.y();
            const double t = (px * dx + py * dy) / len2;
            const double off = std::fabs(px * dy - py * dx) / std::sqrt(len2);
            if (t > 0.0 && t < 1.0 && (cutHere || off <= snap)) along.emplace_back(t, v);
        };
        for (const Vertex_handle& v : cuts[s]) consider(v, true);
        for (const Vertex_handle& v : places) consider(v, false);
        std::sort(along.begin(), along.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<Vertex_handle> run{handles[in.segmentList[2 * s]]};
        for (const auto& step : along)  // a cut that is also a point on it comes twice
            if (step.second != run.back()) run.push_back(step.second);
        const Vertex_handle last = handles[in.segmentList[2 * s + 1]];
        if (last != run.back()) run.push_back(last);
        runs.push_back(std::move(run));
    }
    return runs;
}

// Marker of the constrained edge a-b from the input segments it lies on.
int edgeKind(const SegmentMarkers& markers, Vertex_handle a, Vertex_handle b) {
    return markers.along(a->point().x(), a->point().y(), b->point().x(), b->point().y());
}

bool interfaceMarker(int marker) {
    return !dirichletMarker(marker) && marker != 2;
}

// A dielectric edge drawn across a conductor (a block's side through a strip) cut the
// conductor's inside into parts its hole did not reach: they were meshed, and a thin
// conductor's sharp corners in them refined into triangles below the arithmetic's reach.
// Inside every conductor the dielectric edges are dropped, so that its hole fills it. A hole
// whose flood across such edges would leave the domain or reach a dielectric's seed is left
// as it is.
void clearConductorInsides(CDT& cdt, const TriangleIo& in, const SegmentMarkers& markers) {
    FaceSet seeded;
    for (int r = 0; r < in.numberOfRegions; ++r)
        seeded.insert(cdt.locate(Point(in.regionList[4 * r], in.regionList[4 * r + 1])));
    std::vector<std::pair<Vertex_handle, Vertex_handle>> inside;
    for (int h = 0; h < in.numberOfHoles; ++h) {
        Face_handle start = cdt.locate(Point(in.holeList[2 * h], in.holeList[2 * h + 1]));
        if (start == nullptr || cdt.is_infinite(start)) continue;
        FaceSet reached{start};
        std::vector<Face_handle> stack{start};
        std::vector<std::pair<Vertex_handle, Vertex_handle>> crossed;
        bool escaped = false;
        while (!stack.empty() && !escaped) {
            Face_handle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                Face_handle n = f->neighbor(i);
                const Vertex_handle a = f->vertex(CDT::cw(i)), b = f->vertex(CDT::ccw(i));
                if (f->is_constrained(i)) {
                    if (!interfaceMarker(edgeKind(markers, a, b))) continue;
                    crossed.emplace_back(a, b);
                }
                if (cdt.is_infinite(n) || seeded.count(n) != 0) {
                    escaped = true;
                    break;
                }
                if (reached.insert(n).second) stack.push_back(n);
            }
        }
        if (!escaped) inside.insert(inside.end(), crossed.begin(), crossed.end());
    }
    for (const auto& [a, b] : inside) {
        Face_handle f;
        int i = 0;
        if (cdt.is_edge(a, b, f, i) && f->is_constrained(i)) cdt.remove_constrained_edge(f, i);
    }
}

// Below this angle a dielectric edge that leaves a vertex beside another boundary encloses a
// sliver the mesher cannot fill: a 0.0244 um trapezoid's side 40 um long leaves a block's edge
// at 0.035 degrees, where the refinement made triangles whose area rounds to zero.
constexpr double kSliverAngle = 0.5 * M_PI / 180.0;

// A narrow wedge of domain between two edges at a vertex, one of them a dielectric edge: the
// shorter edge ends at `near`; the dielectric one of the two loses its stretch along it.
struct Wedge {
    Vertex_handle apex, near, far;
    bool cutFar = true;  // drop the far edge's stretch (else the near edge)
};

std::vector<Wedge> narrowWedges(CDT& cdt, const TriangleIo& in, const SegmentMarkers& markers) {
    const FaceSet outside = outsideFaces(cdt, in);
    std::vector<Wedge> wedges;
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
        std::vector<std::pair<double, Vertex_handle>> spokes;
        CDT::Edge_circulator e = cdt.incident_edges(v), eend = e;
        if (e == nullptr) continue;
        do {
            if (!cdt.is_constrained(*e)) continue;
            Vertex_handle w = e->first->vertex(CDT::cw(e->second));
            if (w == Vertex_handle(v)) w = e->first->vertex(CDT::ccw(e->second));
            if (cdt.is_infinite(w)) continue;
            spokes.emplace_back(
                std::atan2(w->point().y() - v->point().y(), w->point().x() - v->point().x()), w);
        } while (++e != eend);
        if (spokes.size() < 2) continue;
        std::sort(spokes.begin(), spokes.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        for (size_t k = 0; k < spokes.size(); ++k) {
            const auto& from = spokes[k];
            const auto& to = spokes[(k + 1) % spokes.size()];
            double sector = to.first - from.first;
            if (k + 1 == spokes.size()) sector += 2.0 * M_PI;
            if (!(sector > 0.0) || sector >= kSliverAngle) continue;
            // The face at the apex that holds the sector's middle must be meshed.
            const double middle = from.first + sector / 2.0;
            bool meshed = false;
            CDT::Face_circulator f = cdt.incident_faces(v), fend = f;
            do {
                if (cdt.is_infinite(f)) continue;
                const Point& p = f->vertex(CDT::ccw(f->index(v)))->point();
                double start = std::atan2(p.y() - v->point().y(), p.x() - v->point().x());
                double offset = std::remainder(middle - start, 2.0 * M_PI);
                if (offset < 0.0) offset += 2.0 * M_PI;
                if (offset < angleAt(f, v)) {
                    meshed = outside.find(f) == outside.end();
                    break;
                }
            } while (++f != fend);
            if (!meshed) continue;
            Wedge w;
            w.apex = v;
            const double lf = CGAL::squared_distance(v->point(), from.second->point());
            const double lt = CGAL::squared_distance(v->point(), to.second->point());
            w.near = lf <= lt ? from.second : to.second;
            w.far = lf <= lt ? to.second : from.second;
            if (interfaceMarker(edgeKind(markers, w.apex, w.far)))
                w.cutFar = true;
            else if (interfaceMarker(edgeKind(markers, w.apex, w.near)))
                w.cutFar = false;
            else
                continue;  // a conductor's or the domain's own corner
            wedges.push_back(w);
        }
    }
    return wedges;
}

// Each narrow wedge is closed where its shorter edge ends, by an edge across it to the other,
// and the dielectric edge's stretch along it is dropped: the wedge's triangles then join the
// dielectric beside it, and take their material from where their centres lie, as every
// triangle does. What moves is the mesh's edge, never a conductor's.
void closeNarrowWedges(CDT& cdt, const TriangleIo& in, const SegmentMarkers& markers) {
    for (const Wedge& w : narrowWedges(cdt, in, markers)) {
        Face_handle f;
        int i = 0;
        if (!cdt.is_edge(w.apex, w.near, f, i) || !f->is_constrained(i)) continue;
        if (!cdt.is_edge(w.apex, w.far, f, i) || !f->is_constrained(i)) continue;
        // The foot of the near end on the far edge, inside it.
        const Point& o = w.apex->point();
        const double ux = w.far->point().x() - o.x(), uy = w.far->point().y() - o.y();
        const double len2 = ux * ux + uy * uy;
        const double t =
            ((w.near->point().x() - o.x()) * ux + (w.near->point().y() - o.y()) * uy) / len2;
        Vertex_handle foot = w.far;
        if (t < 1.0 - 1e-6)
            foot = cdt.insert(Point(o.x() + t * ux, o.y() + t * uy), CDT::EDGE, f, i);
        cdt.insert_constraint(w.near, foot);
        const Vertex_handle end = w.cutFar ? foot : w.near;
        if (cdt.is_edge(w.apex, end, f, i) && f->is_constrained(i))
            cdt.remove_constrained_edge(f, i);
    }
}

// The points of `in` (each vertex numbered by the first point at its place; `handles` holds
// the vertex of every point) and its segments as constraints; false when a segment names a
// point that is not there. `snap` receives the distance within which a point was put on a
// segment.
//
// Given the geometry's point identity, a first mesh puts every crossing, and every point,
// within it of a segment on that segment: a block's foot a nanometre under a strip's, or its
// side a nanometre from the strip's corner, is the strip's foot or corner, not a sliver of a
// nanometre to refine. It then mends what the mesher could not fill. A re-mesh takes the
// points and segments of a mesh as they are.
bool insertOutline(CDT& cdt, const TriangleIo& in, std::vector<Vertex_handle>& handles,
                   double pointIdentity, double& snap) {
    auto insertPoints = [&] {
        handles.assign(in.numberOfPoints, Vertex_handle());
        for (int i = 0; i < in.numberOfPoints; ++i) {
            handles[i] = cdt.insert(Point(in.pointList[2 * i], in.pointList[2 * i + 1]));
            int& index = handles[i]->info().index;
            if (index < 0 || index > i) index = i;
        }
    };
    insertPoints();
    for (int s = 0; s < in.numberOfSegments; ++s) {
        const int a = in.segmentList[2 * s], b = in.segmentList[2 * s + 1];
        if (a < 0 || b < 0 || a >= in.numberOfPoints || b >= in.numberOfPoints) return false;
    }
    snap = crossingSnap(in);
    const bool mend = pointIdentity > 0.0 && in.numberOfTriangles == 0;
    bool cut = mend;
    if (mend) {
        snap = std::max(snap, pointIdentity);
    } else {
        const size_t pointsAlone = cdt.number_of_vertices();
        for (int s = 0; s < in.numberOfSegments; ++s) {
            const int a = in.segmentList[2 * s], b = in.segmentList[2 * s + 1];
            if (handles[a] != handles[b]) cdt.insert_constraint(handles[a], handles[b]);
        }
        // Crossing segments: again, with every crossing made once.
        cut = cdt.number_of_vertices() != pointsAlone;
        if (cut) {
            cdt.clear();
            insertPoints();
        }
    }
    if (cut)
        for (const std::vector<Vertex_handle>& run : cutAtCrossings(cdt, in, handles, snap))
            for (size_t k = 1; k < run.size(); ++k) cdt.insert_constraint(run[k - 1], run[k]);
    if (mend) {
        const SegmentMarkers markers(in, snap);
        clearConductorInsides(cdt, in, markers);
        closeNarrowWedges(cdt, in, markers);
    }
    return true;
}

}  // namespace

std::vector<MeshCorner> findSingularCorners(const TriangleIo& in, double pointIdentity) {
    std::vector<MeshCorner> corners;
    if (in.numberOfPoints < 3) return corners;
    CDT cdt;
    std::vector<Vertex_handle> handles;
    double snap = 0.0;
    if (!insertOutline(cdt, in, handles, pointIdentity, snap)) return corners;
    const auto outside = outsideFaces(cdt, in);
    const SegmentMarkers markers(in, snap);
    ConductorParts parts(in);
    // A little above a straight boundary, so that a fine polygonal arc is left alone.
    constexpr double kSingularAngle = 1.1 * M_PI;
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
        if (v->info().index < 0) continue;
        double angle = 0.0;
        CDT::Face_circulator f = cdt.incident_faces(v), fend = f;
        do {
            if (!cdt.is_infinite(f) && outside.find(f) == outside.end()) angle += angleAt(f, v);
        } while (++f != fend);
        if (angle <= kSingularAngle) continue;
        double edge = std::numeric_limits<double>::infinity();
        CDT::Edge_circulator e = cdt.incident_edges(v), eend = e;
        do {
            if (!cdt.is_constrained(*e)) continue;
            const Point& a = e->first->vertex(CDT::cw(e->second))->point();
            const Point& b = e->first->vertex(CDT::ccw(e->second))->point();
            if (dirichletMarker(markers.along(a.x(), a.y(), b.x(), b.y())))
                edge = std::min(edge, std::sqrt(CGAL::squared_distance(a, b)));
        } while (++e != eend);
        if (!std::isfinite(edge)) continue;  // an interface or natural-boundary corner
        MeshCorner corner;
        corner.x = v->point().x();
        corner.y = v->point().y();
        corner.angle = angle;
        corner.edge = edge;
        corner.reach = std::numeric_limits<double>::infinity();
        const int own = parts.root(v->info().index);
        for (int s = 0; s < in.numberOfSegments; ++s)
            if (dirichletMarker(SegmentMarkers::of(in, s)) &&
                parts.root(in.segmentList[2 * s]) != own)
                corner.reach = std::min(corner.reach, distanceToSegment(in, s, corner.x, corner.y));
        corners.push_back(corner);
    }
    return corners;
}

MesherSwitches parseSwitches(const std::string& text) {
    MesherSwitches s;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto number = [&](double& target) {
            size_t end = i + 1;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '.' || text[end] == 'e' || text[end] == '-'))
                ++end;
            if (end > i + 1) target = std::atof(text.substr(i + 1, end - i - 1).c_str());
            i = end - 1;
        };
        switch (c) {
            case 'p':
                s.planar = true;
                break;
            case 'q':
                s.quality = true;
                number(s.minAngle);
                break;
            case 'a':
                s.area = true;
                number(s.maxArea);
                break;
            case 'j':
                s.dropUnused = true;
                break;
            case 'u':
                s.userTest = true;
                break;
            case 'e':
                s.edges = true;
                break;
            case 'n':
                s.neighbours = true;
                break;
            case 'z':
                s.zeroBased = true;
                break;
            case 'A':
                s.attributes = true;
                break;
            case 'r':
                s.refine = true;
                break;
            case 'o':
                if (i + 1 < text.size() && text[i + 1] == '2') {
                    s.secondOrder = true;
                    ++i;
                }
                break;
            default:
                break;
        }
    }
    return s;
}

bool cgalTriangulate(const TriangleIo& in, TriangleIo& out, const MesherSwitches& sw,
                     const MesherOptions& options) {
    CDT cdt;
    std::vector<Vertex_handle> handles;
    double snap = 0.0;
    if (!insertOutline(cdt, in, handles, options.pointIdentity, snap)) return false;
    // A re-mesh finds the attribute of a new triangle in the old triangle that holds its
    // centroid: the old mesh is rebuilt from its points and segments and its faces are matched
    // to the old triangles by their corner numbers.
    std::map<std::array<int, 3>, double> oldAttribute;
    CDT old;
    bool remesh = sw.refine && in.numberOfTriangles > 0 &&
                  static_cast<int>(in.triangleAttributeList.size()) >= in.numberOfTriangles;
    if (remesh) {
        for (int t = 0; t < in.numberOfTriangles; ++t) {
            const int* c = &in.triangleList[t * in.numberOfCorners];
            std::array<int, 3> key{c[0], c[1], c[2]};
            std::sort(key.begin(), key.end());
            oldAttribute[key] = in.triangleAttributeList[t];
        }
        old = cdt;
    }
    std::vector<Point> holes;
    for (int h = 0; h < in.numberOfHoles; ++h)
        holes.emplace_back(in.holeList[2 * h], in.holeList[2 * h + 1]);

    double sineBound = 0.0;
    if (sw.quality) {
        double s = std::sin(sw.minAngle * M_PI / 180.0);
        sineBound = s * s;
    }
    MesherOptions active = options;
    if (!sw.userTest) active.sizeTest = nullptr;
    active.maxArea = sw.area ? sw.maxArea : 0.0;
    const std::vector<MeshCorner> corners =
        active.sizeTest != nullptr && active.gradeCorners && !remesh
            ? findSingularCorners(in, options.pointIdentity)
            : std::vector<MeshCorner>();
    SfemCriteria criteria(sineBound, active, corners);
    Mesher mesher(cdt, criteria);
    mesher.set_seeds(holes.begin(), holes.end(), false);
    // A geometry the size test cannot satisfy would refine without end; stop at a size no
    // cross-section needs.
    mesher.init();
    while (!mesher.is_refinement_done()) {
        if (cdt.number_of_vertices() > kMaxMeshVertices) return false;
        mesher.step_by_step_refine_mesh();
    }
    if (remesh) {
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (!f->is_in_domain()) continue;
            Point centroid = CGAL::centroid(cdt.triangle(f));
            Face_handle o = old.locate(centroid);
            if (o == nullptr || old.is_infinite(o)) continue;
            std::array<int, 3> key{o->vertex(0)->info().index, o->vertex(1)->info().index,
                                   o->vertex(2)->info().index};
            std::sort(key.begin(), key.end());
            auto it = oldAttribute.find(key);
            if (it != oldAttribute.end()) f->info().attribute = it->second;
        }
    } else if (sw.attributes) {
        floodAttributes(cdt, in);
    }

    // Numbering: input points in input order, then the points the mesher added.
    std::vector<Vertex_handle> order;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        if (f->is_in_domain())
            for (int i = 0; i < 3; ++i) f->vertex(i)->info().inDomain = true;
    for (int i = 0; i < in.numberOfPoints; ++i) {
        Vertex_handle v = handles[i];
        if (v->info().index != i) continue;  // a repeated input point
        if (sw.dropUnused && !v->info().inDomain) continue;
        v->info().number = static_cast<int>(order.size());
        order.push_back(v);
    }
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
        if (v->info().number >= 0 || v->info().index >= 0 || !v->info().inDomain) continue;
        v->info().number = static_cast<int>(order.size());
        order.push_back(v);
    }
    auto number = [](Vertex_handle v) { return v->info().number; };

    SegmentMarkers markers(in, snap);
    mtriInit(out);
    out.numberOfPoints = static_cast<int>(order.size());
    for (Vertex_handle v : order) {
        double x = v->point().x(), y = v->point().y();
        out.pointList.push_back(x);
        out.pointList.push_back(y);
        int info = v->info().index;
        bool inputPoint = info >= 0 && info < in.numberOfPoints;
        int marker = inputPoint && !in.pointMarkerList.empty() ? in.pointMarkerList[info] : 0;
        if (marker == 0 && onConstraint(cdt, v)) marker = markers.at(x, y);
        out.pointMarkerList.push_back(marker);
    }

    std::vector<Face_handle> faces;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        if (f->is_in_domain()) {
            f->info().index = static_cast<int>(faces.size());
            faces.push_back(f);
        }
    out.numberOfTriangles = static_cast<int>(faces.size());
    out.numberOfCorners = sw.secondOrder ? 6 : 3;
    out.numberOfTriangleAttributes = sw.attributes ? 1 : 0;
    std::map<std::pair<int, int>, int> midNodes;
    auto edgeMarker = [&](Face_handle f, int i) {
        if (!f->is_constrained(i)) return 0;
        Vertex_handle a = f->vertex(CDT::cw(i)), b = f->vertex(CDT::ccw(i));
        int m = markers.exact(a->info().index, b->info().index);
        if (m != 0) return m;
        return markers.along(a->point().x(), a->point().y(), b->point().x(), b->point().y());
    };
    for (Face_handle f : faces) {
        for (int i = 0; i < 3; ++i) out.triangleList.push_back(number(f->vertex(i)));
        if (sw.secondOrder) {
            for (int i = 0; i < 3; ++i) {
                int a = number(f->vertex(CDT::cw(i))), b = number(f->vertex(CDT::ccw(i)));
                auto key = std::make_pair(std::min(a, b), std::max(a, b));
                auto it = midNodes.find(key);
                if (it == midNodes.end()) {
                    double x = (out.pointList[2 * a] + out.pointList[2 * b]) / 2.0;
                    double y = (out.pointList[2 * a + 1] + out.pointList[2 * b + 1]) / 2.0;
                    out.pointList.push_back(x);
                    out.pointList.push_back(y);
                    out.pointMarkerList.push_back(edgeMarker(f, i));
                    it = midNodes.emplace(key, out.numberOfPoints++).first;
                }
                out.triangleList.push_back(it->second);
            }
        }
        if (sw.attributes) out.triangleAttributeList.push_back(f->info().attribute);
        if (sw.neighbours)
            for (int i = 0; i < 3; ++i) {
                Face_handle n = f->neighbor(i);
                out.neighborList.push_back(
                    !cdt.is_infinite(n) && n->is_in_domain() ? n->info().index : -1);
            }
    }
    // Segments and edges: each edge of the meshed faces once.
    for (Face_handle f : faces)
        for (int i = 0; i < 3; ++i) {
            Face_handle n = f->neighbor(i);
            bool other = !cdt.is_infinite(n) && n->is_in_domain();
            if (other && n->info().index < f->info().index) continue;
            int a = number(f->vertex(CDT::cw(i))), b = number(f->vertex(CDT::ccw(i)));
            int m = edgeMarker(f, i);
            if (f->is_constrained(i)) {
                out.segmentList.push_back(a);
                out.segmentList.push_back(b);
                out.segmentMarkerList.push_back(m);
                ++out.numberOfSegments;
            }
            if (sw.edges) {
                out.edgeList.push_back(a);
                out.edgeList.push_back(b);
                out.edgeMarkerList.push_back(m);
                ++out.numberOfEdges;
            }
        }
    out.holeList = in.holeList;
    out.numberOfHoles = in.numberOfHoles;
    if (sw.planar && !sw.refine) {
        out.regionList = in.regionList;
        out.numberOfRegions = in.numberOfRegions;
    }
    return true;
}
