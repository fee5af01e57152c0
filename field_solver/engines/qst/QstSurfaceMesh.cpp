// Boundary panels of the QST surface flow: every outline edge cut into three zones whose panel
// counts grow toward the edge's middle and, on the planes, under the conductors; the flow cuts
// the conductors' corner panels further, down to a fraction of the skin depth.
#include "MemoryBudget.h"
#include "QstGeometry.h"
#include "QstTrace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

int planeEntries(const QstInputs& in) {
    return (in.topPlane.present ? 1 : 0) + (in.backPlane.present || in.substrate.present ? 1 : 0);
}

double edgeLength(const QstPolygon& p, int edge) {
    const QstVertex& a = p.vertices[static_cast<size_t>(edge)];
    const QstVertex& b = p.vertices[static_cast<size_t>((edge + 1) % p.count())];
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Interior angle (radians) of a counter-clockwise outline at vertex v.
double interiorAngle(const QstPolygon& p, int v) {
    return M_PI - qstTurn(p, v);
}

// A side meeting its neighbour in a sharp wedge (a thin strip's slanted end) carries a current
// that changes along it as the metal thins, over the skin depth: its zones' panels are cut
// down to two skin depths (panels of a quarter of a 10 um end put a 0.2 um trapezoid 6 % low
// at 100 GHz). The corner grading is not what misses there. Returns how many times its zones'
// counts the side takes, `longest` its longest zone panel as a share of it; 1 but on a wedge.
constexpr double kWedgeAngle = 30 * M_PI / 180;
constexpr double kWedgePanelSkins = 2;
int wedgeShare(const QstPolygon& p, int edge, double skinDepth, double longest) {
    if (!(skinDepth > 0) || p.count() < 3) return 1;
    const int m = p.count(), end = (edge + 1) % m;
    const double length = edgeLength(p, edge);
    // The wedge's end is its shorter side, or both where they are alike (a pointed end); the
    // longer one runs on where the metal is thick, and cut as finely made the shipped-size
    // strips' systems twice as large.
    const bool startWedge =
        interiorAngle(p, edge) < kWedgeAngle && length <= 2 * edgeLength(p, (edge + m - 1) % m);
    const bool endWedge = interiorAngle(p, end) < kWedgeAngle && length <= 2 * edgeLength(p, end);
    if (!startWedge && !endWedge) return 1;
    const double share = std::ceil(length * longest / (kWedgePanelSkins * skinDepth));
    return static_cast<int>(std::clamp(share, 1.0, 64.0));
}

// Panel counts of the three zones of edge l of an entry (before the factor) and the zone width.
std::array<int, 3> zoneCounts(const QstPolygon& p, int edge, bool plane, bool anyPlane, int c,
                              double skinDepth, double* zone) {
    if (!plane) {
        *zone = 1.0 / 8;
        const int k = wedgeShare(p, edge, skinDepth, anyPlane ? 0.25 : 0.75);
        return anyPlane ? std::array<int, 3>{k, 3 * k, k} : std::array<int, 3>{k, k, k};
    }
    *zone = 2.0 / 7;
    if (edge % 2 == 1) return {1, 3, 1};
    const int facing = p.vertices[0].y < 0 ? 2 : 0;
    if (edge == facing) return {10 * c, 35 * c, 10 * c};
    return {10 * c, 10 * c, 10 * c};
}

double shortestEdge(const QstPolygon& p) {
    double shortest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < p.count(); ++k) {
        const double l = edgeLength(p, k);
        if (l > 0) shortest = std::min(shortest, l);
    }
    return shortest;
}

// The first corner piece of a conductor at most this share of its skin depth.
constexpr double kCornerSkinShare = 0.25;

// Distances from the corner end of a panel of this length at which it is cut: pieces that
// double from `first` up to `coarse`, then grow by half, the last one never shorter than half
// the one it would have been. Doubling below the side's sixteenth keeps the skin depth's pieces
// few (growing by half they made the shipped microstrip's system too large for 200 MiB) at
// the same R within 0.05 %.
std::vector<double> cornerCuts(double length, double first, double coarse) {
    std::vector<double> cuts;
    if (!(first > 0) || !std::isfinite(first)) return cuts;
    for (double at = first, cell = first * (first < coarse ? 2 : 1.5); at + cell / 2 <= length;
         at += cell, cell *= cell < coarse ? 2 : 1.5)
        cuts.push_back(at);
    return cuts;
}

