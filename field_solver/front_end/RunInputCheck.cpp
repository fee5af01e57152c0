#include "RunInputCheck.h"

#include "ImpReader.h"
#include "LineLengthEstimate.h"
#include "PolygonCheck.h"
#include "SessionOps.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double kMicron = 1e6;  // session length units (um) per metre
// A dimension below this fraction of the cross-section is no conductor the engines can mesh
// or grid: the SFEM mesher never finishes on it and CUBE snaps it away.
constexpr double kThinFraction = 1e-6;
// CUBE's grid coordinates are integers; its window reaches well beyond the conductors.
constexpr double kCubeWindowFactor = 100;
constexpr double kCubeMaxGridUnits = 1e9;

struct Point {
    double x;
    double z;
};
using Outline = std::vector<Point>;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isBoxShape(const ConductorRecord& c) {
    return startsWith(c.shape, "RECT") || startsWith(c.shape, "LONG") ||
           startsWith(c.shape, "HORI");
}

// Outline in metres; empty for shapes the families refuse by themselves.
Outline outlineOf(const ConductorRecord& c) {
    const double x = c.originX, z = c.originZ;
    if (isBoxShape(c))
        return {{x, z}, {x + c.width, z}, {x + c.width, z + c.height}, {x, z + c.height}};
    if (startsWith(c.shape, "TRAPEZ"))
        return {{x, z},
                {x + c.width, z},
                {x + c.topOffset + c.topWidth, z + c.height},
                {x + c.topOffset, z + c.height}};
    Outline out;
    if (startsWith(c.shape, "POLY") && c.polyX != nullptr && c.polyZ != nullptr)
        for (int i = 0; i < c.pointCount; ++i) out.push_back({c.polyX[i], c.polyZ[i]});
    return out;
}

double area(const Outline& o) {
    double a = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        const Point& p = o[i];
        const Point& q = o[(i + 1) % o.size()];
        a += p.x * q.z - q.x * p.z;
    }
    return a / 2;
}

struct Bounds {
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, z0 = HUGE_VAL, z1 = -HUGE_VAL;
    void add(const Point& p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    bool overlaps(const Bounds& b) const {
        return x0 < b.x1 && b.x0 < x1 && z0 < b.z1 && b.z0 < z1;
    }
};

Bounds boundsOf(const Outline& o) {
    Bounds b;
    for (const Point& p : o) b.add(p);
    return b;
}

// Conductors that meet, or come closer than a solver resolves, share no area: their refusal
// ends on the input's own code, not on the overlap's.
constexpr int kTouchCode = -2328;

int refuse(std::string* message, int code, const std::string& text) {
    if (message != nullptr) *message = "ORLA input error: " + text + "\n";
    return code;
}

// Outlines on an integer grid fine enough that rounding shifts no edge by a visible amount:
// conductors that only touch share the same rounded edge and intersect with zero area.
class OverlapTest {
public:
    explicit OverlapTest(double extent) : scale_(extent > 0 ? 1e12 / extent : 1) {}

    bool overlap(const Outline& a, const Outline& b) const {
        ClipperLib::Clipper clipper;
        clipper.AddPath(path(a), ClipperLib::ptSubject, true);
        clipper.AddPath(path(b), ClipperLib::ptClip, true);
        ClipperLib::Paths common;
        clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        double shared = 0;
        for (const ClipperLib::Path& p : common) shared += std::fabs(ClipperLib::Area(p));
        // Shared area above a millionth of a unit square of 1e-6 of the extent.
        return shared > 1e6;
    }

    // Outlines that share no area but meet (an edge, part of one, a corner) or come closer
    // than `gap` metres (by default a millionth of the extent, which no engine resolves).
    bool touch(const Outline& a, const Outline& b, double gap = 0) const {
        ClipperLib::ClipperOffset offset;
        offset.AddPath(path(a), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths grown;
        offset.Execute(grown, std::max(kTouchGap, gap * scale_));
        ClipperLib::Clipper clipper;
        clipper.AddPaths(grown, ClipperLib::ptSubject, true);
        clipper.AddPath(path(b), ClipperLib::ptClip, true);
        ClipperLib::Paths common;
        clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        return !common.empty();
    }

private:
    static constexpr double kTouchGap = 1e6;  // grid units: 1e-6 of the extent

    ClipperLib::Path path(const Outline& o) const {
        ClipperLib::Path p;
        for (const Point& q : o)
            p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(q.x * scale_)),
                           static_cast<ClipperLib::cInt>(std::llround(q.z * scale_)));
        return p;
    }
    double scale_;
};

// Conductors of different ports that meet are one piece of metal, not two ports; the pieces of
// one GROUP (or the returns) may meet, they are one conductor anyway. With `resolution` (metres)
// the same holds for a gap the solver cannot resolve.
int checkContacts(const ConductorRecord* conductors, int count,
                  const std::vector<Outline>& outlines, const std::vector<Bounds>& bounds,
                  double extent, const OverlapTest& test, std::string* message,
                  double resolution = 0, const char* solver = nullptr) {
    const double gap = std::max(2 * kThinFraction * extent, 2 * resolution);
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
            if (outlines[a].empty() || outlines[b].empty()) continue;
            if (conductors[i].groupID == conductors[j].groupID) continue;
            Bounds near = bounds[a];
            near.x0 -= gap;
            near.x1 += gap;
            near.z0 -= gap;
            near.z1 += gap;
            if (!near.overlaps(bounds[b]) || !test.touch(outlines[a], outlines[b], resolution))
                continue;
            const std::string pair =
                runConductorName(conductors[i]) + " and " + runConductorName(conductors[j]);
            // Outlines that meet share no area: the input's own code, not the overlap's.
            if (solver == nullptr)
                return refuse(message, kTouchCode,
                              pair +
                                  " touch: conductors of different ports must be apart (give "
                                  "pieces of one conductor the same GROUP)");
            char text[200];
            std::snprintf(text, sizeof text,
                          " are closer than %s resolves in this cross-section (%.3g um): move "
                          "them apart, or give pieces of one conductor the same GROUP",
                          solver, resolution * kMicron);
            return refuse(message, kTouchCode, pair + text);
        }
    return 0;
}

