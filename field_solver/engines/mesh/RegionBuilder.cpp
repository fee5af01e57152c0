// Region builder of a 2-D Raphael geometry: dielectric regions, conductor contours, the window
// and the meshable pieces by polygon clipping, then a conforming graph of points, segments,
// holes and region seeds.
#include "OutlineNormal.h"
#include "RegionBuilderSteps.h"
#include "RunRecords.h"
#include "SfemMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Applies to coordinates already divided by the scale. It decides whether a box reaches a window
// side, and it is also the distance by which a plane pulls that side inwards.
constexpr double kEdgeTol = 1e-9;
constexpr double kEpsilonTol = 1e-20;

struct Rect {
    double left, bottom, right, top;
};

// Turns centre and size into sides and divides by the scale: cx 10 and w 4 at scale 2 give left 4
// and right 6.
Rect boxRect(const RaphaelBox& b, double scale) {
    return {(b.cx - b.w / 2.0) / scale, (b.cy - b.h / 2.0) / scale, (b.cx + b.w / 2.0) / scale,
            (b.cy + b.h / 2.0) / scale};
}

// A box that merely touches the window from outside does not overlap it.
bool overlaps(const Rect& r, const RegionWindow& w) {
    return r.right > w.xmin && r.left < w.xmax && r.top > w.ymin && r.bottom < w.ymax;
}

// The polygon's shaping points from its lowest one: points on its straight sides or a repeated
// point would give the mesh other pieces, outlines and holes for the same shape.
Contour polygonContour(const RaphaelPolygon& p, double scale) {
    Contour c;
    c.epsilon = p.epsilon;
    const std::vector<double> xs(p.xs.begin(), p.xs.begin() + p.vertexCount),
        ys(p.ys.begin(), p.ys.begin() + p.vertexCount);
    for (int i : outlineShapingPoints(xs, ys)) {
        c.x.push_back(xs[static_cast<size_t>(i)] / scale);
        c.y.push_back(ys[static_cast<size_t>(i)] / scale);
    }
    return c;
}

bool insideWindow(const Contour& c, const RegionWindow& w) {
    for (int i = 0; i < c.vertexCount(); ++i)
        if (c.x[i] < w.xmin || c.x[i] > w.xmax || c.y[i] < w.ymin || c.y[i] > w.ymax) return false;
    return true;
}

// The part of a dielectric polygon inside the window (Sutherland-Hodgman, side by side): a
// block that reaches far past the domain (a top of 1.6e13 um) put corners beyond the mesher's
// range and ended the run with "Bad input geometry", as boxes are cut to the window already.
// A crossing of a straight side keeps that side's x or y exactly.
Contour clipToWindow(const Contour& c, const RegionWindow& w) {
    Contour part = c;
    const struct {
        int axis;
        double bound;
        bool below;  // the inside lies below the bound
    } sides[] = {{0, w.xmin, false}, {0, w.xmax, true}, {1, w.ymin, false}, {1, w.ymax, true}};
    for (const auto& side : sides) {
        // Copying the contour first keeps its material and other fields; only the points are built
        // anew for each side.
        Contour next = part;
        next.x.clear();
        next.y.clear();
        const int n = part.vertexCount();
        auto coord = [&](int i) { return side.axis == 0 ? part.x[i] : part.y[i]; };
        auto in = [&](int i) {
            return side.below ? coord(i) <= side.bound : coord(i) >= side.bound;
        };
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            if (in(i)) {
                next.x.push_back(part.x[i]);
                next.y.push_back(part.y[i]);
            }
            // One end is inside and the other outside, so the two coordinates differ and the
            // division below cannot be by zero. An edge from x = 8 to 12 against a bound of 10
            // gives t = 0.5.
            if (in(i) != in(j)) {
                const double t = (side.bound - coord(i)) / (coord(j) - coord(i));
                double x = part.x[i] + t * (part.x[j] - part.x[i]);
                double y = part.y[i] + t * (part.y[j] - part.y[i]);
                if (part.x[i] == part.x[j]) x = part.x[i];
                if (part.y[i] == part.y[j]) y = part.y[i];
                (side.axis == 0 ? x : y) = side.bound;
                next.x.push_back(x);
                next.y.push_back(y);
            }
        }
        // Each side works on the result of the one before. A polygon wholly outside ends up
        // without points, which the caller has to check for.
        part = std::move(next);
    }
    return part;
}

