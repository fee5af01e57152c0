#include "CubeSolver.h"

#include "CubeKernels.h"
#include "CubeLinearSolvers.h"
#include "MemoryBudget.h"
#include "SolveProgress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <new>
#include <tuple>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kEpsilon0 = 8.854e-12;  // F/m
// Halvings of a first-level panel by the grading, at most.
constexpr int kGradeDepth = 14;
// The smallest panel at a conductor's corner, as a share of its longest side at the most.
constexpr double kCornerPanelFraction = 0.02;
// Conductors farther from the excited one than this many of its largest sides keep coarse
// panels: its field barely reaches them, and grading every conductor of a wide bus for every
// excitation made the unknowns (and five dense matrices of their square) grow with the bus.
constexpr double kGradeReach = 4.0;

using EdgeKey = std::tuple<long, long, long, long>;

EdgeKey keyOf(const CubeEdge& e) {
    return {e.x1, e.y1, e.x2, e.y2};
}
EdgeKey reverseKeyOf(const CubeEdge& e) {
    return {e.x2, e.y2, e.x1, e.y1};
}

int panelDirection(const CubeEdge& e) {
    if (e.x1 == e.x2) return e.y2 > e.y1 ? 1 : -1;
    return e.x2 > e.x1 ? 0 : 2;
}

struct UniqueEdge {
    CubeEdge edge;
    int region, edgeIndex;
    int type;
    int region2 = -1, edge2 = -1;
};

// Leaves below a panel in order from its start (forward) or its end.
void collectLeaves(const std::vector<CubePanel>& panels, int panel, bool forward,
                   std::vector<int>& out) {
    const CubePanel& p = panels[panel];
    if (p.childCount == 0) {
        out.push_back(panel);
        return;
    }
    for (int k = 0; k < p.childCount; ++k)
        collectLeaves(panels, p.children[forward ? k : p.childCount - 1 - k], forward, out);
}

bool allocate(std::vector<double>& v, size_t count) {
    try {
        v.assign(count, 0.0);
        return true;
    } catch (const std::bad_alloc&) {
        v.clear();
        v.shrink_to_fit();
        return false;
    }
}

// y = M v for a row-major n x n matrix.
void multiply(const std::vector<double>& m, const std::vector<double>& v, std::vector<double>& y,
              int n) {
    const size_t s = static_cast<size_t>(n);
    y.assign(s, 0.0);
#pragma omp parallel for schedule(static) if (s > 256)
    for (size_t r = 0; r < s; ++r) {
        double sum = 0.0;
#pragma omp simd reduction(+ : sum)
        for (size_t c = 0; c < s; ++c) sum += m[r * s + c] * v[c];
        y[r] = sum;
    }
}

// Distance (metres) from a panel to a point.
double panelDistance(const CubePanel& p, double x, double y) {
    double c = 0, s = 0;
    quarterTurn(p.direction, &c, &s);
    const double along = std::clamp((x - p.x) * c + (y - p.y) * s, 0.0, p.length);
    return std::hypot(x - (p.x + along * c), y - (p.y + along * s));
}

// Halves a panel while it is longer than its distance to the nearest conductor corner,
// down to that corner's smallest panel: the charge density is singular at the corners and the
// field varies on the scale of the distance to them. Panels so graded reach in the first pass
// what residual-driven splits of a tenth of the panels per pass reach only after many, and no
// long interface far from the conductors stays one panel that cannot carry its field.
void gradePanel(CubeSystem& sys, int panel, int depth) {
    const CubePanel& p = sys.panels[panel];
    double nearest = HUGE_VAL, smallest = 0;
    for (const CubeCorner& corner : sys.corners) {
        if (!sys.graded[corner.conductor]) continue;
        const double d = panelDistance(p, corner.x, corner.y);
        if (d < nearest) {
            nearest = d;
            smallest = corner.smallest;
        }
    }
    if (depth >= kGradeDepth || p.length <= 2.0 * smallest || p.length <= nearest) return;
    const int mark = sys.panels[panel].mark;
    sys.panels[panel].mark = 1;
    cubeSplitPanel(sys, panel);
    sys.panels[panel].mark = mark;
    const int first = sys.panels[panel].children[0], second = sys.panels[panel].children[1];
    gradePanel(sys, first, depth + 1);
    gradePanel(sys, second, depth + 1);
}

}  // namespace