// True when an edge of a and an edge of b lie on one line and overlap over more than `tol`
// (metres): the two outlines share part of a side, not only a corner.
bool shareSide(const Outline& a, const Outline& b, double tol) {
    for (size_t i = 0; i < a.size(); ++i) {
        const Point &p = a[i], &q = a[(i + 1) % a.size()];
        const double dx = q.x - p.x, dz = q.z - p.z, length = std::hypot(dx, dz);
        if (!(length > tol)) continue;
        auto off = [&](const Point& r) {
            return std::fabs(dx * (r.z - p.z) - dz * (r.x - p.x)) / length;
        };
        auto along = [&](const Point& r) { return (dx * (r.x - p.x) + dz * (r.z - p.z)) / length; };
        for (size_t j = 0; j < b.size(); ++j) {
            const Point &r = b[j], &t = b[(j + 1) % b.size()];
            if (off(r) > tol || off(t) > tol) continue;
            const double lo = std::max(0.0, std::min(along(r), along(t)));
            const double hi = std::min(length, std::max(along(r), along(t)));
            if (hi - lo > tol) return true;
        }
    }
    return false;
}

// Pieces of one conductor may meet, but the boundary elements of the top frequency's R put a
// panel of each on their common side, where the kernels divide by the zero distance between
// them (the R came out not a number). Two boxes written one after the other that share a whole
// side are joined into one outline there; other pieces are not.
int checkSurfaceContacts(const ConductorRecord* conductors, int count,
                         const std::vector<Outline>& outlines, const std::vector<Bounds>& bounds,
                         double extent, std::string* message) {
    const double tol = 1e-9 * extent;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
            if (outlines[a].empty() || outlines[b].empty()) continue;
            Bounds near = bounds[a];
            near.x0 -= tol;
            near.x1 += tol;
            near.z0 -= tol;
            near.z1 += tol;
            if (!near.overlaps(bounds[b]) || !shareSide(outlines[a], outlines[b], tol)) continue;
            const bool blocks = !startsWith(conductors[i].shape, "POLY") &&
                                !startsWith(conductors[j].shape, "POLY");
            int corners = 0;
            for (const Point& p : outlines[a])
                for (const Point& q : outlines[b])
                    if (std::fabs(p.x - q.x) <= 1e-18 && std::fabs(p.z - q.z) <= 1e-18) ++corners;
            if (blocks && j == i + 1 && corners == 2) continue;
            return refuse(message, kTouchCode,
                          runConductorName(conductors[i]) + " and " +
                              runConductorName(conductors[j]) +
                              " touch: the boundary elements of the top frequency's R "
                              "(MOMFORHIGHFREQRES) take only outlines apart; leave a gap between "
                              "them, or set MOMFORHIGHFREQRES 0 for the filaments' R");
        }
    return 0;
}

// The SFEM mesher takes points closer than a millionth of its scale (the stack's height, or
// five times it over an open stack) for one point: a smaller gap between two
// conductors closes. Twice that, for the rounding of both sides.
double sfemResolution(const ModelSettings* settings, const StackRecord* stack) {
    constexpr double kSfemPointIdentity = 1e-6;
    double h = 0;
    // The scale of SFEM's stack road: air on top of an open stack is none of it.
    for (int k = 0; k < solidLayerCount(*stack); ++k) h += stack->layers[k].thickness;
    if (!(stack->topPlane != nullptr && stack->topPlane->thickness >= 1e-20))
        h = std::max(5 * h, settings->SFEMTOPBDRYDIM);
    return 2 * kSfemPointIdentity * h;
}

double planeThickness(const PlaneRecord* plane) {
    return plane != nullptr && plane->thickness >= 1e-20 ? plane->thickness : 0;
}

int checkShape(const ConductorRecord& c, const Outline& o, double extent, bool ownStack,
               std::string* message) {
    const std::string name = runConductorName(c);
    const double thin = kThinFraction * extent;
    // Whoever gives the heights, a polygon keeps the outline it was given.
    if (startsWith(c.shape, "POLY") && polygonCrossesItself(c.polyX, c.polyZ, c.pointCount))
        return refuse(message, -2330, name + ": the polygon's outline crosses itself");
    if (!ownStack) {
        // The process layer gives the conductor its heights; only its x range is its own.
        if (isBoxShape(c) && !(c.width > 0))
            return refuse(message, -1076, name + ": X2 must be greater than X1");
        return 0;
    }
    if (isBoxShape(c)) {
        if (!(c.width > 0)) return refuse(message, -1076, name + ": X2 must be greater than X1");
        if (!(c.height > 0)) return refuse(message, -1076, name + ": Z2 must be greater than Z1");
        if (c.width < thin || c.height < thin)
            return refuse(message, -1076, name + ": too thin for the size of the cross-section");
        return 0;
    }
    if (startsWith(c.shape, "TRAPEZ")) {
        if (!(c.height > 0))
            return refuse(message, -1076, name + ": the top must lie above the bottom");
        if (c.width < 0 || c.topWidth < 0 || !(c.width + c.topWidth > 0))
            return refuse(message, -1076, name + ": the trapezoid's widths must be positive");
        if (c.height < thin || c.width + c.topWidth < thin)
            return refuse(message, -1076, name + ": too thin for the size of the cross-section");
        return 0;
    }
    if (startsWith(c.shape, "POLY")) {
        if (o.size() < 3 || !(std::fabs(area(o)) > thin * thin))
            return refuse(message, -2330, name + ": the polygon encloses no area");
    }
    return 0;
}