// Ground planes and side planes move the window so that they stay conductors of the mesh.
void fitWindowToPlanes(const FemGeometry& g, double scale, RegionWindow& w) {
    std::vector<Rect> inside;
    std::vector<size_t> ids;
    for (size_t i = 0; i < g.boxes.size(); ++i) {
        if (g.boxes[i].conductorId == 0) continue;
        Rect r = boxRect(g.boxes[i], scale);
        if (overlaps(r, w)) {
            inside.push_back(r);
            ids.push_back(i);
        }
    }
    for (size_t i = 0; i < inside.size(); ++i) {
        const Rect& r = inside[i];
        // Starting from "more than one conductor" keeps a lone plane from counting as below, left
        // of or right of others that do not exist. A lone plane of full width therefore sets the
        // top of the window.
        bool below = inside.size() > 1, leftOf = below, rightOf = below;
        for (size_t j = 0; j < inside.size(); ++j) {
            if (j == i) continue;
            const Rect& o = inside[j];
            below = below && o.bottom > r.top;
            leftOf = leftOf && o.left > r.right;
            rightOf = rightOf && r.left > o.right;
        }
        bool fullWidth = r.left <= w.xmin + kEdgeTol && r.right >= w.xmax - kEdgeTol;
        bool fullHeight = r.bottom <= w.ymin + kEdgeTol && r.top >= w.ymax - kEdgeTol;
        // A plane below all the others pulls the bottom of the window to just inside its own lower
        // edge; any other one of full width pulls the top to just inside its upper edge. Width is
        // tested first, so a conductor covering the whole window is handled as a horizontal plane.
        if (fullWidth) {
            if (below)
                w.ymin = r.bottom + kEdgeTol;
            else
                w.ymax = r.top - kEdgeTol;
        } else if (fullHeight) {
            if (rightOf)
                w.xmax = r.right - kEdgeTol;
            else if (leftOf)
                w.xmin = r.left + kEdgeTol;
        }
    }
}

// Joins consecutive dielectric boxes of equal permittivity into one group and closes the group
// when the value changes. Equal boxes with another material between them in the file stay apart,
// which keeps the regions in file order for the later rule on overlaps.
PolygonSet dielectricBoxRegions(const FemGeometry& g, double scale, const RegionWindow& w,
                                int dielectricCount) {
    PolygonSet regions;
    PolygonSet group;
    const RaphaelBox* previous = nullptr;
    double previousTop = 0.0;
    for (const RaphaelBox& b : g.boxes) {
        if (b.conductorId != 0) continue;
        Rect r = boxRect(b, scale);
        if (!(r.top > w.ymin && r.bottom < w.ymax)) continue;
        if (r.top > w.ymax)
            r.top = w.ymax;
        else if (r.bottom < w.ymin)
            r.bottom = w.ymin;
        r.left = std::max(r.left, w.xmin);
        r.right = std::min(r.right, w.xmax);
        Contour c = rectangleContour(r.left, r.bottom, r.right, r.top, b.epsilon);
        if (previous == nullptr) {
            group.push_back(c);
            // With a single dielectric the first box that reaches the window is the whole answer.
            if (dielectricCount == 1) return group;
        } else if (std::fabs(b.epsilon - previous->epsilon) <= kEpsilonTol) {
            PolygonSet alone{c};
            bool touches = !clipPolygons(group, alone, ClipOp::Intersection).empty();
            // Stacked boxes share only an edge, so their intersection can be empty. Comparing this
            // bottom with the previous top finds them, and they are then joined as well.
            if (!touches && std::fabs(r.bottom - previousTop) > kPointIdentity) {
                group.push_back(c);
            } else {
                group = clipPolygons(group, alone, ClipOp::Union);
                for (Contour& m : group) m.epsilon = b.epsilon;
            }
        } else {
            regions.insert(regions.end(), group.begin(), group.end());
            group = {c};
        }
        previous = &b;
        // This is the top after cutting at the window, in the same scaled units as the next box's
        // bottom.
        previousTop = r.top;
    }
    // The last group has no change of material after it to close it.
    regions.insert(regions.end(), group.begin(), group.end());
    return regions;
}