void cubeGradePanels(CubeSystem& sys) {
    const int count = static_cast<int>(sys.conductorBoxes.size());
    sys.graded.assign(static_cast<size_t>(count), 1);
    if (sys.excited > 0 && sys.excited < count) {
        const std::array<double, 4>& e = sys.conductorBoxes[sys.excited];
        const double reach = kGradeReach * std::max(e[2] - e[0], e[3] - e[1]);
        for (int c = 1; c < count; ++c) {
            const std::array<double, 4>& b = sys.conductorBoxes[c];
            const double gx = std::max({0.0, b[0] - e[2], e[0] - b[2]});
            const double gy = std::max({0.0, b[1] - e[3], e[1] - b[3]});
            sys.graded[c] = std::hypot(gx, gy) <= reach;
        }
    }
    for (int k = 0; k < sys.firstLevel; ++k) gradePanel(sys, k, 0);
}

int cubeThresholdIndex(int count, double regridFac) {
    if (count <= 0) return 0;
    const double raw = std::ceil(static_cast<double>(count) * regridFac) - 1.0;
    if (!(raw >= 0.0)) return 0;  // also NaN
    return raw >= count - 1 ? count - 1 : static_cast<int>(raw);
}

int cubeSetupSolver(CubeSystem& sys, const CubeSolverInput& input) {
    sys.input = input;
    sys.panels.clear();
    sys.links.clear();
    const int dielectrics = input.dielectricCount;
    std::vector<UniqueEdge> unique;
    std::map<EdgeKey, int> byKey;
    for (int r = 0; r < dielectrics; ++r) {
        const std::vector<CubeEdge>& edges = input.regions[r].edges;
        for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
            const auto reverse = byKey.find(reverseKeyOf(edges[e]));
            if (reverse != byKey.end()) {
                UniqueEdge& u = unique[reverse->second];
                u.region2 = r;
                u.edge2 = e;
                u.type = -2;
                continue;
            }
            byKey[keyOf(edges[e])] = static_cast<int>(unique.size());
            unique.push_back({edges[e], r, e, -1});
        }
    }
    for (int k = 0; k < input.conductorCount; ++k)
        for (const CubeEdge& e : input.regions[dielectrics + k].edges) {
            const auto it = byKey.find(reverseKeyOf(e));
            if (it != byKey.end()) unique[it->second].type = k;
        }

    sys.links.resize(dielectrics);
    int global = 0;
    for (int r = 0; r < dielectrics; ++r) {
        sys.links[r].resize(input.regions[r].edges.size());
        for (CubeLink& link : sys.links[r]) link.global = global++;
    }
    const double h = input.gridStep;
    // Conductor corners (metres), each with the smallest panel the grading makes there: a
    // quarter of the shortest side of its conductor, but no more than a fiftieth of its longest
    // (at least one grid step). The field is singular at the corners: on a strip about as
    // thick as wide, panels of a quarter side left C and G / C 1.4 % low, and the residual's
    // splits of a tenth of the panels per pass moved them too little to go on.
    sys.corners.clear();
    sys.conductorBoxes.assign(static_cast<size_t>(input.conductorCount),
                              {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
    for (int k = 0; k < input.conductorCount; ++k) {
        long shortest = 0, longest = 0;
        for (const CubeEdge& e : input.regions[dielectrics + k].edges) {
            const long length = std::labs(e.x2 - e.x1) + std::labs(e.y2 - e.y1);
            if (shortest == 0 || length < shortest) shortest = length;
            longest = std::max(longest, length);
        }
        const double smallest =
            std::max(1.0, std::min(0.25 * static_cast<double>(shortest),
                                   kCornerPanelFraction * static_cast<double>(longest))) *
            h;
        std::array<double, 4>& box = sys.conductorBoxes[k];
        for (const CubeEdge& e : input.regions[dielectrics + k].edges) {
            const double x = static_cast<double>(e.x1) * h, y = static_cast<double>(e.y1) * h;
            sys.corners.push_back({x, y, smallest, k});
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                   std::max(box[3], y)};
        }
    }
    for (const UniqueEdge& u : unique) {
        CubePanel p;
        p.x = static_cast<double>(u.edge.x1) * h;
        p.y = static_cast<double>(u.edge.y1) * h;
        p.length = static_cast<double>(std::labs(u.edge.x2 - u.edge.x1) +
                                       std::labs(u.edge.y2 - u.edge.y1)) *
                   h;
        p.direction = panelDirection(u.edge);
        const int index = static_cast<int>(sys.panels.size());
        sys.panels.push_back(p);
        CubeLink& owner = sys.links[u.region][u.edgeIndex];
        owner.panel = index;
        owner.type = u.type;
        owner.sign = 1;
        if (u.region2 >= 0) {
            CubeLink& second = sys.links[u.region2][u.edge2];
            second.panel = index;
            second.type = -2;
            second.sign = -1;
            owner.otherRegion = u.region2;
            owner.otherEdge = u.edge2;
            second.otherRegion = u.region;
            second.otherEdge = u.edgeIndex;
        }
    }
    sys.firstLevel = static_cast<int>(sys.panels.size());
    cubeGradePanels(sys);
    sys.charges.assign(static_cast<size_t>(input.conductorCount) * input.conductorCount, 0.0);
    return kCubeOk;
}