// Conductors must lie outside the metal of the planes. Heights count from the top face of
// the back plane (or substrate), where the engines put their ground; the top plane's lower
// face is the top of the dielectric layers.
// A signal that meets a plane (or comes closer than `gap` metres) is shorted to the return
// the planes carry: refused as conductors of different ports that touch are.
int checkPlanes(const ConductorRecord& c, const Bounds& b, const StackRecord* stack, bool signal,
                double gap, std::string* message) {
    const bool below = planeThickness(stack->backPlane) > 0 || planeThickness(stack->substrate) > 0;
    const double tolerance = 1e-9 * std::max(1e-6, std::fabs(b.z1 - b.z0));
    const char* const advice =
        " touch: a SIGNAL must be apart from the planes, which carry the return (leave a gap, "
        "or make it a RETURN)";
    if (below && b.z0 < -tolerance)
        return refuse(message, -1084,
                      runConductorName(c) + ": lies inside the back plane or the substrate");
    if (below && signal && b.z0 <= gap)
        return refuse(message, kTouchCode,
                      runConductorName(c) + " and the " +
                          (planeThickness(stack->substrate) > 0 ? "SUBSTRATE" : "GROUNDPLANE") +
                          advice);
    if (planeThickness(stack->topPlane) > 0) {
        double top = 0;
        for (int k = 0; k < stack->layerCount; ++k) top += stack->layers[k].thickness;
        if (b.z1 > top + tolerance)
            return refuse(message, -1084, runConductorName(c) + ": reaches into the top plane");
        if (signal && b.z1 >= top - gap)
            return refuse(message, kTouchCode, runConductorName(c) + " and the TOPPLANE" + advice);
    }
    return 0;
}

// The distance (um) between two boxes given in um; 0 when they meet or overlap.
double boxDistance(const Bounds& a, const Bounds& b) {
    const double dx = std::max({0.0, b.x0 - a.x1, a.x0 - b.x1});
    const double dz = std::max({0.0, b.z0 - a.z1, a.z0 - b.z1});
    return std::hypot(dx, dz);
}

// CUBE's grid moves a gap by up to one grid unit: more than this share of it changes the
// coupling across it as much (C goes with 1/gap), which no model may carry silently.
constexpr double kCubeGapChange = 0.05;

// A gap on CUBE's grid: the boxes of two conductors, or a conductor and a plane face, in um
// as given and as snapped to the grid of `resolution` um.
struct CubeGap {
    double given = 0;
    double gridded = 0;
    bool changed() const { return std::fabs(gridded - given) > kCubeGapChange * given; }
};

Bounds snappedToGrid(const Bounds& um, double resolution) {
    auto snap = [resolution](double v) { return std::floor(v / resolution + 0.5) * resolution; };
    Bounds g;
    g.x0 = snap(um.x0);
    g.x1 = snap(um.x1);
    g.z0 = snap(um.z0);
    g.z1 = snap(um.z1);
    return g;
}

Bounds inMicrons(const Bounds& metres) {
    Bounds b;
    b.x0 = metres.x0 * kMicron;
    b.x1 = metres.x1 * kMicron;
    b.z0 = metres.z0 * kMicron;
    b.z1 = metres.z1 * kMicron;
    return b;
}

CubeGap conductorGap(const Bounds& a, const Bounds& b, double resolution) {
    return {boxDistance(a, b),
            boxDistance(snappedToGrid(a, resolution), snappedToGrid(b, resolution))};
}

// Gap (um) between a conductor and a horizontal plane face at height `face` (um), from below
// (`above` false: the conductor lies under the face) or above it.
CubeGap planeGap(const Bounds& c, double face, bool above, double resolution) {
    const Bounds g = snappedToGrid(c, resolution);
    const double snappedFace = std::floor(face / resolution + 0.5) * resolution;
    return above ? CubeGap{c.z0 - face, g.z0 - snappedFace}
                 : CubeGap{face - c.z1, snappedFace - g.z1};
}

std::string micronsText(double um) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g um", um);
    return text;
}

// The coarsest grid of the 1-2-5 series below `resolution` that keeps this gap within the
// bound and the window within the grid's integers; 0 when none does.
template <typename Gap>
double resolvingGrid(double resolution, double extent, Gap gapAt) {
    const double finest = extent * kMicron * kCubeWindowFactor / kCubeMaxGridUnits;
    for (double decade = std::pow(10.0, std::floor(std::log10(resolution)));; decade /= 10)
        for (double step : {5.0, 2.0, 1.0}) {
            const double candidate = step * decade;
            if (!(candidate < resolution * (1 - 1e-9))) continue;
            if (!(candidate > finest)) return 0;
            if (!gapAt(candidate).changed()) return candidate;
        }
}

std::string cubeGapRefusal(const std::string& pair, const CubeGap& gap, double resolution,
                           double fix) {
    const int line = impSettingLine("CUBEGRIDRESOL");
    std::string text = pair + ": closer than the CUBE grid (CUBEGRIDRESOL";
    if (line > 0) text += ", line " + std::to_string(line);
    text += ") resolves: the gap of " + micronsText(gap.given) + " becomes " +
            micronsText(gap.gridded) + " on its " + micronsText(resolution) + " grid; ";
    if (fix > 0) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6g", fix);
        text += std::string("CUBEGRIDRESOL ") + value + " resolves it";
    } else {
        text += "no grid the cross-section can take resolves it: use SOLVER INDUCT:SFEM";
    }
    return text;
}