// Cuts a conductor box that reaches a window side so that half of it stays inside.
Rect cutConductor(Rect r, const RegionWindow& w) {
    bool atLeft = r.left <= w.xmin + kEdgeTol, atRight = r.right >= w.xmax - kEdgeTol;
    bool atBottom = r.bottom <= w.ymin + kEdgeTol, atTop = r.top >= w.ymax - kEdgeTol;
    // A plane across the full width at the bottom, with its top at 2 and the window starting at 0,
    // gets its bottom at 1 and keeps the upper half. Only one case applies, so a box covering the
    // whole window is cut from below.
    if (atLeft && atRight && atBottom)
        r.bottom = (r.top + w.ymin) / 2.0;
    else if (atLeft && atRight && atTop)
        r.top = (r.bottom + w.ymax) / 2.0;
    else if (atBottom && atTop && atLeft)
        r.left = (r.right + w.xmin) / 2.0;
    else if (atBottom && atTop && atRight)
        r.right = (r.left + w.xmax) / 2.0;
    // Boxes that stick out without spanning the window are simply trimmed to it.
    r.left = std::max(r.left, w.xmin);
    r.right = std::min(r.right, w.xmax);
    r.bottom = std::max(r.bottom, w.ymin);
    r.top = std::min(r.top, w.ymax);
    return r;
}

// First four vertices off both centre lines of those four (|dx dy| of at least 1e-10 / scale^2).
bool passesFourVertexTest(const Contour& c, double scale) {
    int n = std::min(4, c.vertexCount());
    if (n == 0) return false;
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += c.x[i] / n;
        my += c.y[i] / n;
    }
    for (int i = 0; i < n; ++i)
        if (std::fabs((c.x[i] - mx) * (c.y[i] - my)) < 1e-10 / (scale * scale)) return false;
    return true;
}

}  // namespace

bool sfemFourVertexTest(const Contour& contour, double scale) {
    return passesFourVertexTest(contour, scale);
}