void cubeNumberVariables(CubeSystem& sys) {
    sys.entries.clear();
    const std::vector<CubeRegion>& regions = sys.input.regions;
    std::vector<int> leaves;
    for (int r = 0; r < static_cast<int>(sys.links.size()); ++r)
        for (CubeLink& link : sys.links[r]) {
            link.firstEntry = static_cast<int>(sys.entries.size());
            link.entryCount = 0;
            if (link.panel < 0) continue;
            leaves.clear();
            collectLeaves(sys.panels, link.panel, link.sign > 0, leaves);
            for (int leaf : leaves) {
                CubeEntry entry;
                entry.panel = leaf;
                entry.type = link.type;
                entry.sign = link.sign;
                entry.region = r;
                entry.eps = regions[r].value;
                entry.epsOther =
                    link.otherRegion >= 0 ? regions[link.otherRegion].value : entry.eps;
                sys.entries.push_back(entry);
            }
            link.entryCount = static_cast<int>(leaves.size());
        }
    int next = 0;
    for (CubeEntry& e : sys.entries)
        if (e.type >= 0 || (e.type == -2 && e.sign > 0)) e.flux = next++;
    for (CubeEntry& e : sys.entries)
        if (e.type == -1 || (e.type == -2 && e.sign > 0)) e.pot = next++;
    // Partners: the other side walks the same leaves in the reverse order.
    for (const auto& regionLinks : sys.links)
        for (const CubeLink& link : regionLinks) {
            if (link.type != -2 || link.sign > 0) continue;
            const CubeLink& other = sys.links[link.otherRegion][link.otherEdge];
            for (int k = 0; k < link.entryCount; ++k)
                sys.entries[link.firstEntry + k].partner =
                    other.firstEntry + other.entryCount - 1 - k;
        }
    sys.n = static_cast<int>(sys.entries.size());
}