// CUBE paints boxes on an integer grid of CUBEGRIDRESOL (um): each conductor must keep at
// least one grid cell of its own, the window must fit the grid's integers, and no gap between
// conductors of different ports, or between a conductor and a plane, may change by more than
// kCubeGapChange on the grid.
int checkCubeGrid(const ModelSettings* s, const StackRecord* stack,
                  const ConductorRecord* conductors, int count, const std::vector<Bounds>& bounds,
                  double extent, std::string* message) {
    const double resolution = s->CUBEGRIDRESOL > 0 ? s->CUBEGRIDRESOL : 0.01;
    if (!std::isfinite(resolution))
        return refuse(message, -1040, "CUBEGRIDRESOL must be a finite number");
    const double units = extent * kMicron * kCubeWindowFactor / resolution;
    if (!(units < kCubeMaxGridUnits)) {
        // The finest value of the form 1, 2 or 5 times a power of ten that fits the grid.
        const double least = extent * kMicron * kCubeWindowFactor / kCubeMaxGridUnits;
        double fits = std::pow(10.0, std::floor(std::log10(least)));
        for (const double step : {1.0, 2.0, 5.0, 10.0})
            if (step * fits > least * (1 + 1e-9)) {
                fits *= step;
                break;
            }
        const int line = impSettingLine("CUBEGRIDRESOL");
        char text[320];
        if (line > 0 && s->CUBEGRIDRESOL > 0)
            std::snprintf(text, sizeof text,
                          "line %d: CUBEGRIDRESOL %g is too fine for the size of the "
                          "cross-section (%g um across); set it to %g or coarser",
                          line, resolution, extent * kMicron, fits);
        else
            std::snprintf(text, sizeof text,
                          "CUBEGRIDRESOL (%g by default) is too fine for the size of the "
                          "cross-section (%g um across); add the line CUBEGRIDRESOL %g (or "
                          "coarser) to SOLUTIONSETTING",
                          resolution, extent * kMicron, fits);
        return refuse(message, -1040, text);
    }
    std::vector<Bounds> um(bounds.size());
    for (int i = 0; i < count; ++i) {
        um[static_cast<size_t>(i)] = inMicrons(bounds[static_cast<size_t>(i)]);
        const Bounds g = snappedToGrid(um[static_cast<size_t>(i)], resolution);
        if (g.x1 <= g.x0 || g.z1 <= g.z0)
            return refuse(
                message, -1040,
                runConductorName(conductors[i]) + ": smaller than the CUBE grid (CUBEGRIDRESOL)");
    }
    // Boxes of different ports that share a grid line after snapping are one piece of metal
    // on the grid: the gap between them is gone. Only gaps of a few grid units can change by
    // the bound.
    const double near = resolution / kCubeGapChange + resolution;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            if (!isBoxShape(conductors[i]) || !isBoxShape(conductors[j])) continue;
            const Bounds& a = um[static_cast<size_t>(i)];
            const Bounds& b = um[static_cast<size_t>(j)];
            if (boxDistance(a, b) > near) continue;
            const bool ports = conductors[i].groupID != conductors[j].groupID;
            const CubeGap gap = conductorGap(a, b, resolution);
            const bool merged = snappedToGrid(a, resolution).overlaps(snappedToGrid(b, resolution));
            if (merged || (ports && gap.given > 0 && gap.changed())) {
                const double fix = resolvingGrid(resolution, extent,
                                                 [&](double r) { return conductorGap(a, b, r); });
                return refuse(message, -1040,
                              cubeGapRefusal(runConductorName(conductors[i]) + " and " +
                                                 runConductorName(conductors[j]),
                                             gap, resolution, fix));
            }
        }
    if (stack == nullptr) return 0;
    // The planes are conductors of their own on the same grid: the back plane's (or
    // substrate's) face at 0, the top plane's at the top of the layers.
    const bool below = planeThickness(stack->backPlane) > 0 || planeThickness(stack->substrate) > 0;
    double top = 0;
    for (int k = 0; k < stack->layerCount; ++k) top += stack->layers[k].thickness;
    top *= kMicron;
    const bool above = planeThickness(stack->topPlane) > 0;
    for (int i = 0; i < count; ++i) {
        if (!isBoxShape(conductors[i])) continue;
        const Bounds& c = um[static_cast<size_t>(i)];
        for (const bool lower : {true, false}) {
            if (lower ? !below : !above) continue;
            const double face = lower ? 0.0 : top;
            const CubeGap gap = planeGap(c, face, lower, resolution);
            if (!(gap.given > 0) || gap.given > near || !gap.changed()) continue;
            const double fix = resolvingGrid(resolution, extent,
                                             [&](double r) { return planeGap(c, face, lower, r); });
            return refuse(message, -1040,
                          cubeGapRefusal(runConductorName(conductors[i]) +
                                             (lower ? " and the back plane" : " and the top plane"),
                                         gap, resolution, fix));
        }
    }
    return 0;
}

}  // namespace

// A shape without an outline here is taken as its box, as the families that take it do.
double conductorArea(const ConductorRecord& c) {
    const Outline o = outlineOf(c);
    if (o.empty()) return startsWith(c.shape, "POLY") ? 0 : c.width * c.height;
    return std::fabs(area(o));
}

double conductorThinnestSide(const ConductorRecord& c) {
    const Outline o = outlineOf(c);
    if (o.empty()) return startsWith(c.shape, "POLY") ? 0 : std::min(c.width, c.height);
    const Bounds b = boundsOf(o);
    return std::min(b.x1 - b.x0, b.z1 - b.z0);
}