// Fills the sets in a fixed order: window, dielectric regions, conductors, window contour, pieces.
// It also changes the shared state: the scale, the conductor markers, and the ids of boxes outside
// the window. Conductors and pieces are appended to what the sets already hold.
int sfemBuildRegions(SfemMeshContext& ctx, int dielectricCount, RegionSets& sets) {
    FemState& s = ctx.state;
    FemGeometry& g = s.geometry;
    GeometryLists& lists = ctx.lists;
    RegionWindow& w = sets.window;
    w.xmin = std::min(lists.xmin, g.x1);
    w.xmax = std::max(lists.xmax, g.x2);
    w.ymin = std::min(lists.ymin, g.y1);
    w.ymax = std::max(lists.ymax, g.y2);
    // Must be settled before anything is divided by it. A window from 0 to 250 gets scale 250 and
    // thus a height of 1.
    if (s.scaleAll != 0 && w.ymax > w.ymin) lists.scale = w.ymax - w.ymin;
    double scale = lists.scale;
    w.xmin /= scale;
    w.xmax /= scale;
    w.ymin /= scale;
    w.ymax /= scale;

    // Comes before any region is built, because the boxes and polygons are cut to the moved
    // window.
    fitWindowToPlanes(g, scale, w);

    sets.regions = dielectricBoxRegions(g, scale, w, dielectricCount);
    for (const RaphaelPolygon& p : g.polygons)
        if (p.conductorId == 0 && p.vertexCount >= 3) {
            Contour c = polygonContour(p, scale);
            if (!insideWindow(c, w)) c = clipToWindow(c, w);
            if (c.vertexCount() >= 3) sets.regions.push_back(std::move(c));
        }

    // Boxes and polygons share this counter, so their markers follow on without a gap or a repeat.
    int potentialMarker = kMarkerFirstConductor;
    for (RaphaelBox& b : g.boxes) {
        if (b.conductorId == 0) continue;
        Rect r = boxRect(b, scale);
        if (!overlaps(r, w)) {
            // An id of 0 otherwise means a dielectric. The dielectric regions are already built at
            // this point, so the box drops out instead of becoming one of them.
            b.conductorId = 0;
            continue;
        }
        r = cutConductor(r, w);
        if (s.outputMode == 1) b.marker = potentialMarker++;
        Contour c = rectangleContour(r.left, r.bottom, r.right, r.top, 0.0);
        c.value = b.marker;
        sets.conductors.push_back(c);
    }
    for (RaphaelPolygon& p : g.polygons) {
        if (p.conductorId == 0 || p.vertexCount < 3) continue;
        if (s.outputMode == 1) p.marker = potentialMarker++;
        Contour c = polygonContour(p, scale);
        c.epsilon = 0.0;
        c.value = p.marker;
        sets.conductors.push_back(c);
    }

    // Moves the bottom and top of the window clear of dielectrics that nearly reach them. With a
    // shorter side of 1, a bottom at 0 and the lowest region point at 0.002, the bottom goes to
    // -0.008. Regions and conductors are cut by now, so they do not stretch with it.
    if (s.geomScan != 0 && !sets.regions.empty()) {
        double side = std::min(w.xmax - w.xmin, w.ymax - w.ymin);
        double low = 1e30, high = -1e30;
        for (const Contour& c : sets.regions)
            for (double y : c.y) {
                low = std::min(low, y);
                high = std::max(high, y);
            }
        if (std::fabs(low - w.ymin) <= 0.005 * side) w.ymin = low - 0.01 * side;
        if (std::fabs(high - w.ymax) <= 0.005 * side) w.ymax = high + 0.01 * side;
    }
    sets.windowContour = rectangleContour(w.xmin, w.ymin, w.xmax, w.ymax, g.windowEpsilon);

    // One clip per source region: region i minus the conductors and every later region (the
    // later region wins where two overlap), so each piece knows its region without a search.
    for (size_t i = 0; i < sets.regions.size(); ++i) {
        if (sets.regions[i].hole) continue;
        PolygonSet subject{sets.regions[i]};
        PolygonSet cutters = sets.conductors;
        for (size_t j = i + 1; j < sets.regions.size(); ++j)
            if (!sets.regions[j].hole) cutters.push_back(sets.regions[j]);
        PolygonSet strips = stripDifference(subject, cutters);
        for (Contour& piece : strips) {
            // The sliver test is for pieces with four corners only; other shapes are dropped just
            // for having no area.
            if (piece.vertexCount() == 4 && !passesFourVertexTest(piece, scale)) continue;
            if (std::fabs(contourArea(piece)) <= 0.0) continue;
            // The piece's value is its region's index plus 2, so region 0 gives 2. The value 1 is
            // left for pieces that belong to no region.
            piece.value = static_cast<int>(i) + 2;
            piece.epsilon = sets.regions[i].epsilon;
            // Marks a region that has at least one piece.
            sets.regions[i].flag = 1;
            sets.pieces.push_back(std::move(piece));
        }
    }
    // Looks for region area that neither a piece nor a conductor covers and adds the parts with
    // four corners back as pieces.
    if (std::getenv("SFEM_ADD_BACK_MISSING_REGION") != nullptr) {
        PolygonSet taken = sets.pieces;
        taken.insert(taken.end(), sets.conductors.begin(), sets.conductors.end());
        for (Contour& c : clipPolygons(sets.regions, taken, ClipOp::Difference)) {
            if (c.hole || c.vertexCount() != 4 || !passesFourVertexTest(c, scale)) continue;
            // Stands if the piece's centre lies in no region: value 1 with a permittivity of 1.
            c.value = 1;
            c.epsilon = 1.0;
            // Searches from the last region down, so where regions overlap the later one wins here
            // too.
            for (size_t i = sets.regions.size(); i-- > 0;) {
                double mx = 0, my = 0;
                for (int k = 0; k < 4; ++k) {
                    mx += c.x[k] / 4;
                    my += c.y[k] / 4;
                }
                if (contourContains(sets.regions[i], mx, my)) {
                    c.value = static_cast<int>(i) + 2;
                    c.epsilon = sets.regions[i].epsilon;
                    sets.regions[i].flag = 1;
                    break;
                }
            }
            sets.pieces.push_back(std::move(c));
        }
    }
    return 0;
}