namespace {

// The coefficients of one source entry in one target row: Galerkin single and double layer and
// the same at the three points along the target.
struct PairCoefficients {
    double sGal = 0, dGal = 0, sPoint[3] = {0, 0, 0}, dPoint[3] = {0, 0, 0};
};

PairCoefficients pairCoefficients(const CubeSystem& sys, size_t j, size_t i) {
    const CubePanel& target = sys.panels[sys.entries[j].panel];
    double c = 0, sn = 0;
    quarterTurn(target.direction, &c, &sn);
    const double lj = target.length;
    const CubeEntry& src = sys.entries[i];
    const CubePanel& source = sys.panels[src.panel];
    const double dx = source.x - target.x, dy = source.y - target.y;
    const double px = c * dx + sn * dy, py = c * dy - sn * dx;
    const int delta = source.direction - target.direction;
    const double li = source.length;
    double p = 0, q = 0, pointP[3], pointQ[3];
    if (i != j && cubePanelsFar(lj, li, delta, px, py)) {
        farPanelIntegrals(lj, li, delta, px, py, pointP, pointQ, &p, &q);
    } else {
        segmentPairIntegrals(lj, li, delta, px, py, &p, &q);
        for (int k = 0; k < 3; ++k)
            segmentPotential(li, delta, px - (k + 1) * lj / 4.0, py, &pointP[k], &pointQ[k]);
    }
    PairCoefficients out;
    out.sGal = p / (lj * li * (-4.0 * kPi));
    out.dGal = q / (src.sign * lj * 4.0 * kPi);
    for (int k = 0; k < 3; ++k) {
        out.sPoint[k] = pointP[k] / (li * (-4.0 * kPi));
        out.dPoint[k] = pointQ[k] / (src.sign * 4.0 * kPi);
    }
    if (i == j) {
        out.dGal = -0.5;
        out.dPoint[0] = out.dPoint[1] = out.dPoint[2] = -0.5;
    }
    return out;
}

// Row j's cells of source i in A and A1..A3.
void putPair(CubeSystem& sys, size_t j, size_t i, const PairCoefficients& pc) {
    const CubeEntry& src = sys.entries[i];
    const size_t row = j * static_cast<size_t>(sys.n);
    std::vector<double>* point[3] = {&sys.A1, &sys.A2, &sys.A3};
    auto put = [&](int column, double galerkin, const double* points, double factor) {
        sys.A[row + column] += factor * galerkin;
        for (int k = 0; k < 3; ++k) (*point[k])[row + column] += factor * points[k];
    };
    if (src.type >= 0) {
        put(src.flux, pc.sGal, pc.sPoint, 1.0);
    } else if (src.type == -2 && src.sign > 0) {
        put(src.flux, pc.sGal, pc.sPoint, 1.0);
        put(src.pot, pc.dGal, pc.dPoint, 1.0);
    } else if (src.type == -2) {
        // This side's flux is -m times the partner's (continuity of D normal).
        const CubeEntry& partner = sys.entries[src.partner];
        const double m = src.epsOther / src.eps;
        put(partner.flux, pc.sGal, pc.sPoint, -m);
        put(partner.pot, pc.dGal, pc.dPoint, 1.0);
    } else {
        put(src.pot, pc.dGal, pc.dPoint, 1.0);
    }
}

// Exact inverse of the system cut down to its self terms, from entry i's self coefficient.
void putPreconditioner(CubeSystem& sys, size_t i, double sGal) {
    const size_t s = static_cast<size_t>(sys.n);
    const CubeEntry& src = sys.entries[i];
    if (src.type >= 0) {
        sys.P[src.flux * s + i] = 1.0 / sGal;
    } else if (src.type == -1) {
        sys.P[src.pot * s + i] = -2.0;
    } else if (src.sign < 0) {
        const CubeEntry& partner = sys.entries[src.partner];
        const size_t pi = static_cast<size_t>(src.partner);
        const double m = src.epsOther / src.eps;
        const double r = 1.0 / (m + 1.0);
        sys.P[partner.flux * s + pi] = r / sGal;
        sys.P[partner.flux * s + i] = -r / sGal;
        sys.P[partner.pot * s + pi] = -2.0 * m * r;
        sys.P[partner.pot * s + i] = -2.0 * r;
    }
}

// For each entry, the entry of the pass before on the same leaf in the same region (-1: a new
// leaf), and for each of that pass's unknowns the unknown it is now (-1: its leaf was split).
struct PassMap {
    std::vector<int> before;
    std::vector<int> column;
};

PassMap mapPreviousPass(const CubeSystem& sys, const std::vector<CubeEntry>& old) {
    // A leaf has at most two entries, one per region it bounds.
    std::vector<std::array<int, 2>> onPanel(sys.panels.size(), {-1, -1});
    for (size_t k = 0; k < old.size(); ++k) {
        std::array<int, 2>& at = onPanel[static_cast<size_t>(old[k].panel)];
        at[at[0] < 0 ? 0 : 1] = static_cast<int>(k);
    }
    PassMap map;
    map.before.assign(sys.entries.size(), -1);
    map.column.assign(old.size(), -1);
    for (size_t j = 0; j < sys.entries.size(); ++j) {
        const CubeEntry& e = sys.entries[j];
        for (int k : onPanel[static_cast<size_t>(e.panel)])
            if (k >= 0 && old[k].region == e.region) map.before[j] = k;
        const int k = map.before[j];
        if (k < 0) continue;
        if (e.flux >= 0) map.column[static_cast<size_t>(old[k].flux)] = e.flux;
        if (e.pot >= 0) map.column[static_cast<size_t>(old[k].pot)] = e.pot;
    }
    return map;
}

// The cells a matrix holds (its storage's room beyond them is never written).
size_t matrixBytes(const std::vector<double>& m) {
    return m.size() * sizeof(double);
}

void release(std::vector<double>& m) {
    m.clear();
    m.shrink_to_fit();
}

// A pass's matrix of n x n cells, its storage room for those of a pass a quarter larger in n:
// the refinement grows n by a tenth a pass, and the next pass then takes over the cells in
// place instead of mapping and zeroing new pages (a fifth of CUBE's time went to them). The
// room beyond the cells is address space only, never written; under an address-space limit
// there is none.
bool allocatePassMatrix(std::vector<double>& m, size_t n) {
    try {
        m.clear();
        if (orlaAddressRoomBytes() < 0) {
            const size_t room = n + n / 4;
            m.reserve(room * room);
        }
        m.assign(n * n, 0.0);
        return true;
    } catch (const std::bad_alloc&) {
        release(m);
        return false;
    }
}

// Whether the pass before's rows and unknowns keep their order in this pass (leaves are only
// split, so they do): then each cell moves only towards the end of the storage.
bool keepsOrder(const PassMap& map) {
    int last = -1;
    for (size_t j = 0; j < map.before.size(); ++j) {
        const int k = map.before[j];
        if (k < 0) continue;
        if (k <= last || k > static_cast<int>(j)) return false;
        last = k;
    }
    last = -1;
    for (size_t c = 0; c < map.column.size(); ++c) {
        const int to = map.column[c];
        if (to < 0) continue;
        if (to <= last || to < static_cast<int>(c)) return false;
        last = to;
    }
    return true;
}

// The new matrix of `n` unknowns in `m`, with the cells of the pass before's `m` (of `oldN`)
// whose row and unknown are still there; the old matrix is given back first thing after. In
// place where its storage has the room: the rows from the last, each from its last cell, so
// that no cell is written before it is read.
bool carryMatrix(std::vector<double>& m, int n, int oldN, const PassMap& map) {
    const size_t s = static_cast<size_t>(n), so = static_cast<size_t>(oldN);
    if (m.capacity() >= s * s && keepsOrder(map)) {
        std::vector<int> oldColumn(s, -1);
        for (size_t c = 0; c < so; ++c)
            if (map.column[c] >= 0)
                oldColumn[static_cast<size_t>(map.column[c])] = static_cast<int>(c);
        m.resize(s * s);
        for (size_t j = s; j-- > 0;) {
            double* to = m.data() + j * s;
            const int k = map.before[j];
            if (k < 0) {
                std::fill(to, to + s, 0.0);
                continue;
            }
            const double* from = m.data() + static_cast<size_t>(k) * so;
            for (size_t c = s; c-- > 0;) to[c] = oldColumn[c] >= 0 ? from[oldColumn[c]] : 0.0;
        }
        return true;
    }
    std::vector<double> fresh;
    if (!allocatePassMatrix(fresh, s)) return false;
    for (size_t j = 0; j < s; ++j) {
        const int k = map.before[j];
        if (k < 0) continue;
        const double* from = m.data() + static_cast<size_t>(k) * so;
        double* to = fresh.data() + j * s;
        for (size_t c = 0; c < so; ++c)
            if (map.column[c] >= 0) to[map.column[c]] = from[c];
    }
    m.swap(fresh);
    return true;
}

}  // namespace