int checkRunGeometry(const ModelSettings* settings, const StackRecord* stack,
                     const ConductorRecord* conductors, int count, std::string* message) {
    if (settings == nullptr || conductors == nullptr || count <= 0) return 0;
    std::vector<Outline> outlines;
    Bounds all;
    for (int i = 0; i < count; ++i) {
        outlines.push_back(outlineOf(conductors[i]));
        for (const Point& p : outlines.back()) all.add(p);
    }
    if (all.x1 < all.x0) return 0;  // only shapes the families refuse themselves
    // A line moved sideways is the same line: the checks stand about the conductors' middle
    // (moved by whole CUBE grid units, as CUBE's own grid is), so that neither the thinness nor
    // the grid bound grows with the distance from the origin. Heights stay over the planes.
    const double grid = (settings->CUBEGRIDRESOL > 0 && std::isfinite(settings->CUBEGRIDRESOL)
                             ? settings->CUBEGRIDRESOL
                             : 0.01) /
                        kMicron;
    double middle = 0.5 * (all.x0 + all.x1);
    if (std::isfinite(middle / grid)) middle = std::round(middle / grid) * grid;
    if (!std::isfinite(middle)) middle = 0;
    const auto centred = [middle](Outline o) {
        for (Point& p : o) p.x -= middle;
        return o;
    };
    std::vector<Bounds> bounds;
    for (Outline& o : outlines) {
        o = centred(std::move(o));
        bounds.push_back(boundsOf(o));
    }
    all.x0 -= middle;
    all.x1 -= middle;
    double extent = std::max(all.x1 - all.x0, all.z1 - all.z0);
    extent = std::max(
        {extent, std::fabs(all.x0), std::fabs(all.x1), std::fabs(all.z0), std::fabs(all.z1)});

    // Heights of a process-driven stack come from the process file, not from these records.
    const bool ownStack = settings->processFile[0] == '\0' && settings->geomFile[0] == '\0';
    for (int i = 0; i < count; ++i)
        if (const int rc = checkShape(conductors[i], outlines[static_cast<size_t>(i)], extent,
                                      ownStack, message))
            return rc;
    // Only the filament flow of MODE 1 under SFEM takes outlines other than boxes and
    // trapezoids; every other road refuses them at insertion or in its solve.
    const bool polygonRoad = std::strstr(settings->solver, "SFEM") != nullptr &&
                             (settings->mode == 1 || settings->mode >= 20);
    // A polygon that is a box or a level trapezoid is taken as the keys would write it.
    for (int i = 0; i < count; ++i) {
        ConductorRecord taken = conductors[i];
        takePolygonBoxAsBox(*settings, &taken);
        if (startsWith(taken.shape, "POLY") && !polygonRoad)
            return refuse(message, -1076,
                          runConductorName(conductors[i]) +
                              ": a POLYGON conductor is solved only with SOLVER INDUCT:SFEM and "
                              "MODE 1 (this run takes rectangles and trapezoids)");
    }

    if (!ownStack) return 0;

    const OverlapTest test(extent);
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            const auto a = static_cast<size_t>(i), b = static_cast<size_t>(j);
            if (outlines[a].empty() || outlines[b].empty() || !bounds[a].overlaps(bounds[b]))
                continue;
            if (test.overlap(outlines[a], outlines[b]))
                return refuse(message, -1084,
                              runConductorName(conductors[i]) + " and " +
                                  runConductorName(conductors[j]) + " share part of their area");
        }
    if (const int rc = checkContacts(conductors, count, outlines, bounds, extent, test, message))
        return rc;
    if (polygonRoad && settings->MOMFORHIGHFREQRES != 0) {
        // The boundary elements see a polygon that is a box as the box the session makes of
        // it, which joins a neighbouring box as a box does.
        std::vector<ConductorRecord> taken(conductors, conductors + count);
        std::vector<Outline> takenOutlines;
        for (ConductorRecord& c : taken) {
            takePolygonBoxAsBox(*settings, &c);
            takenOutlines.push_back(centred(outlineOf(c)));
        }
        if (const int rc = checkSurfaceContacts(taken.data(), count, takenOutlines, bounds,
                                                extent, message))
            return rc;
    }
    const bool sfem = std::strstr(settings->solver, "SFEM") != nullptr;
    if (sfem && stack != nullptr)
        if (const int rc = checkContacts(conductors, count, outlines, bounds, extent, test, message,
                                         sfemResolution(settings, stack), "SFEM's mesh"))
            return rc;

    if (stack != nullptr) {
        // The gap the contact test takes between conductors, or SFEM's mesh's where it is wider.
        double gap = 2 * kThinFraction * extent;
        if (sfem) gap = std::max(gap, sfemResolution(settings, stack));
        for (int i = 0; i < count; ++i) {
            // A return or a float that meets a plane is part of it; a signal is shorted.
            const bool signal = conductors[i].groupID != 0 &&
                                !(settings->firstFloat > 0 && i >= settings->firstFloat);
            if (!outlines[static_cast<size_t>(i)].empty())
                if (const int rc = checkPlanes(conductors[i], bounds[static_cast<size_t>(i)], stack,
                                               signal, gap, message))
                    return rc;
        }
    }

    if (std::strstr(settings->solver, "CUBE") != nullptr)
        return checkCubeGrid(settings, stack, conductors, count, bounds, extent, message);
    return 0;
}

namespace {

struct LengthUnit {
    const char* name;
    double metres;
};

// The file's unit for a message: its name and metres per unit (metres when unknown).
LengthUnit unitOf(double lengthUnit) {
    static const LengthUnit units[] = {{"M", 1},     {"CM", 0.01},   {"MM", 0.001},
                                       {"UM", 1e-6}, {"IN", 0.0254}, {"MIL", 2.54e-5}};
    for (const LengthUnit& u : units)
        if (lengthUnit > 0 && std::fabs(u.metres - lengthUnit) <= 1e-9 * u.metres) return u;
    return units[0];
}

}  // namespace

namespace {

// A length in the file's unit with three digits, rounded up so that it is always long enough.
std::string lengthText(double metres, const LengthUnit& u) {
    const double value = metres / u.metres;
    const double step = std::pow(10.0, std::floor(std::log10(value)) - 2);
    char text[64];
    std::snprintf(text, sizeof text, "%g %s", std::ceil(value / step * (1 - 1e-12)) * step, u.name);
    return text;
}

std::string percentText(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, fraction < 0.1 ? "%.1f %%" : "%.0f %%", 100 * fraction);
    return text;
}

}  // namespace