// Where the panels of an edge of length `length` start, as distances from its start: the
// zones' equal panels (counts n times the factor, zone width z), over the whole edge or, with a
// core of width `core` in its middle, over the core, the two tails beyond it in panels that
// grow `growth` times from the size of the zone panel next to them (one panel each for a
// growth of 0).
std::vector<double> edgeCuts(double length, const std::array<int, 3>& n, double z, int factor,
                             double core, double growth) {
    std::vector<double> cuts;
    const bool tails = core > 0 && core < length;
    const double span = tails ? core : length, start = tails ? (length - core) / 2 : 0;
    std::vector<double> tail;  // from the core's end outward
    if (tails) {
        const double first = span * z / (n[0] * factor);
        if (growth > 1)
            for (double at = first, cell = first * growth; at + cell / 2 < start;
                 at += cell, cell *= growth)
                tail.push_back(at);
        cuts.push_back(0);
        for (auto it = tail.rbegin(); it != tail.rend(); ++it) cuts.push_back(start - *it);
    }
    const double bounds[4] = {0, z, 1 - z, 1};
    for (int zoneIndex = 0; zoneIndex < 3; ++zoneIndex) {
        const int count = n[static_cast<size_t>(zoneIndex)] * factor;
        const double lo = bounds[zoneIndex], hi = bounds[zoneIndex + 1];
        for (int i = 0; i < count; ++i) cuts.push_back(start + span * (lo + (hi - lo) * i / count));
    }
    if (tails) {
        cuts.push_back(start + span);
        for (double at : tail) cuts.push_back(start + span + at);
    }
    return cuts;
}

// The core of a plane's edge: its long edges take the zones over the box's plane core.
double planeEdgeCore(bool plane, int edge, const QstBox& box) {
    return plane && edge % 2 == 0 ? box.planeCore : 0;
}

// How the tails of a plane's long edge grow: the edge facing the conductors carries the return
// current's tails, in panels three times the last; the far edge one panel each side (the
// shipped microstrip's system must fit beside the math library's buffer under 200 MiB).
double planeTailGrowth(const QstPolygon& p, int edge) {
    const int facing = p.vertices[0].y < 0 ? 2 : 0;
    return edge == facing ? 3 : 0;
}

}  // namespace

double qstSurfaceSystemBytes(double unknowns) {
    // The dense system and the inverse's work array of the same size, 16 bytes a complex number.
    return 32.0 * unknowns * unknowns;
}

double qstSurfaceRoomBytes() {
    // Half of the machine's memory is the most the panel system may take.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    const double memory = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize : 4e9;
    return std::min(memory / 2, orlaAvailableBytes());
}

int qstSurfaceSystemFits(double unknowns, double reserve) {
    const double need = qstSurfaceSystemBytes(unknowns);
    const double available = std::max(0.0, qstSurfaceRoomBytes() - reserve);
    if (need <= available) return 0;
    orlaNoteMemoryShortfall(need, available);
    // Where the address-space limit is what leaves too little, say by how much to raise it.
    std::string raise;
    const double addressRoom = orlaAddressRoomBytes();
    if (addressRoom >= 0 && addressRoom - reserve <= available)
        raise = "; or raise the address-space limit (ulimit -v) by at least " +
                orlaBytesText(need - available);
    std::fprintf(stderr,
                 "QST surface system too large for memory: %.0f unknowns need about %s, but this "
                 "run can take only %s more; lower MOMMESHFACTOR, set MOMFORHIGHFREQRES 0 (R at "
                 "the top frequency from INDUCT) or solve fewer conductors per run%s\n",
                 unknowns, orlaBytesText(need).c_str(), orlaBytesText(available).c_str(),
                 raise.c_str());
    return -1002;
}

