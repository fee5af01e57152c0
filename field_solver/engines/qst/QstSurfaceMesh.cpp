// Boundary panels of the QST surface flow: every outline edge cut into three zones whose panel
// counts grow toward the edge's middle and, on the planes, under the conductors.
#include "MemoryBudget.h"
#include "QstGeometry.h"
#include "QstTrace.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int planeEntries(const QstInputs& in) {
    return (in.topPlane.present ? 1 : 0) + (in.backPlane.present || in.substrate.present ? 1 : 0);
}

// Panel counts of the three zones of edge l of an entry (before the factor) and the zone width.
std::array<int, 3> zoneCounts(const QstPolygon& p, int edge, bool plane, bool anyPlane, int c,
                              double* zone) {
    if (!plane) {
        *zone = 1.0 / 8;
        return anyPlane ? std::array<int, 3>{1, 3, 1} : std::array<int, 3>{1, 1, 1};
    }
    *zone = 2.0 / 7;
    if (edge % 2 == 1) return {1, 3, 1};
    const int facing = p.vertices[0].y < 0 ? 2 : 0;
    if (edge == facing) return {10 * c, 35 * c, 10 * c};
    return {10 * c, 10 * c, 10 * c};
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
                const std::array<int, 3> n = zoneCounts(p, edge, plane, planes > 0, c, &zone);
                panels += (static_cast<double>(n[0]) + n[1] + n[2]) * factor;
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
            const std::array<int, 3> n = zoneCounts(p, edge, plane, planes > 0, c, &z);
            const double bounds[4] = {0, z, 1 - z, 1};
            for (int zoneIndex = 0; zoneIndex < 3; ++zoneIndex) {
                const int count = n[static_cast<size_t>(zoneIndex)] * factor;
                const double lo = bounds[zoneIndex], hi = bounds[zoneIndex + 1];
                for (int i = 0; i < count; ++i) {
                    const double s = lo + (hi - lo) * i / count;
                    cut.push_back({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.tag});
                }
            }
        }
        p.vertices = std::move(cut);
        if (debug) qstDumpPolygon(p);
    }
    return 0;
}