void cubeKeepPassValues(CubeSystem& sys) {
    CubePassValues& kept = sys.previous;
    kept = std::move(sys.values);
    sys.values = CubePassValues{};
    kept.entries = sys.entries;
    kept.A.swap(sys.A);
    kept.A1.swap(sys.A1);
    kept.A2.swap(sys.A2);
    kept.A3.swap(sys.A3);
}

int cubeAssemble(CubeSystem& sys) {
    const int n = sys.n;
    const bool preconditioned = n > sys.directLimit;
    CubePassValues previous = std::move(sys.previous);
    sys.previous = CubePassValues{};
    const int oldN = static_cast<int>(previous.entries.size());
    const std::vector<double>* oldMatrices[4] = {&previous.A, &previous.A1, &previous.A2,
                                                 &previous.A3};
    size_t heldBytes = 0, largestHeld = 0;
    for (const std::vector<double>* m : oldMatrices) {
        heldBytes += matrixBytes(*m);
        largestHeld = std::max(largestHeld, matrixBytes(*m));
    }
    // The matrices of the last pass are rebuilt from zero: given back first, they count as free
    // in the check below and never sit beside the new ones.
    for (std::vector<double>* m : {&sys.A, &sys.A1, &sys.A2, &sys.A3, &sys.P}) release(*m);
    // Five n x n matrices at most, and the GMRES basis beside them; refuse sizes that overflow
    // or do not fit before allocating any. The matrices of the pass before count as free too:
    // each goes as its successor has taken its cells.
    const size_t need = cubeMatrixBytes(n, preconditioned ? 6 : 5);
    const double available = orlaAvailableBytes() + static_cast<double>(heldBytes);
    if (n > 0 && (need == 0 || static_cast<double>(need) > available)) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "CUBE system too large for memory: %d panel unknowns need about %s, but "
                      "this run can take only %s more; use INDUCT:SFEM, or loosen "
                      "CUBEREGRIDTHRESH or lower CUBEMAXREGRID or CUBEREGRIDFAC",
                      n, need == 0 ? "more than can be addressed" : orlaBytesText(need).c_str(),
                      orlaBytesText(available).c_str());
        sys.message = text;
        return kCubeTooLarge;
    }
    // Carried over where one old matrix fits beside the new ones for the while it is copied.
    const size_t s = static_cast<size_t>(n);
    PassMap map;
    const bool carry = oldN > 0 && static_cast<double>(need + largestHeld) <= available;
    if (carry) {
        map = mapPreviousPass(sys, previous.entries);
        previous.entries.clear();
        std::vector<double>* matrices[4] = {&previous.A, &previous.A1, &previous.A2, &previous.A3};
        for (std::vector<double>* m : matrices)
            if (!carryMatrix(*m, n, oldN, map)) return kCubeTooLarge;
        sys.A.swap(previous.A);
        sys.A1.swap(previous.A1);
        sys.A2.swap(previous.A2);
        sys.A3.swap(previous.A3);
    } else {
        for (std::vector<double>* m : {&previous.A, &previous.A1, &previous.A2, &previous.A3})
            release(*m);
        map.before.assign(s, -1);
        if (!allocatePassMatrix(sys.A, s) || !allocatePassMatrix(sys.A1, s) ||
            !allocatePassMatrix(sys.A2, s) || !allocatePassMatrix(sys.A3, s))
            return kCubeTooLarge;
    }
    if (!allocate(sys.P, preconditioned ? s * s : 0) || !allocate(sys.b, s) || !allocate(sys.x, s))
        return kCubeTooLarge;
    // The excited conductor's entries, whose double-layer coefficients make up b.
    CubePassValues& values = sys.values;
    values.excitedIndex.assign(s, -1);
    values.excitedCount = 0;
    for (size_t i = 0; i < s; ++i)
        if (sys.entries[i].type == sys.excited) values.excitedIndex[i] = values.excitedCount++;
    const size_t excited = static_cast<size_t>(values.excitedCount);
    values.excitedTerms.assign(s * excited, 0.0);

    size_t begin = 0;
    while (begin < s) {
        size_t end = begin;
        while (end < s && sys.entries[end].region == sys.entries[begin].region) ++end;
            // Row j of every matrix, b[j] and the self terms of P belong to target j alone: the
            // rows fill side by side and give the same matrices on any number of threads.
#pragma omp parallel for schedule(dynamic, 8) if (end - begin > 64)
        for (size_t j = begin; j < end; ++j) {
            const int oldRow = map.before[j];
            for (size_t i = begin; i < end; ++i) {
                const int oldSource = map.before[i];
                const bool kept = oldRow >= 0 && oldSource >= 0;
                const int e = values.excitedIndex[i];
                if (kept && e < 0 && !(i == j && preconditioned)) continue;
                double dGal = 0;
                if (kept && e >= 0 && i != j) {
                    dGal =
                        previous.excitedTerms[static_cast<size_t>(oldRow) * previous.excitedCount +
                                              previous.excitedIndex[oldSource]];
                } else {
                    const PairCoefficients pc = pairCoefficients(sys, j, i);
                    if (!kept) putPair(sys, j, i, pc);
                    if (i == j && preconditioned) putPreconditioner(sys, i, pc.sGal);
                    dGal = pc.dGal;
                }
                if (e >= 0) {
                    sys.b[j] -= dGal;
                    values.excitedTerms[j * excited + e] = dGal;
                }
            }
        }
        begin = end;
    }
    return kCubeOk;
}