namespace {

// INDUCT's loops for a run, or none where the length takes no check.
std::unique_ptr<LineLengthEstimate> loopEstimate(const ModelSettings* settings,
                                                 const StackRecord* stack,
                                                 const ConductorRecord* conductors, int count) {
    // Partial mode asks for the partial inductances of bars of this length: no long line.
    if (settings == nullptr || stack == nullptr || conductors == nullptr || count <= 0 ||
        settings->solvMode == 'P' || settings->processFile[0] != '\0' ||
        settings->geomFile[0] != '\0')
        return nullptr;
    // The lowest and the highest frequency INDUCT solves: MODE 1 solves 1 Hz and the top.
    const bool twoFrequencies = settings->mode == 1 || settings->mode >= 20;
    const double fHigh = std::max(settings->freqEnd, settings->freqBeg);
    const double fLow = twoFrequencies ? 1.0 : std::min(settings->freqBeg, fHigh);
    std::unique_ptr<LineLengthEstimate> estimate(
        new LineLengthEstimate(stack, conductors, count, fLow > 0 ? fLow : fHigh, fHigh));
    if (!estimate->valid()) return nullptr;
    return estimate;
}

std::string lengthLine(const StackRecord* stack, const LengthUnit& u) {
    std::string where = "LENGTH";
    if (stack->lineLengthLine > 0)
        where = "line " + std::to_string(stack->lineLengthLine) + ": LENGTH";
    char given[64];
    std::snprintf(given, sizeof given, " %g %s", stack->lineLength / u.metres, u.name);
    return where + given + (stack->lineLengthLine > 0 ? "" : " (when not given)");
}

std::string refusalText(const StackRecord* stack, const LineLengthEstimate& estimate,
                        const LengthUnit& u) {
    return lengthLine(stack, u) + " is too short for this cross-section: a line at least " +
           lengthText(estimate.leastLength(kLengthRefusalFraction), u) +
           " long keeps its per-unit-length L within " + percentText(kLengthRefusalFraction) +
           " of the long line's";
}

}  // namespace

int checkLineLength(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    bool twoDimensionalRL, std::string* message, std::string* warning) {
    if (twoDimensionalRL) return 0;
    const std::unique_ptr<LineLengthEstimate> estimate =
        loopEstimate(settings, stack, conductors, count);
    if (!estimate) return 0;
    const double loss = estimate->shortfall(stack->lineLength);
    if (!(loss > kLengthNoteFraction)) return 0;
    const LengthUnit u = unitOf(lengthUnit);
    if (loss > kLengthRefusalFraction) {
        const std::string figure =
            loss >= 1 ? std::string("the ends of its current loops outweigh its loop inductance")
                      : "its L falls about " + percentText(loss) + " below the long line's";
        return refuse(message, -1060, refusalText(stack, *estimate, u) + " (" + figure + ")");
    }
    if (warning != nullptr)
        *warning = lengthLine(stack, u) + ": the per-unit-length L falls about " +
                   percentText(loss) +
                   " below the long line's (the ends of the current loops); a line at least " +
                   lengthText(estimate->leastLength(kLengthNoteFraction), u) +
                   " long keeps it within " + percentText(kLengthNoteFraction);
    return 0;
}

std::string lineLengthAdvice(const ModelSettings* settings, const StackRecord* stack,
                             const ConductorRecord* conductors, int count, double lengthUnit) {
    const std::unique_ptr<LineLengthEstimate> estimate =
        loopEstimate(settings, stack, conductors, count);
    return estimate ? refusalText(stack, *estimate, unitOf(lengthUnit)) : std::string();
}

namespace {

// A film drawn as its neighbour moves C and G by less than this share (the bound below is
// some five times what such a film moves them by on the mesh that draws it).
constexpr double kNegligibleFilm = 2e-3;

struct FilmMaterial {
    double epsilon, lossTan;
};

// Where nothing else is lossy, a film's loss counts against that of a dielectric of this loss
// tangent: with kNegligibleFilm, a G below 1e-5 of the line's omega C, no figure a line model
// carries.
constexpr double kLossTangentFloor = 5e-3;

// Bound on the share by which drawing a film of thickness t as `into` moves C and G, the field
// crossing no less than `reach`: across it (in series, the stack's strongest permittivity
// beside it at worst), along it (in parallel, against the weakest), and its loss against the
// loss of everything else.
double filmShare(double t, FilmMaterial film, FilmMaterial into, double reach, double strongest,
                 double weakest, double otherLoss) {
    if (!(reach > 0) || !(film.epsilon > 0) || !(into.epsilon > 0)) return HUGE_VAL;
    const double across =
        t * std::fabs(1 / into.epsilon - 1 / film.epsilon) * strongest / reach;
    const double along = t * std::fabs(film.epsilon - into.epsilon) / (weakest * reach);
    const double lossChange =
        std::fabs(film.epsilon * film.lossTan - into.epsilon * into.lossTan);
    const double loss =
        t * lossChange / (std::max(otherLoss, weakest * kLossTangentFloor) * reach);
    return std::max({across, along, loss});
}

}  // namespace