double qstSurfacePanelCount(const QstGeometry& g, const QstBox& box, int factor,
                            const QstInputs& in) {
    const int planes = planeEntries(in);
    const int c = 2 * static_cast<int>(box.xScale / 3);
    double panels = 0;
    for (int k = 0; k < g.entryCount(); ++k) {
        const bool plane = k >= g.entryCount() - planes;
        for (const QstPolygon& p : g.entries[static_cast<size_t>(k)].polygons)
            for (int edge = 0; edge < p.count(); ++edge) {
                if (factor < 1) {
                    panels += 1;
                    continue;
                }
                double zone = 0;
                const std::array<int, 3> n =
                    zoneCounts(p, edge, plane, planes > 0, c,
                               g.entries[static_cast<size_t>(k)].skinDepth, &zone);
                panels += static_cast<double>(edgeCuts(edgeLength(p, edge), n, zone, factor,
                                                       planeEdgeCore(plane, edge, box),
                                                       planeTailGrowth(p, edge))
                                                  .size());
            }
    }
    return panels;
}

int qstSurfaceMesh(QstGeometry& g, const QstBox& box, int factor, const QstInputs& in) {
    const bool debug = std::getenv("ORLA_SURFACE_DEBUG") != nullptr;
    if (factor < 1) {
        if (debug) qstDumpGeometry(g);
        return 0;
    }
    const int planes = planeEntries(in);
    const int c = 2 * static_cast<int>(box.xScale / 3);
    for (const QstConductorEntry& e : g.entries)
        if (e.polygons.size() != 1) return -2600;
    // A large factor would ask for a dense system beyond the machine's memory: refused here,
    // before any panel is made.
    const double panels = qstSurfacePanelCount(g, box, factor, in);
    if (const int rc = qstSurfaceSystemFits(2 * panels + g.polygonCount)) return rc;

    for (int k = 0; k < g.entryCount(); ++k) {
        const bool plane = k >= g.entryCount() - planes;
        QstPolygon& p = g.entries[static_cast<size_t>(k)].polygons[0];
        std::vector<QstVertex> cut;
        for (int edge = 0; edge < p.count(); ++edge) {
            const QstVertex& a = p.vertices[static_cast<size_t>(edge)];
            const QstVertex& b = p.vertices[static_cast<size_t>((edge + 1) % p.count())];
            double z = 0;
            const std::array<int, 3> n = zoneCounts(
                p, edge, plane, planes > 0, c, g.entries[static_cast<size_t>(k)].skinDepth, &z);
            const double length = edgeLength(p, edge);
            for (const double at : edgeCuts(length, n, z, factor, planeEdgeCore(plane, edge, box),
                                            planeTailGrowth(p, edge))) {
                const double s = at / length;
                cut.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag});
            }
        }
        p.vertices = std::move(cut);
        if (debug) qstDumpPolygon(p);
    }
    return 0;
}