int cubeSolveCharges(CubeSystem& sys, std::vector<double>& charges) {
    const int n = sys.n;
    CubePassInfo info;
    info.variables = n;
    int status = kCubeOk;
    if (n <= sys.directLimit) {
        // The elimination works on copies: marking needs b, tests may compare A.
        std::vector<double> a = sys.A, rhs = sys.b;
        status = gaussJordanSolve(a.data(), rhs.data(), sys.x.data(), n);
    } else {
        info.gmres = true;
        std::fill(sys.x.begin(), sys.x.end(), 0.0);
        status = gmresSolve(sys.A.data(), sys.P.data(), sys.b.data(), sys.x.data(), n, n,
                            sys.input.residError, &info.iterations);
    }
    sys.passes.push_back(info);
    if (status != kCubeOk) return status;
    for (const CubeEntry& e : sys.entries)
        if (e.type >= 0) charges[e.type] += e.eps * sys.x[e.flux];
    for (double& q : charges) {
        q *= kEpsilon0;
        if (!std::isfinite(q)) return kCubeNonFinite;
    }
    return kCubeOk;
}

void cubeSplitPanel(CubeSystem& sys, int index) {
    const CubePanel parent = sys.panels[index];
    double c = 0, s = 0;
    quarterTurn(parent.direction, &c, &s);
    // Offsets and lengths as fractions of the parent.
    static const double kHalves[2][2] = {{0.0, 0.5}, {0.5, 0.5}};
    static const double kQuarters[3][2] = {{0.0, 0.25}, {0.25, 0.5}, {0.75, 0.25}};
    const int count = parent.mark == 2 ? 3 : 2;
    for (int k = 0; k < count; ++k) {
        const double* part = count == 3 ? kQuarters[k] : kHalves[k];
        CubePanel child;
        child.x = parent.x + c * part[0] * parent.length;
        child.y = parent.y + s * part[0] * parent.length;
        child.length = part[1] * parent.length;
        child.direction = parent.direction;
        sys.panels.push_back(child);
        sys.panels[index].children[k] = static_cast<int>(sys.panels.size()) - 1;
    }
    sys.panels[index].childCount = count;
}