void markNegligibleFilms(const ModelSettings* settings, StackRecord* stack,
                         const ConductorRecord* conductors, int count, std::string* warning) {
    const bool sfem = settings != nullptr && std::strstr(settings->solver, "SFEM") != nullptr;
    if (settings == nullptr || stack == nullptr || stack->layers == nullptr) return;
    const int layers = stack->layerCount;
    for (int k = 0; k < layers; ++k) stack->layers[k].drawnAs = 0;
    if (conductors == nullptr || count <= 0 || settings->processFile[0] != '\0' ||
        settings->geomFile[0] != '\0')
        return;
    // The shortest span a field line through a film crosses: a conductor's width, a gap
    // between two, a conductor's height over the back plane (a line from it to the plane
    // crosses every layer between).
    std::vector<Bounds> bounds;
    double reach = HUGE_VAL, top = 0;
    for (int i = 0; i < count; ++i) {
        const Outline o = outlineOf(conductors[i]);
        if (o.empty()) continue;
        bounds.push_back(boundsOf(o));
        const Bounds& b = bounds.back();
        reach = std::min(reach, b.x1 - b.x0);
        if (b.z0 > 0) reach = std::min(reach, b.z0);
        top = std::max(top, b.z1);
    }
    stack->conductorTop = top;
    for (size_t i = 0; i < bounds.size(); ++i)
        for (size_t j = i + 1; j < bounds.size(); ++j) {
            const double gap = boxDistance(bounds[i], bounds[j]);
            if (gap > 0) reach = std::min(reach, gap);
        }
    const int solid = solidLayerCount(*stack);
    const bool openTop = !(stack->topPlane != nullptr && stack->topPlane->thickness > 0);
    double strongest = openTop ? 1.0 : 0.0, weakest = openTop ? 1.0 : HUGE_VAL;
    for (int k = 0; k < solid; ++k) {
        strongest = std::max(strongest, stack->layers[k].epsilon);
        weakest = std::min(weakest, stack->layers[k].epsilon);
    }
    for (int k = 0; k < stack->blockCount && stack->blocks != nullptr; ++k) {
        strongest = std::max(strongest, stack->blocks[k].epsilon);
        weakest = std::min(weakest, stack->blocks[k].epsilon);
    }
    if (!(weakest > 0) || !std::isfinite(strongest)) return;
    const double tolerance = sfemResolution(settings, stack);
    double bottom = 0;
    for (int k = 0; k < solid; ++k) {
        const LayerRecord& film = stack->layers[k];
        const double t = film.thickness, filmTop = bottom + t;
        const double filmBottom = bottom;
        bottom = filmTop;
        if (!(t >= 0) || film.conductivity > 0) continue;
        // Spans of the layers beside it: a film thins the field no more than its thinner side.
        double span = reach, otherLoss = 0;
        for (int j = 0; j < solid; ++j)
            if (j != k) {
                if (stack->layers[j].thickness > 1e3 * t)
                    span = std::min(span, stack->layers[j].thickness);
                otherLoss = std::max(otherLoss, stack->layers[j].epsilon * stack->layers[j].lossTan);
            }
        for (int j = 0; j < stack->blockCount && stack->blocks != nullptr; ++j)
            otherLoss = std::max(otherLoss, stack->blocks[j].epsilon * stack->blocks[j].lossTan);
        // The neighbours it may be drawn as: the layer below (none on the back plane), the
        // layer above or the open air over the stack (none under a top plane).
        const bool hasBelow = k > 0 || stack->backPlane == nullptr ||
                              !(stack->backPlane->thickness > 0);
        const FilmMaterial below = k > 0 ? FilmMaterial{stack->layers[k - 1].epsilon,
                                                        stack->layers[k - 1].lossTan}
                                         : FilmMaterial{1.0, 0.0};
        const bool hasAbove = k + 1 < solid || openTop;
        const FilmMaterial above = k + 1 < solid ? FilmMaterial{stack->layers[k + 1].epsilon,
                                                                stack->layers[k + 1].lossTan}
                                                 : FilmMaterial{1.0, 0.0};
        const FilmMaterial self{film.epsilon, film.lossTan};
        auto negligible = [&](bool has, FilmMaterial into) {
            return has &&
                   filmShare(t, self, into, span, strongest, weakest, otherLoss) < kNegligibleFilm;
        };
        // Keep the face a conductor stands on or hangs from: the mesh must follow it. Only a
        // face it meets but for rounding (the boundaries were snapped before): within the
        // mesh's resolution a strip on a film's top also 'met' its bottom, the film went to
        // the air and left the strip a film's height over the layer under it, a sliver the
        // mesher filled with 3.4 million points.
        const double met = 1e-9 * std::max(std::fabs(filmTop), t);
        bool topMet = false, bottomMet = false;
        for (const Bounds& b : bounds) {
            for (double z : {b.z0, b.z1}) {
                topMet = topMet || std::fabs(z - filmTop) <= met;
                bottomMet = bottomMet || std::fabs(z - filmBottom) <= met;
            }
        }
        const double thickBelow = k > 0 ? stack->layers[k - 1].thickness : 0;
        const double thickAbove = k + 1 < solid ? stack->layers[k + 1].thickness : HUGE_VAL;
        const bool upFirst = bottomMet != topMet ? bottomMet : thickAbove >= thickBelow;
        if (negligible(upFirst ? hasAbove : hasBelow, upFirst ? above : below))
            stack->layers[k].drawnAs = upFirst ? 1 : -1;
        else if (negligible(upFirst ? hasBelow : hasAbove, upFirst ? below : above))
            stack->layers[k].drawnAs = upFirst ? -1 : 1;
        else if (sfem && t < tolerance && (hasAbove || hasBelow)) {
            // SFEM's mesh cannot draw it at all: drawn as its neighbour all the same, and said.
            const bool up = upFirst ? hasAbove : !hasBelow;
            stack->layers[k].drawnAs = up ? 1 : -1;
            const double share =
                filmShare(t, self, up ? above : below, span, strongest, weakest, otherLoss);
            char text[400];
            std::snprintf(text, sizeof text,
                          "layer %d of the stack (counted from the top) is %g um thick, thinner "
                          "than SFEM's mesh resolves (%g um): it is drawn as the layer %s it, "
                          "which may move C and G by up to %.2g %% (INDUCT:CUBE draws it on its "
                          "grid)",
                          stack->layerCount - k, t * 1e6, tolerance * 1e6, up ? "over" : "under",
                          100 * share);
            if (warning != nullptr) *warning += text;
        }
    }
}