namespace {

// The corner grading of every conductor outline, made (cut) or only counted: `outlines` are
// the conductor outlines as given, `cutOutlines` the same after the zone cut of
// qstSurfaceMesh (null when only counting). Returns the panels of the conductors.
double gradeConductors(const std::vector<QstPolygon>& outlines,
                       const std::vector<double>& skinDepths, std::vector<QstPolygon>* cutOutlines,
                       bool anyPlane, int factor) {
    double panels = 0;
    for (size_t k = 0; k < outlines.size(); ++k) {
        const QstPolygon& p = outlines[k];
        // A sixteenth of the outline's shortest side, where the current of a corner turns, and
        // no more than a quarter of the skin depth, the length over which the current changes
        // at a corner at high frequency: corner pieces of a sixteenth of a 35 um side, several
        // skin depths long at 10 GHz, put a trapezoid's R 3 % low and let it move as much
        // with the panel factor. The factor divides the first piece as it does the zones; a
        // near-perfect conductor's skin depth would ask for pieces without end.
        const double shortest = shortestEdge(p);
        const double coarse = shortest / 16 / factor;
        const double first =
            std::max(std::min(shortest / 16, kCornerSkinShare * skinDepths[k]), shortest * 1e-5) /
            factor;
        std::vector<QstVertex> graded;
        int panel = 0;
        for (int edge = 0; edge < p.count(); ++edge) {
            double zone = 0;
            const std::array<int, 3> n =
                zoneCounts(p, edge, false, anyPlane, 0, skinDepths[k], &zone);
            const int count = (n[0] + n[1] + n[2]) * factor;
            const double length = edgeLength(p, edge);
            // The zones have one panel or more each: the corner panels are two.
            const double startPanel = zone * length / (n[0] * factor),
                         endPanel = zone * length / (n[2] * factor);
            for (int i = 0; i < count; ++i, ++panel) {
                std::vector<double> cuts;  // fractions of the panel from its start
                if (i == 0)
                    for (double d : cornerCuts(startPanel, first, coarse))
                        cuts.push_back(d / startPanel);
                if (i == count - 1) {
                    const std::vector<double> fromEnd = cornerCuts(endPanel, first, coarse);
                    for (auto it = fromEnd.rbegin(); it != fromEnd.rend(); ++it)
                        cuts.push_back(1 - *it / endPanel);
                }
                panels += 1 + static_cast<double>(cuts.size());
                if (cutOutlines == nullptr) continue;
                const QstPolygon& cut = (*cutOutlines)[k];
                const QstVertex& a = cut.vertices[static_cast<size_t>(panel)];
                const QstVertex& b = cut.vertices[static_cast<size_t>((panel + 1) % cut.count())];
                graded.push_back(a);
                for (double c : cuts)
                    graded.push_back({a.x + c * (b.x - a.x), a.y + c * (b.y - a.y), a.tag});
            }
        }
        if (cutOutlines != nullptr) (*cutOutlines)[k].vertices = std::move(graded);
    }
    return panels;
}

std::vector<QstPolygon> conductorOutlines(const QstGeometry& g, int planes) {
    std::vector<QstPolygon> out;
    for (int k = 0; k < g.entryCount() - planes; ++k)
        out.push_back(g.entries[static_cast<size_t>(k)].polygons[0]);
    return out;
}

std::vector<double> conductorSkinDepths(const QstGeometry& g, int planes) {
    std::vector<double> out;
    for (int k = 0; k < g.entryCount() - planes; ++k)
        out.push_back(g.entries[static_cast<size_t>(k)].skinDepth);
    return out;
}

}  // namespace

double qstGradedPanelCount(const QstGeometry& g, const QstBox& box, int factor,
                           const QstInputs& in) {
    const double zonePanels = qstSurfacePanelCount(g, box, factor, in);
    const int planes = planeEntries(in);
    if (factor < 1) return zonePanels;
    for (const QstConductorEntry& e : g.entries)
        if (e.polygons.size() != 1) return zonePanels;
    const std::vector<QstPolygon> outlines = conductorOutlines(g, planes);
    const std::vector<double> skinDepths = conductorSkinDepths(g, planes);
    double zoneConductorPanels = 0;
    for (size_t k = 0; k < outlines.size(); ++k) {
        const QstPolygon& p = outlines[k];
        for (int edge = 0; edge < p.count(); ++edge) {
            double zone = 0;
            const std::array<int, 3> n =
                zoneCounts(p, edge, false, planes > 0, 0, skinDepths[k], &zone);
            zoneConductorPanels += (n[0] + n[1] + n[2]) * factor;
        }
    }
    return zonePanels - zoneConductorPanels +
           gradeConductors(outlines, skinDepths, nullptr, planes > 0, factor);
}

int qstSurfaceMeshGraded(QstGeometry& g, const QstBox& box, int factor, const QstInputs& in) {
    if (factor < 1) return qstSurfaceMesh(g, box, factor, in);
    const int planes = planeEntries(in);
    for (const QstConductorEntry& e : g.entries)
        if (e.polygons.size() != 1) return -2600;
    const double panels = qstGradedPanelCount(g, box, factor, in);
    if (const int rc = qstSurfaceSystemFits(2 * panels + g.polygonCount)) return rc;
    const std::vector<QstPolygon> outlines = conductorOutlines(g, planes);
    if (const int rc = qstSurfaceMesh(g, box, factor, in)) return rc;
    std::vector<QstPolygon> cut = conductorOutlines(g, planes);
    gradeConductors(outlines, conductorSkinDepths(g, planes), &cut, planes > 0, factor);
    for (size_t k = 0; k < cut.size(); ++k) {
        g.entries[k].polygons[0].vertices = std::move(cut[k].vertices);
        if (std::getenv("ORLA_SURFACE_DEBUG") != nullptr) qstDumpPolygon(g.entries[k].polygons[0]);
    }
    return 0;
}