void cubeMarkPanels(CubeSystem& sys) {
    const int n = sys.n;
    if (n == 0) return;
    std::vector<double> r[3];
    multiply(sys.A1, sys.x, r[0], n);
    multiply(sys.A2, sys.x, r[1], n);
    multiply(sys.A3, sys.x, r[2], n);
    std::vector<double> estimate(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double r1 = r[0][j] - sys.b[j], r2 = r[1][j] - sys.b[j], r3 = r[2][j] - sys.b[j];
        const double form =
            113 * r2 * r2 + 206 * r2 * (r1 + r3) + 312 * (r1 * r1 + r3 * r3) + 232 * r1 * r3;
        estimate[j] = sys.panels[sys.entries[j].panel].length * std::sqrt(std::max(0.0, form));
    }
    std::vector<double> sorted = estimate;
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    const double threshold = sorted[cubeThresholdIndex(n, sys.input.regridFac)];
    for (int j = 0; j < n; ++j) {
        if (!(estimate[j] >= threshold)) continue;
        CubePanel& p = sys.panels[sys.entries[j].panel];
        const double r1 = r[0][j], r2 = r[1][j], r3 = r[2][j];
        if ((r1 - r2) * (r3 - r2) > 0) {
            p.mark = 2;
        } else if (p.mark != 2) {
            p.mark = 1;
        }
    }
    const int count = static_cast<int>(sys.panels.size());
    for (int k = 0; k < count; ++k)
        if (sys.panels[k].childCount == 0 && sys.panels[k].mark != 0) cubeSplitPanel(sys, k);
}

void cubeResetPanels(CubeSystem& sys) {
    sys.panels.resize(static_cast<size_t>(sys.firstLevel));
    for (CubePanel& p : sys.panels) {
        p.childCount = 0;
        p.children[0] = p.children[1] = p.children[2] = -1;
    }
    cubeGradePanels(sys);
}

int cubeIterate(CubeSystem& sys) {
    const int conductors = sys.input.conductorCount;
    std::vector<double> q(static_cast<size_t>(conductors), 0.0), old;
    double change = 1.0;
    // Passes in a row whose change stayed at or below the threshold. One small change can be
    // a refinement that happened to miss where the error sits; the passes end when the next
    // refinement confirms it.
    int settled = 0;
    sys.passes.clear();
    for (int pass = 0; pass < sys.input.maxRegrid && settled < 2; ++pass) {
        old = q;
        if (pass > 0) {
            cubeMarkPanels(sys);
            cubeKeepPassValues(sys);
        }
        cubeNumberVariables(sys);
        int status = cubeAssemble(sys);
        std::fill(q.begin(), q.end(), 0.0);
        if (status == kCubeOk) status = cubeSolveCharges(sys, q);
        if (status != kCubeOk) return status;
        double diff = 0, total = 0;
        for (int k = 0; k < conductors; ++k) {
            diff += (old[k] - q[k]) * (old[k] - q[k]);
            total += q[k] * q[k];
        }
        change = std::sqrt(diff / total);
        sys.passes.back().change = change;
        if (!std::isfinite(change)) return kCubeNonFinite;
        settled = change <= sys.input.regridThresh ? settled + 1 : 0;
    }
    for (int k = 0; k < conductors; ++k)
        sys.charges[static_cast<size_t>(k) * conductors + sys.excited] = q[k];
    sys.values = CubePassValues{};
    if (sys.keepTraces) cubeRecordTrace(sys);
    return kCubeOk;
}

void cubeRecordTrace(CubeSystem& sys) {
    int edges = 0;
    for (const auto& regionLinks : sys.links) edges += static_cast<int>(regionLinks.size());
    sys.traces.resize(static_cast<size_t>(sys.input.conductorCount));
    std::vector<std::vector<CubeTracePiece>>& trace = sys.traces[sys.excited];
    trace.assign(static_cast<size_t>(edges), {});
    for (const auto& regionLinks : sys.links)
        for (const CubeLink& link : regionLinks) {
            if (link.panel < 0) continue;
            const CubePanel& first = sys.panels[link.panel];
            double c = 0, s = 0;
            quarterTurn(first.direction, &c, &s);
            std::vector<CubeTracePiece>& pieces = trace[link.global];
            for (int k = 0; k < link.entryCount; ++k) {
                const CubeEntry& e = sys.entries[link.firstEntry + k];
                const CubePanel& leaf = sys.panels[e.panel];
                double potential = 0, flux = 0;
                if (e.type >= 0) {
                    potential = e.type == sys.excited ? 1.0 : 0.0;
                    flux = sys.x[e.flux];
                } else if (e.type == -2 && e.sign > 0) {
                    potential = sys.x[e.pot];
                    flux = sys.x[e.flux];
                } else if (e.type == -2) {
                    const CubeEntry& partner = sys.entries[e.partner];
                    potential = sys.x[partner.pot];
                    flux = -(e.epsOther / e.eps) * sys.x[partner.flux];
                } else {
                    continue;  // the window: no flux
                }
                const double a = (leaf.x - first.x) * c + (leaf.y - first.y) * s;
                pieces.push_back({a, a + leaf.length, potential, flux / leaf.length});
            }
            std::sort(pieces.begin(), pieces.end(),
                      [](const CubeTracePiece& u, const CubeTracePiece& v) { return u.a < v.a; });
        }
}