int snapToLayerBoundaries(const ModelSettings* settings, const StackRecord* stack,
                          ConductorRecord* conductors, int count, double lengthUnit,
                          std::string* notes) {
    if (settings == nullptr || stack == nullptr || conductors == nullptr ||
        std::strstr(settings->solver, "SFEM") == nullptr || settings->processFile[0] != '\0' ||
        settings->geomFile[0] != '\0')
        return 0;
    std::vector<double> boundaries{0};
    for (int k = 0; k < stack->layerCount; ++k)
        boundaries.push_back(boundaries.back() + stack->layers[k].thickness);
    const double tolerance = sfemResolution(settings, stack);
    const LengthUnit unit = unitOf(lengthUnit);
    // The nearest boundary: a strip on a film's top a hair over the layer under the film was
    // moved onto that layer, a film's thickness taller (INDUCT's R then followed the taller
    // strip).
    auto snap = [&](double z, double* onto) {
        double nearest = HUGE_VAL;
        for (double b : boundaries)
            if (std::fabs(z - b) < std::fabs(z - nearest)) nearest = b;
        if (z == nearest || !(std::fabs(z - nearest) <= tolerance)) return false;
        *onto = nearest;
        return true;
    };
    int moved = 0;
    for (int i = 0; i < count; ++i) {
        ConductorRecord& c = conductors[i];
        double boundary = 0;
        bool changed = false;
        if (isBoxShape(c) || startsWith(c.shape, "TRAPEZ")) {
            const double top = c.originZ + c.height;
            double bottom = c.originZ, newTop = top;
            if (snap(bottom, &boundary)) bottom = boundary, changed = true;
            if (snap(top, &boundary)) newTop = boundary, changed = true;
            c.originZ = bottom;
            c.height = newTop - bottom;
        } else if (startsWith(c.shape, "POLY") && c.polyZ != nullptr) {
            for (int k = 0; k < c.pointCount; ++k)
                if (snap(c.polyZ[k], &boundary)) c.polyZ[k] = boundary, changed = true;
        }
        if (!changed) continue;
        ++moved;
        if (notes != nullptr) {
            char text[320];
            std::snprintf(text, sizeof text,
                          "ORLA note: %s: an edge within %g %s of a layer boundary is taken onto "
                          "it (closer than SFEM's mesh resolves)\n",
                          runConductorName(c).c_str(), tolerance / unit.metres, unit.name);
            *notes += text;
        }
    }
    return moved;
}

namespace {

// "line N: " before a refusal whose input line is known, else nothing.
std::string atLine(int line) {
    return line > 0 ? "line " + std::to_string(line) + ": " : std::string();
}

}  // namespace

int checkSfemDomain(const ModelSettings* settings, const StackRecord* stack,
                    const ConductorRecord* conductors, int count, double lengthUnit,
                    std::string* message) {
    if (settings == nullptr || stack == nullptr || conductors == nullptr ||
        std::strstr(settings->solver, "SFEM") == nullptr || settings->processFile[0] != '\0' ||
        settings->geomFile[0] != '\0')
        return 0;
    // SFEM's domain takes its ground from the back plane, the top plane or a RETURN: over a
    // SUBSTRATE alone it found no capacitance, late in the solve.
    if (planeThickness(stack->substrate) > 0 && planeThickness(stack->backPlane) <= 0 &&
        planeThickness(stack->topPlane) <= 0 &&
        std::none_of(conductors, conductors + count,
                     [](const ConductorRecord& c) { return c.groupID == 0; })) {
        const int line = impWordLine("SUBSTRATE");
        return refuse(message, -1060,
                      atLine(line) +
                          "SFEM takes no ground from a SUBSTRATE without a GROUNDPLANE under it: "
                          "add a GROUNDPLANE or a RETURN conductor, or solve with INDUCT:CUBE");
    }
    // The two-frequency flow takes the high-frequency L from the capacitance in air, which
    // gives a loop's L, never the partial inductances of a line with its RETURN.
    if (settings->solvMode == 'P' && (settings->mode == 1 || settings->mode >= 20)) {
        const int line = impSettingLine("SOLVMODE");
        return refuse(message, -1060,
                      atLine(line) +
                          "SOLVMODE P (partial inductances) cannot be solved by SFEM with MODE 1, "
                          "whose high-frequency L comes from the capacitance in air: use MODE 0, "
                          "SOLVER INDUCT:CUBE, or SOLVMODE L");
    }
    // Partial mode's RETURN is the second conductor of the line: SFEM finds its charge as the
    // opposite of the signals', which a grounded side of the domain would take a share of.
    const bool partialReturn = settings->solvMode == 'P' &&
                               std::any_of(conductors, conductors + count,
                                           [](const ConductorRecord& c) { return c.groupID == 0; });
    const struct {
        const char* key;
        int32_t value;
    } sides[] = {{"SFEMTOPBDRYCND", settings->SFEMTOPBDRYCND},
                 {"SFEMBTMBDRYCND", settings->SFEMBTMBDRYCND},
                 {"SFEMLFTBDRYCND", settings->SFEMLFTBDRYCND},
                 {"SFEMRGTBDRYCND", settings->SFEMRGTBDRYCND}};
    for (const auto& side : sides)
        if (partialReturn && side.value == 1) {
            const int line = impSettingLine(side.key);
            return refuse(message, -1060,
                          atLine(line) +
                              side.key +
                              " 1 grounds a side of SFEM's domain, which SOLVMODE P with a "
                              "RETURN cannot take (the RETURN is the line's reference): leave "
                              "the side open or use SOLVMODE L");
        }
    // A conductor thinner than the mesher tells points apart has its top and its bottom on
    // one point: a block's edge along it left the mesh slivers it refined for a minute and a
    // gigabyte before they fell apart.
    const LengthUnit unit = unitOf(lengthUnit);
    const double resolution = sfemResolution(settings, stack);
    for (int i = 0; i < count; ++i) {
        const double t = conductorThinnestSide(conductors[i]);
        if (!(t > 0) || t >= resolution) continue;
        char text[300];
        std::snprintf(text, sizeof text,
                      ": %g %s thick, thinner than SFEM's mesh tells points apart over this stack "
                      "(%g %s, two millionths of its domain's height): make it thicker",
                      t / unit.metres, unit.name, resolution / unit.metres, unit.name);
        return refuse(message, -1060, runConductorName(conductors[i]) + text);
    }
    return 0;
}

int checkSweepPoints(const ModelSettings* settings, std::string* message) {
    if (settings != nullptr && settings->numFreq >= 1) return 0;
    return refuse(message, -1079,
                  "no frequency point to solve (FREQUENCY is missing, or follows GEOMFILE)");
}