namespace {

// Integral of the piecewise-constant potential of one pass times the flux of another over the
// same panel, each on its own refinement.
double traceOverlap(const std::vector<CubeTracePiece>& potential,
                    const std::vector<CubeTracePiece>& flux) {
    double sum = 0;
    size_t i = 0, j = 0;
    while (i < potential.size() && j < flux.size()) {
        const double lo = std::max(potential[i].a, flux[j].a);
        const double hi = std::min(potential[i].b, flux[j].b);
        if (hi > lo) sum += potential[i].potential * flux[j].flux * (hi - lo);
        if (potential[i].b < flux[j].b)
            ++i;
        else
            ++j;
    }
    return sum;
}

}  // namespace

std::vector<double> cubeLossMatrix(const CubeSystem& sys) {
    const int n = sys.input.conductorCount;
    std::vector<double> loss(static_cast<size_t>(n) * n, 0.0);
    // Each edge's weight: its region's permittivity times loss tangent.
    std::vector<double> weight;
    for (size_t r = 0; r < sys.links.size(); ++r)
        for (size_t k = 0; k < sys.links[r].size(); ++k)
            weight.push_back(sys.input.regions[r].value * sys.input.regions[r].lossTan);
    for (int i = 1; i < n; ++i)
        for (int j = 1; j < n; ++j) {
            if (static_cast<size_t>(std::max(i, j)) >= sys.traces.size()) continue;
            const auto& phi = sys.traces[i];
            const auto& flux = sys.traces[j];
            double sum = 0;
            for (size_t g = 0; g < weight.size() && g < phi.size() && g < flux.size(); ++g)
                if (weight[g] != 0) sum += weight[g] * traceOverlap(phi[g], flux[g]);
            loss[static_cast<size_t>(i) * n + j] = kEpsilon0 * sum;
        }
    // The ground's potential is 1 minus the others' (all conductors at 1 V leave no field).
    for (int j = 1; j < n; ++j) {
        double sum = 0;
        for (int i = 1; i < n; ++i) sum += loss[static_cast<size_t>(i) * n + j];
        loss[j] = -sum;
    }
    return loss;
}

void cubeCompleteMatrix(std::vector<double>& m, int n, bool groundLast) {
    if (n <= 0) return;
    auto at = [&](int i, int j) -> double& { return m[static_cast<size_t>(i) * n + j]; };
    const int ground = groundLast ? n - 1 : 0;
    const int first = groundLast ? 0 : 1, last = groundLast ? n - 2 : n - 1;
    for (int i = first; i <= last; ++i) at(i, ground) = at(ground, i);
    for (int i = first; i <= last; ++i)
        for (int j = i + 1; j <= last; ++j) at(i, j) = at(j, i) = 0.5 * (at(i, j) + at(j, i));
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += at(i, ground);
    at(ground, ground) = -sum;
}

int cubeSolve(const CubeSolverInput& input, CubeResult& result) {
    CubeSystem sys;
    int status = cubeSetupSolver(sys, input);
    if (status != kCubeOk) return status;
    const int conductors = input.conductorCount;
    // One loss tangent in every dielectric makes the loss that tangent times the charges;
    // otherwise every excitation keeps its traces for the energy each dielectric holds.
    double uniform = -1;
    bool differ = false;
    for (int r = 0; r < input.dielectricCount; ++r) {
        if (uniform < 0) uniform = input.regions[r].lossTan;
        differ = differ || input.regions[r].lossTan != uniform;
    }
    sys.keepTraces = differ && input.excited < 0;
    // The set-up graded the panels for conductor 1; each other excitation starts from the first
    // level again, graded for its own conductor.
    auto excite = [&](int k) {
        if (k != sys.excited) {
            sys.excited = k;
            cubeResetPanels(sys);
        }
        return cubeIterate(sys);
    };
    if (input.excited >= 0) {
        status = excite(input.excited);
    } else {
        // The excitations run in turn (each starts from the marks the one before left); a wide
        // bus takes a while, so the run says where it is.
        for (int k = 1; k < conductors && status == kCubeOk; ++k) {
            reportSolveProgress("CUBE capacitance, conductor", k, conductors - 1);
            status = excite(k);
        }
        if (status == kCubeOk) cubeCompleteMatrix(sys.charges, conductors, false);
    }
    if (status != kCubeOk) {
        result.message = sys.message;
        return status;
    }
    result.excited = input.excited;
    result.conductorCount = conductors;
    result.charges = sys.charges;
    if (sys.keepTraces) {
        result.loss = cubeLossMatrix(sys);
        cubeCompleteMatrix(result.loss, conductors, false);
    } else {
        result.loss = sys.charges;
        for (double& v : result.loss) v *= std::max(uniform, 0.0);
    }
    return kCubeOk;
}
